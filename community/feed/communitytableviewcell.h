#pragma once

#include "shell/util/util.h"
#include "zrtfeed.h"

#include "platform/ui/tableview.h"
#include "platform/ui/weakdelegate.h"

class PostCardView;

/// What a feed row reports; every operation is optional.
class CommunityTableViewCellDelegate
{
public:
    virtual ~CommunityTableViewCellDelegate() = default;
    /// The like button: @p type "0" a new like, "1" taking the like back.
    virtual void finishGoodBtnClicked(const FeedRef &feed, const QString &type) { Q_UNUSED(feed) Q_UNUSED(type) }
    /// The avatar.
    virtual void finishPhotoClickedWithModel(const FeedRef &feed) { Q_UNUSED(feed) }
    virtual void finishCommentBtnClickedWithIndexPath(const IndexPath &path) { Q_UNUSED(path) }
    virtual void finishDeleteBtnWithModel(const FeedRef &feed) { Q_UNUSED(feed) }
    /// The photo, with its large photo path.
    virtual void finishShowPhotoDetail(const QString &photoPath) { Q_UNUSED(photoPath) }
};

/// The row of one post, on the community tab and the personal page; its class
/// operations also size the post detail's header.
class CommunityTableViewCell final : public TableViewCell
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CommunityTableViewCell)
public:
    static inline const QString kIdentifier = QStringLiteral("CommunityTableViewCell");

    explicit CommunityTableViewCell(QWidget *parent = nullptr);
    ~CommunityTableViewCell() override;

    void setDelegate(CommunityTableViewCellDelegate *delegate) { m_delegate = delegate; }
    void updateUIWithModel(const FeedRef &feed, const IndexPath &path);
    FeedRef feed() const { return m_feed; }
    IndexPath indexPath() const { return m_indexPath; }

    /// The height of @p text in the system font of @p fontSize within @p width (at most 1000).
    static qreal getHeightWithText(const QString &text, int fontSize, qreal width);
    /// The row height of @p feed on the current main screen, its text measured by @p textHeight.
    static qreal getCellHeightWithModel(const ZRTFeed &feed, Util::TextHeight textHeight = &Util::getHeightWithText);
    /// getCellHeightWithModel() rounded up, measured once per post and screen size and kept.
    static int rowHeight(ZRTFeed &feed);
    /// rowHeight() when it was measured for this screen, else a guess that lays nothing out.
    static int estimatedRowHeight(const ZRTFeed &feed);
    /// The text height of @p feed's content in the row (0 without text).
    static qreal contentHeight(const ZRTFeed &feed, Util::TextHeight textHeight = &Util::getHeightWithText);

    PostCardView *card() const { return m_card; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    FeedRef m_feed;
    IndexPath m_indexPath;
    WeakDelegate<CommunityTableViewCellDelegate> m_delegate;
    PostCardView *m_card;
};

/// The daily-quiz entry row of the community tab.
class CommunityQuestionTableViewCell final : public TableViewCell
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CommunityQuestionTableViewCell)
public:
    static inline const QString kIdentifier = QStringLiteral("CommunityQuestionTableViewCell");
    static constexpr int kHeight = 56;

    explicit CommunityQuestionTableViewCell(QWidget *parent = nullptr);
    ~CommunityQuestionTableViewCell() override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *m_bgView;
};
