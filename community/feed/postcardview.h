#pragma once

#include "zrtfeed.h"
#include "platform/ui/shownlabel.h"

#include <QWidget>

class QLabel;
class QPushButton;

/// A post drawn as a card: avatar, name, group, time, text, at most one photo, the like
/// and comment counts and the delete button. The feed row and the post detail's header
/// both show one; the card only reports taps, its owner decides what they do.
class PostCardView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PostCardView)
public:
    /// Where the name and group lines sit on a large screen (the row and the detail differ).
    struct LabelTops {
        int name;
        int group;
    };
    explicit PostCardView(LabelTops tops, QWidget *parent = nullptr);
    ~PostCardView() override;

    /// Shows @p feed: texts, pictures, the like state, counts, the delete button (only on
    /// the signed-in member's own posts), then lays it out for a row of @p rowHeight.
    void fill(const ZRTFeed &feed, qreal rowHeight);

    QPushButton *goodBtn() const { return m_goodBtn; }
    QLabel *goodLabel() const { return m_goodLabel; }
    QLabel *commentLabel() const { return m_commentLabel; }
    QLabel *plusOneImageView() const { return m_plusOne; }
    QPushButton *deleteBtn() const { return m_deleteBtn; }
    QLabel *contentImageView() const { return m_contentImageView; }
    QLabel *contentLabel() const { return m_contentLabel; }

    /// Shows the like count @p count ("0" hides it) and the comment count (0 hides it).
    void setCounts(int likes, int comments);

Q_SIGNALS:
    void avatarClicked();
    void goodClicked();
    void commentClicked();
    void deleteClicked();
    void photoClicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void layoutFor(const ZRTFeed &feed, qreal rowHeight);

    LabelTops m_tops;
    int m_fontsForLarge = -1; // the screen class the fonts are set for; -1 none yet
    QWidget *m_bgView;
    QLabel *m_photoImageView;
    QPushButton *m_photoBtn;
    ShownLabel *m_nameLabel;
    ShownLabel *m_departmentLabel;
    ShownLabel *m_contentLabel;
    QLabel *m_contentImageView;
    QWidget *m_timeContentView;
    QLabel *m_timeLabel;
    QPushButton *m_goodBtn;
    QLabel *m_goodLabel;
    QPushButton *m_commentBtn;
    QLabel *m_commentLabel;
    QPushButton *m_deleteBtn;
    QLabel *m_plusOne;
};
