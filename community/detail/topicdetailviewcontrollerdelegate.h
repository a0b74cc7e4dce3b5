#pragma once

#include <QtGlobal>

/// What the post detail tells its opener; both operations are optional.
class TopicDetailViewControllerDelegate
{
public:
    virtual ~TopicDetailViewControllerDelegate() = default;
    /// The like state of post @p feedId changed to @p liked. The opener applies it to its own
    /// record of that post as it holds it now (a reload may have replaced the one it opened with).
    virtual void finishGoodAt(int feedId, bool liked) { Q_UNUSED(feedId) Q_UNUSED(liked) }
    /// A comment was added to post @p feedId.
    virtual void finishComment(int feedId) { Q_UNUSED(feedId) }
};
