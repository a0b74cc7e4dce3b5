/*
 * Plain functions over text and stored values, with no state of their own, that decide what the
 * profile editor may save and whether leaving would lose edits. On saving, saveCheck comes first,
 * saveFields then turns the same Values into request fields, and saveOutcome sorts the reply.
 * Leaving goes through leaveCheck, which shares sexValue and leadingNumber with the save side, so
 * both read the form's texts alike.
 */
#include "profileform.h"

#include "shell/client/nullreplace.h"
#include "shell/foundation/stringextensions.h"
#include "shell/kit/accountpatterns.h"
#include "shell/models/userinfo.h"

#include <QRegularExpression>

namespace ProfileForm {

// The limit is chosen from the trimmed text but applied to the whole one, so outer blanks count
// towards the length. Ten letters pass as they are; ten letters with one Chinese character among
// them are 11 units against a limit of 8 and get cut.
QString cappedNickname(const QString &text)
{
    const int limit = hasChineseCharacter(text.trimmed()) ? 8 : 16;
    return text.size() > limit ? AccountPatterns::leftWhole(text, limit) : text;
}

double leadingNumber(const QString &text)
{
    // Matching stops at the first character that cannot continue a plain decimal, so "1e3" gives 1
    // and ".5" gives 0.5. The match may start with blanks, hence the trim before conversion.
    static const QRegularExpression number(QStringLiteral("^\\s*[+-]?(\\d+\\.?\\d*|\\.\\d+)"));
    const auto match = number.match(text);
    return match.hasMatch() ? match.captured(0).trimmed().toDouble() : 0.0;
}

int sexValue(const QString &sexText)
{
    if (sexText == QStringLiteral("女"))
        return 0;
    if (sexText == QStringLiteral("男"))
        return 1;
    return -1;
}

namespace {

// Length is counted in UTF-16 units after trimming, so one emoji made of two units already meets
// the lower bound, while "a " counts as 1 and is refused.
QString nicknameCheck(const QString &nickname)
{
    const QString nick = nickname.trimmed();
    if (nick.size() < 2 || nick.size() > 16)
        return QStringLiteral("昵称只允许2-16个字符");
    return {};
}

// Sex is required, weight and height are optional: an empty text skips its range check. A text
// without a leading number reads as 0 and is held to the range like any other value. The bounds
// themselves pass, and the first failure decides the notice.
QString bodyCheck(const QString &sexText, const QString &weightText, const QString &heightText)
{
    if (sexValue(sexText) < 0)
        return QStringLiteral("性别填写错误");
    if (!weightText.isEmpty()) {
        const double weight = leadingNumber(weightText);
        if (weight < UserInfo::kLeastWeight || weight > UserInfo::kMostWeight)
            return QStringLiteral("体重超出范围10-300kg");
    }
    if (!heightText.isEmpty()) {
        const double height = leadingNumber(heightText);
        if (height < UserInfo::kLeastHeight || height > UserInfo::kMostHeight)
            return QStringLiteral("身高超出范围50-250cm");
    }
    return {};
}

} // namespace

QString saveCheck(const QString &nickname, const QString &sexText, const QString &weightText, const QString &heightText)
{
    const QString notice = nicknameCheck(nickname);
    return notice.isEmpty() ? bodyCheck(sexText, weightText, heightText) : notice;
}

QString saveCheck(const Values &values)
{
    // The service's own nickname may be longer than a member may type (or carry marks that
    // count as units): the bound is on what the member typed.
    const QString notice = values.nicknameKept ? QString() : nicknameCheck(values.nickname);
    return notice.isEmpty() ? bodyCheck(values.sexText, values.weightText, values.heightText) : notice;
}

// Expects values that passed saveCheck: sexValue's -1 for an unknown sex would otherwise be sent
// as "-1". A kept nickname goes out untouched, blanks included, while an edited one is trimmed,
// which is the form nicknameCheck measured.
QVariantMap saveFields(int userId, const QString &vcode, const Values &values)
{
    return {{QStringLiteral("user_id"), QString::number(userId)},
            {QStringLiteral("vcode"), vcode},
            {QStringLiteral("func"), QStringLiteral("update_userInfo")},
            {QStringLiteral("nickname"), values.nicknameKept ? values.nickname : values.nickname.trimmed()},
            {QStringLiteral("isrname"), values.isrname ? QStringLiteral("1") : QStringLiteral("0")},
            {QStringLiteral("sex"), QString::number(sexValue(values.sexText))},
            {QStringLiteral("height"), values.heightText},
            {QStringLiteral("weight"), values.weightText},
            {QStringLiteral("birthday"), values.birthday},
            {QStringLiteral("location"), QString::number(values.cityCode)}};
}

QString shownHeight(float height)
{
    return height != 0 ? QString::asprintf("%.0f", double(height)) : QString();
}

QString shownWeight(float weight)
{
    return weight != 0 ? QString::asprintf("%.1f", double(weight)) : QString();
}

// An avatar or nickname change is settled before sex is looked at, so a form with a new nickname
// and an empty sex is Changed, not BadSex.
LeaveCheck leaveCheck(const UserInfo &member, bool avatarPicked, const Values &values, const QString &addressText)
{
    if (avatarPicked || values.nickname != member.nickName())
        return LeaveCheck::Changed;
    const int sex = sexValue(values.sexText);
    if (sex < 0)
        return LeaveCheck::BadSex;
    // The stored numbers take the same route as the field texts, through the shown text and back,
    // so rounding is no edit: a stored weight of 72.46 is shown as "72.5" and equals an untouched
    // field. An empty field and a stored 0 both come out as 0.
    if (sex != member.sex()
        || float(leadingNumber(values.heightText)) != float(leadingNumber(shownHeight(member.height())))
        || float(leadingNumber(values.weightText)) != float(leadingNumber(shownWeight(member.weight())))
        || values.birthday != member.birthDay()
        || addressText != member.locationName())
        return LeaveCheck::Changed;
    return LeaveCheck::Unchanged;
}

// The order matters: "rule" 1 wins even when a "code" is present too. The mere presence of "code"
// makes a refusal, whatever its value, 0 included.
SaveOutcome saveOutcome(const ReplyValue &reply)
{
    if (intForKey(reply, QStringLiteral("rule")) == 1)
        return SaveOutcome::ForcedRelogin;
    if (reply.contains(QStringLiteral("code")))
        return SaveOutcome::Refused;
    if (!objectForKeyNotNull(reply, QStringLiteral("info")).isObject())
        return SaveOutcome::Unusable;
    return SaveOutcome::Saved;
}

} // namespace ProfileForm
