#include "responsestate.h"

#include "nullreplace.h"

#include "platform/notificationcenter.h"
#include "platform/uithread.h"

ResponseState ResponseState::responseStateWithDic(const ReplyValue &dic)
{
    // A status starts what the app does next (the forced re-login among it): a worker hands the
    // reply back and the UI thread reads it.
    UiThread::check(Q_FUNC_INFO);
    ResponseState state;
    state.m_status = intForKey(dic, QLatin1StringView("rule"));
    state.m_message = textForKey(dic, QLatin1StringView("msg"));
    state.m_isSuccess = !dic.contains(QLatin1StringView("code"));
    if (state.m_status == 1) {
        NotificationCenter::defaultCenter().post(QStringLiteral("notification_loginAgain"),
                                                 state.m_message.isNull() ? QVariant() : QVariant(state.m_message));
    }
    return state;
}
