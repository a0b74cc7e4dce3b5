/*
 * Loads posts page by page, shows them as table rows between optional leading rows and a load-more
 * row, and carries out likes, deletes and the opening of a post. A pull-down or load-more sets the
 * cursor, loadData sends the request, buildPage reads the reply and applyPage moves the result
 * into m_posts. The table methods turn row numbers into posts through postAt, which allows for the
 * leading rows. Replies and the post detail name a post by its id, because a refresh may have
 * replaced the records in the meantime.
 */
#include "feedlistviewcontroller.h"

#include "communityui.h"
#include "postcardview.h"

#include "community/detail/topicdetailviewcontroller.h"
#include "community/photo/photoshowviewcontroller.h"
#include "platform/ui/tableview.h"
#include "shell/app/appdelegate.h"
#include "shell/app/memberfields.h"
#include "shell/client/apiclient.h"
#include "shell/client/nullreplace.h"
#include "shell/models/userinfo.h"

#include <QLabel>

using namespace Qt::Literals::StringLiterals;

namespace {

// The fields every community request carries for the signed-in member.
QVariantMap communityFields(const QString &func)
{
    QVariantMap fields = memberFields(func);
    fields.insert(u"params"_s, u""_s);
    return fields;
}

} // namespace

FeedListViewController::FeedListViewController(QWidget *parent)
    : CursorRefreshTableViewController(parent)
{
}

FeedListViewController::~FeedListViewController() = default;

void FeedListViewController::viewDidLoad()
{
    CursorRefreshTableViewController::viewDidLoad();
    tableView()->setDataSource(this);
    connect(tableView(), &TableView::didSelectRow, this, &FeedListViewController::rowSelected);
}

// By default the owner is the signed-in member, so the two checks in loadData agree; they differ
// only where a subclass names somebody else.
int FeedListViewController::listOwner() const
{
    return CommunityUi::memberId();
}

void FeedListViewController::headerRereshing()
{
    // The cursor has to be reset before loadData reads it: after the last page it holds "-1", and
    // loadData would send nothing. The posts stay in place until applyPage gets a successful
    // reply.
    restartCursor();
    loadData();
}

void FeedListViewController::footerRereshing()
{
    continueCursor();
    loadData();
}

void FeedListViewController::endPullViews()
{
    hideLoadingView();
    doneLoadingData();
}

void FeedListViewController::loadData()
{
    // "-1" marks the end of the list. No reply will come to close the pull-down or load-more
    // views, so they are ended here.
    if (nextID() == "-1"_L1) {
        setHasMore(false);
        endPullViews();
        return;
    }
    if (CommunityUi::memberId() == 0 || listOwner() == 0) {
        setLoading(false);
        return;
    }
    if (showsLoadingForPage())
        showLoadingView();
    setLoading(true);
    QVariantMap fields = communityFields(u"feed_list"_s);
    // Inserting a map overwrites equal keys, so a subclass's extra field wins over a common one of
    // the same name.
    fields.insert(extraListFields());
    // The cursor sent with this request comes back with the page, so applyPage judges the page by
    // its own request and not by the cursor held at that moment.
    requestPage<FeedPage>(
        fields, kRowsLabel, &FeedListViewController::buildPage,
        [this](FeedPage &page, const QString &sentCursor) { applyPage(page, sentCursor); },
        [this] { endPullViews(); });
}

// Static, so it cannot reach m_posts from the worker; the list is changed later, in applyPage.
FeedListViewController::FeedPage FeedListViewController::buildPage(const ReplyValue &reply)
{
    FeedPage page;
    page.reply = reply;
    page.posts = ZRTFeed::feedArrayWithDic(reply);
    page.next = textValueOf(objectForKeyNotNull(objectForKeyNotNull(reply, "info"_L1), "next"_L1));
    return page;
}

void FeedListViewController::applyPage(FeedPage &page, const QString &sentCursor)
{
    hideLoadingView();
    if (page.success) {
        // The hooks run in a fixed order: pageArrived still sees the old posts, firstPageArrived
        // sees an empty list, and the new posts are added after both.
        pageArrived(page.reply);
        // A sent cursor that reads as 0 means the first page, which replaces the list; another
        // page is appended to it.
        if (integerValueOfText(sentCursor) == 0) {
            m_posts.clear();
            firstPageArrived(page.reply);
        }
        if (page.posts)
            m_posts.append(std::move(*page.posts));
        setNextID(page.next.isNull() ? u""_s : page.next);
    }
    // This runs after a failed page too. The cursor was not moved then, so the load-more row stays
    // unless the cursor is "-1".
    setHasMore(nextID() != "-1"_L1);
    pageReplied(page.success);
    endPullViews();
}

