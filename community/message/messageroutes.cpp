/*
 * Builds a post's detail screen without a parent, its delegate and fid set before it is handed
 * out.
 */
#include "messageroutes.h"

#include "community/detail/topicdetailviewcontroller.h"
#include "messageviewcontroller.h"

ViewController *MessageRoutes::postDetail(int fid, MessageViewController *opener)
{
    auto *detail = new TopicDetailViewController;
    detail->setDelegate(opener);
    detail->setFid(fid);
    return detail;
}
