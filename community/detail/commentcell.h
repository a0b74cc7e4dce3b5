#pragma once

#include "shell/util/util.h"
#include "community/feed/zrtfeed.h"

#include "platform/ui/tableview.h"
#include "platform/ui/weakdelegate.h"
#include "platform/ui/shownlabel.h"

class QLabel;
class QPushButton;

/// What a comment row reports.
class CommentCellDelegate
{
public:
    virtual ~CommentCellDelegate() = default;
    /// The commenter's avatar was tapped.
    virtual void finishPhotoClickedWithModel(const CommentRef &comment) { Q_UNUSED(comment) }
};

/// The row of one comment under a post, with the reply prefix when it answers a member.
class CommentCell final : public TableViewCell
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CommentCell)
public:
    static inline const QString kIdentifier = QStringLiteral("CommentCell");

    explicit CommentCell(QWidget *parent = nullptr);
    ~CommentCell() override;

    void setDelegate(CommentCellDelegate *delegate) { m_delegate = delegate; }
    void updateUIWithModel(const CommentRef &comment);
    CommentRef commentModel() const { return m_commentModel; }

    /// The text a comment row shows: "回复<name>:<text>" for a reply, else the text.
    static QString displayText(const ZRTComment &comment);
    /// The height of @p text in the system font of @p fontSize within @p width (at most 1000).
    static qreal getHeightWithText(const QString &text, int fontSize, qreal width);
    /// 65, plus the height of the comment's own text (the reply prefix is not measured).
    static qreal getCellHeightWithModel(const ZRTComment &comment, Util::TextHeight textHeight = &Util::getHeightWithText);
    /// getCellHeightWithModel() rounded up, measured once per comment and screen size.
    static int rowHeight(ZRTComment &comment);
    /// rowHeight() when it was measured for this screen, else a guess that lays nothing out.
    static int estimatedRowHeight(const ZRTComment &comment);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void updateFrameWithModel();

    CommentRef m_commentModel;
    WeakDelegate<CommentCellDelegate> m_delegate;
    QLabel *m_iconImageView;
    QPushButton *m_photoBtn;
    ShownLabel *m_nameLabel;
    QLabel *m_timeLabel;
    ShownLabel *m_contentLabel;
    ShownLabel *m_fromLabel;
    QWidget *m_lineImageView;
};