FeedRef FeedListViewController::postAt(int row) const
{
    // With one leading row, row 1 is post 0. Row 0 gives -1 and the load-more row gives
    // m_posts.size(); both fall outside the range and yield nullptr, which callers use to tell the
    // rows apart.
    const int index = row - leadingRows();
    return index >= 0 && index < m_posts.size() ? m_posts.at(index) : nullptr;
}

int FeedListViewController::numberOfRows(const TableView *, int) const
{
    // One leading row, 20 posts and more to load make 1 + 20 + 1 = 22 rows.
    return leadingRows() + int(m_posts.size()) + (hasMore() ? 1 : 0);
}

int FeedListViewController::heightForRow(const TableView *, const IndexPath &path) const
{
    const int row = path.row;
    if (row < leadingRows())
        return leadingHeight(row);
    if (const FeedRef feed = postAt(row))
        return CommunityTableViewCell::rowHeight(*feed);
    return 40; // the load-more row
}

std::optional<int> FeedListViewController::estimatedHeightForRow(const TableView *, const IndexPath &path) const
{
    // A post is measured as it comes near sight; the quiz and load-more rows cost nothing.
    if (const FeedRef feed = postAt(path.row); feed && path.row >= leadingRows())
        return CommunityTableViewCell::estimatedRowHeight(*feed);
    return std::nullopt;
}

TableViewCell *FeedListViewController::cellForRow(TableView *, const IndexPath &path)
{
    const int row = path.row;
    if (row < leadingRows())
        return leadingCell(row);
    const FeedRef feed = postAt(row);
    // Past the leading rows, the row without a post is the load-more row.
    if (!feed)
        return moreCell();
    // The static_cast relies on kIdentifier being used for CommunityTableViewCell alone.
    auto *cell = static_cast<CommunityTableViewCell *>(tableView()->dequeueReusableCell(CommunityTableViewCell::kIdentifier));
    if (!cell)
        cell = new CommunityTableViewCell;
    cell->setDelegate(this);
    // The row given to the cell counts the leading rows, so it can be passed straight back to
    // postAt when a button is tapped or a like is answered.
    cell->updateUIWithModel(feed, IndexPath{0, row});
    return cell;
}

// A tap on the load-more row only deselects it, since postAt has no post for it.
void FeedListViewController::rowSelected(const IndexPath &path)
{
    tableView()->deselectRow(path);
    if (path.row < leadingRows())
        leadingRowSelected(path.row);
    else if (const FeedRef feed = postAt(path.row))
        openDetail(feed, false);
}

void FeedListViewController::openDetail(const FeedRef &feed, bool isComment)
{
    auto *detail = new TopicDetailViewController;
    // As the detail's delegate, this list hears of likes and comments made there through
    // finishGoodAt and finishComment.
    detail->setDelegate(this);
    detail->setFid(feed->feedId);
    detail->setFeed(feed);
    if (isComment)
        detail->setIsComment(true);
    CommunityUi::push(this, detail);
}

void FeedListViewController::finishCommentBtnClickedWithIndexPath(const IndexPath &path)
{
    tableView()->deselectRow(path);
    if (const FeedRef feed = postAt(path.row))
        openDetail(feed, commentOpensInput());
}

void FeedListViewController::finishShowPhotoDetail(const QString &photoPath)
{
    auto *viewer = new PhotoShowViewController;
    viewer->setPhotoUrl(photoPath);
    CommunityUi::push(this, viewer);
}

