#pragma once

#include "shell/util/util.h"
#include "messagemodels.h"

#include "platform/ui/tableview.h"
#include "platform/ui/weakdelegate.h"
#include "platform/ui/shownlabel.h"

class QLabel;
class QPushButton;

/// Told when a system row's detail button is tapped.
class MsgSystemCellDelegate
{
public:
    virtual ~MsgSystemCellDelegate() = default;
    virtual void finishDetailBtnClickedWithModel(const MsgSystemRef &model) = 0;
};

/// Told when a comment row's sender picture is tapped.
class MsgCommentCellDelegate
{
public:
    virtual ~MsgCommentCellDelegate() = default;
    virtual void finishCommentPhotoClickedWithModel(const MsgCommentRef &model) = 0;
};

/// Told when a like row's sender picture is tapped.
class MsgGoodAtCellDelegate
{
public:
    virtual ~MsgGoodAtCellDelegate() = default;
    virtual void finishGoodAtPhotoClickedWithModel(const MsgGoodAtRef &model) = 0;
};

/// The measures the message rows share.
namespace MsgCells {
/// The height of @p text in the app font of @p fontSize wrapped to @p width (at most 1000).
qreal getHeightWithText(const QString &text, int fontSize, qreal width);
/// The relative time label of a record's Unix seconds text.
QString getDateStringWithTime(const QString &time);
} // namespace MsgCells

/// A system message: the sender (the product's or the organisation's administrator),
/// its time and text, and for a message with a page a framed card with a detail button.
class MsgSystemCell final : public TableViewCell
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MsgSystemCell)
public:
    static QString identifier() { return QStringLiteral("MsgSystemCell"); }
    explicit MsgSystemCell(QWidget *parent = nullptr);
    ~MsgSystemCell() override;

    /// The row's height for @p model on a screen @p screenWidth wide.
    static qreal getCellHeightWithModel(const MsgSystemModel &model, int screenWidth,
                                        Util::TextHeight textHeight = &MsgCells::getHeightWithText);
    void updateUIWithModel(const MsgSystemRef &model, const IndexPath &path);
    void setDelegate(MsgSystemCellDelegate *delegate) { m_delegate = delegate; }
    MsgSystemRef model() const { return m_model; }

    QLabel *iconImageView() const { return m_iconImageView; }
    QLabel *unReadImageView() const { return m_unReadImageView; }
    QLabel *nameLabel() const { return m_nameLabel; }
    QLabel *messageLabel() const { return m_messageLabel; }
    QLabel *dateLabel() const { return m_dateLabel; }
    QPushButton *detailBtn() const { return m_detailBtn; }
    QWidget *edgeView() const { return m_edgeView; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void updateFrameWithModel();

    QWidget *m_edgeView;
    QLabel *m_iconImageView;
    QLabel *m_unReadImageView;
    QLabel *m_dateLabel;
    ShownLabel *m_messageLabel;
    QWidget *m_lineView;
    ShownLabel *m_nameLabel;
    QPushButton *m_detailBtn;
    QWidget *m_seprateLineImageView;
    MsgSystemRef m_model;
    WeakDelegate<MsgSystemCellDelegate> m_delegate;
};

/// What the comment and like rows share: the sender with name and group, the text,
/// the time, and the post's text or picture on the right.
class MsgPersonCell : public TableViewCell
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MsgPersonCell)
public:
    ~MsgPersonCell() override;

    QLabel *headerImageView() const { return m_headerImageView; }
    QLabel *nameLabel() const { return m_nameLabel; }
    QLabel *departmentLabel() const { return m_departmentLabel; }
    QLabel *commentLabel() const { return m_commentLabel; }
    QLabel *dateLabel() const { return m_dateLabel; }
    QLabel *titleLabel() const { return m_titleLabel; }
    QLabel *photoImageView() const { return m_photoImageView; }
    QLabel *unReadImageView() const { return m_unReadImageView; }

Q_SIGNALS:
    void photoBtnClicked();

protected:
    /// @p groupLimit: what the name leaves of it is the group label's widest.
    MsgPersonCell(const QString &identifier, int groupLimit, QWidget *parent);
    template<typename Model>
    void fill(const Model &model, const QString &text);
    /// Lays the row out for its record.
    virtual void updateFrame() = 0;
    void layoutHeader();
    void resizeEvent(QResizeEvent *event) override;

    QLabel *m_headerImageView;
    QPushButton *m_photoBtn;
    ShownLabel *m_nameLabel;
    ShownLabel *m_departmentLabel;
    ShownLabel *m_commentLabel;
    QLabel *m_dateLabel;
    QWidget *m_lineImageView;
    ShownLabel *m_titleLabel;
    QLabel *m_photoImageView;
    QLabel *m_unReadImageView;

private:
    int m_groupLimit;
    QString m_name; // the whole name; the label shows it cut with an ellipsis when too wide
    QString m_department; // the whole "(group)", shown as the name is
};

/// A comment another member wrote on one of the member's posts.
class MsgCommentCell final : public MsgPersonCell
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MsgCommentCell)
public:
    static QString identifier() { return QStringLiteral("MsgCommentCell"); }
    explicit MsgCommentCell(QWidget *parent = nullptr);
    ~MsgCommentCell() override;

    static qreal getCellHeightWithModel(const MsgCommentModel &model, int screenWidth,
                                        Util::TextHeight textHeight = &MsgCells::getHeightWithText);
    void updateUIWithModel(const MsgCommentRef &model, const IndexPath &path);
    void setDelegate(MsgCommentCellDelegate *delegate) { m_delegate = delegate; }
    MsgCommentRef commentModel() const { return m_commentModel; }

protected:
    void updateFrame() override;

private:
    MsgCommentRef m_commentModel;
    WeakDelegate<MsgCommentCellDelegate> m_delegate;
};

/// A like the member received; always 97 high.
class MsgGoodAtCell final : public MsgPersonCell
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MsgGoodAtCell)
public:
    static constexpr int kHeight = 97;
    static QString identifier() { return QStringLiteral("MsgGoodAtCell"); }
    explicit MsgGoodAtCell(QWidget *parent = nullptr);
    ~MsgGoodAtCell() override;

    void updateUIWithModel(const MsgGoodAtRef &model, const IndexPath &path);
    void setDelegate(MsgGoodAtCellDelegate *delegate) { m_delegate = delegate; }
    MsgGoodAtRef goodAtModel() const { return m_goodAtModel; }

protected:
    void updateFrame() override;

private:
    MsgGoodAtRef m_goodAtModel;
    WeakDelegate<MsgGoodAtCellDelegate> m_delegate;
};
