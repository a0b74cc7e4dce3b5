#pragma once

#include "community/feed/zrtfeed.h"

/// What the new-post screen tells its opener.
class NewTopicViewControllerDelegate
{
public:
    virtual ~NewTopicViewControllerDelegate() = default;
    /// A post was accepted; @p feed is the post built locally from what was sent.
    virtual void finishSendNewTopocWithZRTFeed(const FeedRef &feed) { Q_UNUSED(feed) }
};
