#pragma once

/// What the post detail tells its opener; both operations are optional.
class TopicDetailViewControllerDelegate
{
public:
    virtual ~TopicDetailViewControllerDelegate() = default;
    /// The like state of the post changed.
    virtual void finishGoodAt() {}
    /// A comment was added to the post.
    virtual void finishComment() {}
};
