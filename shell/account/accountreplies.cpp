/*
 * Sends the account screens' requests and helps them read the replies. send() keeps the loading
 * view up until one of its two callbacks runs. A handler can then ask isDone() whether the action
 * passed, and show the service's text with showMessage() or showRefusal().
 */
#include "accountreplies.h"

#include "shell/client/apiclient.h"
#include "shell/client/nullreplace.h"
#include "shell/client/responsestate.h"
#include "shell/ui/fqbaseviewcontroller.h"

namespace AccountReplies {

void send(FQBaseViewController *screen, const QVariantMap &fields, std::function<void(const ReplyValue &)> handled)
{
    screen->showLoadingView();
    APIClient::sharedClient()->requestPath(
        QString(), fields,
        [screen, handled = std::move(handled)](const ReplyValue &reply) {
            // The loading view goes first, so that a handler can push a page or show a toast on an
            // uncovered screen.
            screen->hideLoadingView();
            handled(reply);
        },
        [screen](const APIError &) {
            screen->hideLoadingView();
            screen->showNetworkNotAvailable();
        },
        screen);
}

bool isDone(const ReplyValue &reply)
{
    return intForKey(reply, QStringLiteral("code")) == 1;
}

void showMessage(FQBaseViewController *screen, const ReplyValue &reply)
{
    const QString message = ResponseState::responseStateWithDic(reply).message();
    if (!message.isEmpty())
        screen->showToast(message);
}

void showRefusal(FQBaseViewController *screen, const ReplyValue &reply)
{
    if (!isDone(reply))
        showMessage(screen, reply);
}

} // namespace AccountReplies
