#pragma once

#include "shell/client/replyvalue.h"
#include <QString>
#include <QVariantMap>

class UserInfo;

/// The decisions of the profile editor and its save: the nickname cap, the save
/// checks and fields, the leave check and how a save reply is read.
namespace ProfileForm {

/// The nickname cut to 8 characters when it holds a wide (Chinese) character, else
/// to 16; never in the middle of a character made of two UTF-16 units.
QString cappedNickname(const QString &text);

/// The leading decimal number of a text ("72.5kg" gives 72.5), 0 when there is none.
double leadingNumber(const QString &text);
/// 0 for "女", 1 for "男", -1 for anything else.
int sexValue(const QString &sexText);

/// The save's checks in order; the notice of the first failure, or the empty text.
QString saveCheck(const QString &nickname, const QString &sexText, const QString &weightText, const QString &heightText);

struct Values {
    QString nickname; ///< as typed (trimmed when sent), or the stored one when kept
    /// The member left the nickname as shown: it is the service's own, sent back unchanged
    /// and not held to the bound of what a member types.
    bool nicknameKept = false;
    bool isrname = false;
    QString sexText;
    QString heightText;
    QString weightText;
    QString birthday;
    qint64 cityCode = 0;
};
/// The same checks of a form's @p values: the nickname's only when the member edited it.
QString saveCheck(const Values &values);
/// The multipart fields of "update_userInfo" (the file part is added by the sender).
QVariantMap saveFields(int userId, const QString &vcode, const Values &values);

/// The height field's text for a stored height ("%.0f" cm), empty for 0.
QString shownHeight(float height);
/// The weight field's text for a stored weight ("%.1f" kg), empty for 0.
QString shownWeight(float weight);

enum class LeaveCheck { Unchanged, Changed, BadSex };
/// The leave check, in the order the editor compares: avatar, nickname, sex,
/// height, weight, birthday, address. Height and weight are compared with what the
/// form showed for them, so a stored 172.5 shown as "173" and left alone is unchanged.
LeaveCheck leaveCheck(const UserInfo &member, bool avatarPicked, const Values &values, const QString &addressText);

enum class SaveOutcome { Saved, Refused, ForcedRelogin, Unusable };
/// A save reply: saved without a "code" key and with a "rule" other than 1 (and a
/// member in "info"); "rule" 1 means only the forced re-login; a "code" is a refusal.
SaveOutcome saveOutcome(const ReplyValue &reply);

} // namespace ProfileForm