void FeedListViewController::finishGoodBtnClicked(const FeedRef &feed, const QString &type)
{
    if (CommunityUi::memberId() == 0 || !feed)
        return;
    // The answer is kept for both callbacks, so the loading view is hidden exactly when it was
    // shown here.
    const bool loading = likeShowsLoading();
    if (loading)
        showLoadingView();
    QVariantMap fields = communityFields(u"feed_praise"_s);
    fields.insert(u"fid"_s, QString::number(feed->feedId));
    fields.insert(u"type"_s, type);
    APIClient::sharedClient()->requestPath(
        QString(), fields,
        [this, feedId = feed->feedId, type, loading](const ReplyValue &reply) {
            if (loading)
                hideLoadingView();
            if (intForKey(reply, "code"_L1) == 1)
                likeReplied(feedId, type);
            else
                showToast(u"点赞失败！"_s);
        },
        [this, loading](const APIError &) {
            if (loading)
                hideLoadingView();
            showNetworkNotAvailable();
        },
        this);
}

void FeedListViewController::likeReplied(int feedId, const QString &type)
{
    // The request and the record use opposite digits: type "0" asks for a like, while a liked post
    // has "1" in its me field.
    const bool like = type == "0"_L1;
    // A pull-down since the tap replaced the records: the reply goes to the post's record in the
    // list now, by id.
    applyLike(feedId, like);
    // The cell showing that post now, which is not always the one tapped.
    for (TableViewCell *visible : visibleCells()) {
        // Leading and load-more cells are visible too; the cast gives nullptr for cells of another
        // type and they are passed over.
        auto *cell = qobject_cast<CommunityTableViewCell *>(visible);
        const FeedRef shown = cell ? postAt(cell->indexPath().row) : nullptr;
        if (!shown || shown->feedId != feedId)
            continue;
        // Only the cell showing this post is refilled, so a like does not reload the whole table.
        cell->updateUIWithModel(shown, cell->indexPath());
        if (like)
            CommunityUi::showPlusOne(cell->card()->plusOneImageView());
    }
}

// Only remembers the post and asks for confirmation; the request is sent by
// finishDeleteBtnClicked, which gets no post of its own and reads m_deleteFeed.
void FeedListViewController::finishDeleteBtnWithModel(const FeedRef &feed)
{
    m_deleteFeed = feed;
    ZRTWaitingView::showWithType(5, this);
}

void FeedListViewController::finishDeleteBtnClicked()
{
    const FeedRef feed = m_deleteFeed;
    if (CommunityUi::memberId() == 0 || !feed)
        return;
    showLoadingView();
    QVariantMap fields = communityFields(u"feed_del"_s);
    fields.insert(u"fid"_s, QString::number(feed->feedId));
    APIClient::sharedClient()->requestPath(
        QString(), fields,
        [this, feedId = feed->feedId](const ReplyValue &reply) {
            hideLoadingView();
            if (intForKey(reply, "code"_L1) != 1) {
                showToast(deleteFailedText());
                return;
            }
            // By id: a pull-down since the tap replaced the records.
            m_posts.removeIf([feedId](const FeedRef &post) { return post->feedId == feedId; });
            // The hook runs after the removal and before the reload, so what a subclass changes
            // here is already in place when the table asks for its rows.
            postDeleted();
            reloadData();
            showToast(u"删除成功!"_s);
        },
        [this](const APIError &) {
            hideLoadingView();
            showNetworkNotAvailable();
        },
        this);
}

void FeedListViewController::applyLike(int feedId, bool liked)
{
    const QString state = liked ? u"1"_s : u"0"_s;
    // One the service already gave in the new state has counted it.
    for (const FeedRef &post : std::as_const(m_posts)) {
        // Skipping a post already in the wanted state keeps the count from moving twice. A post
        // with me "0" and 5 likes goes to "1" and 6; the same like applied again changes nothing.
        if (post->feedId != feedId || post->me == state)
            continue;
        post->me = state;
        post->goodAtCount = ZRTFeed::countMovedBy(post->goodAtCount, liked ? 1 : -1);
    }
}

// The detail reports the like, so no request is sent here; the record is brought up to date and
// the rows are reloaded.
void FeedListViewController::finishGoodAt(int feedId, bool liked)
{
    applyLike(feedId, liked);
    reloadData();
}

void FeedListViewController::finishComment(int feedId)
{
    for (const FeedRef &post : std::as_const(m_posts)) {
        if (post->feedId == feedId)
            post->commentCount = ZRTFeed::countMovedBy(post->commentCount, 1);
    }
    reloadData();
}

#include "moc_feedlistviewcontroller.cpp"
