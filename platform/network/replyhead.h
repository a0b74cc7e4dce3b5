#pragma once

#include <chrono>
#include <functional>

class QNetworkReply;

/// Limits how long a reply's head (status line and headers) may take.
///
/// Qt reads a head into memory until it ends and checks its size only then, and while bytes
/// keep coming it does nothing else on its network thread: a service that sends headers
/// without end would take memory without bound, and an abort would wait behind them. So
/// the head must be whole @p timeout after the request went out (upload progress moves
/// that moment on); otherwise @p onCut is called, the reply aborted (it ends as
/// OperationCanceledError), and the connections to its service that are still taking in
/// bytes are ended in the kernel, as Qt's thread would not end them.
namespace ReplyHead {

/// How long a service has for the head of its reply once the request is out.
inline constexpr std::chrono::seconds kTimeout{20};

void limit(QNetworkReply *reply, std::function<void()> onCut = {}, std::chrono::seconds timeout = kTimeout);

} // namespace ReplyHead
