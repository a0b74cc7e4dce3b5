#pragma once

#include "community/feed/feedlistviewcontroller.h"

/// A list of posts with the loaded posts handed in, as the community tab shows them.
class LoadedFeed final : public FeedListViewController
{
public:
    void show(const FeedList &posts)
    {
        setPosts(posts);
        setHasMore(false);
        reloadData();
    }
};
