#pragma once

#include "shell/client/replyvalue.h"
#include <QVariantMap>

#include <functional>

class FQBaseViewController;

/// How the account screens send an action request and read its reply.
namespace AccountReplies {

/// Shows the loading view and sends @p fields to the API endpoint. The reply hides
/// the loading view and reaches @p handled; a transport failure (or an unusable reply)
/// hides it and shows the network notice. Nothing arrives once @p screen is gone.
void send(FQBaseViewController *screen, const QVariantMap &fields, std::function<void(const ReplyValue &)> handled);

/// An action reply's "code" read as an integer is 1.
bool isDone(const ReplyValue &reply);
/// Decodes the reply (a "rule" of 1 starts the forced re-login) and shows its message.
void showMessage(FQBaseViewController *screen, const ReplyValue &reply);
/// showMessage() unless the reply is done.
void showRefusal(FQBaseViewController *screen, const ReplyValue &reply);

} // namespace AccountReplies
