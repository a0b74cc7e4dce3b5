#pragma once

#include "community/feed/communityviewcontroller.h"
#include "community/feed/feedlistviewcontroller.h"
#include "shell/cache/fqcacheutil.h"

/// A list of posts with the loaded posts handed in, as the community tab shows them; or
/// with a reply's page built and applied as the tab does, its first page written to the
/// tab's offline cache.
class LoadedFeed final : public FeedListViewController
{
public:
    void show(const FeedList &posts)
    {
        setPosts(posts);
        setHasMore(false);
        reloadData();
    }

    using FeedListViewController::FeedPage;
    /// The page of a reply whose status said success, as the tab builds it.
    static FeedPage build(const ReplyValue &reply)
    {
        FeedPage page = buildPage(reply);
        page.success = true;
        return page;
    }
    /// Shows @p page as a first page.
    void showFirstPage(FeedPage &page) { applyPage(page, QStringLiteral("0")); }

protected:
    void firstPageArrived(const ReplyValue &reply) override
    {
        FQCacheUtil::writeReplyLater(reply, CommunityViewController::kCacheFileName);
    }
};
