#pragma once

class MessageViewController;
class ViewController;

/// The screens the message centre opens that live elsewhere.
namespace MessageRoutes {
/// The post detail of post @p fid, telling @p opener when the member comments or likes.
ViewController *postDetail(int fid, MessageViewController *opener);
} // namespace MessageRoutes
