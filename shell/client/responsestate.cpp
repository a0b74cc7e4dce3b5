#include "responsestate.h"

#include "nullreplace.h"

#include "platform/notificationcenter.h"

ResponseState ResponseState::responseStateWithDic(const QJsonObject &dic)
{
    ResponseState state;
    state.m_status = intForKey(dic, QStringLiteral("rule"));
    state.m_message = textForKey(dic, QStringLiteral("msg"));
    state.m_isSuccess = !dic.contains(QStringLiteral("code"));
    if (state.m_status == 1) {
        NotificationCenter::defaultCenter().post(QStringLiteral("notification_loginAgain"),
                                                 state.m_message.isNull() ? QVariant() : QVariant(state.m_message));
    }
    return state;
}
