#include "userinfo.h"

#include "platform/ui/imageloader.h"
#include "shell/client/nullreplace.h"
#include "shell/client/replyfields.h"
#include "shell/client/replyfigure.h"

#include <QDate>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kClassKey = QStringLiteral("$class");
const QString kClassName = QStringLiteral("UserInfo");

// Archived values are read by the type they were written with; anything else is a zero value.
int archivedInt(const QVariantMap &map, const QString &key)
{
    const QVariant v = map.value(key);
    if (v.typeId() != QMetaType::LongLong && v.typeId() != QMetaType::Int)
        return 0;
    return int(std::clamp<qint64>(v.toLongLong(), std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

float archivedFloat(const QVariantMap &map, const QString &key)
{
    const QVariant v = map.value(key);
    if (v.typeId() != QMetaType::Double)
        return 0;
    return float(v.toDouble());
}

QString archivedText(const QVariantMap &map, const QString &key)
{
    const QVariant v = map.value(key);
    return v.typeId() == QMetaType::QString ? v.toString() : QString();
}

void putText(QVariantMap &map, const QString &key, const QString &value)
{
    // A text never set is not written, so it reads back as never set.
    if (!value.isNull())
        map.insert(key, value);
}

// A height or a weight as the profile form accepts one, or 0 (not given): anything else
// (a negative, a text, an infinity) is not given either and is noted.
float bodyFigure(RefusedFigures &refused, QLatin1StringView field, const ReplyValue &value, double least, double most)
{
    if (value.isUndefined() || value.isNull())
        return 0;
    const auto figure = decimalFigure(value, 0, most);
    if (figure && (*figure == 0 || *figure >= least))
        return float(*figure);
    refused.note(field, value);
    return 0;
}

// Whether @p text is a real day written yyyy-MM-dd in ASCII digits. Read here rather than
// by Qt's format parser, which costs a list of thousands of members some 2 µs each; and
// eight characters at a time, as every member of such a list gives one.
bool isDayText(QUtf8StringView text)
{
    if (text.size() != 10)
        return false;
    // The first eight bytes, the first in the lowest (one load where the machine is so), and
    // the last two.
    const auto *const bytes = reinterpret_cast<const unsigned char *>(text.data());
    std::uint64_t first = 0;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&first, bytes, sizeof first);
    } else {
        for (int i = 0; i < 8; ++i)
            first |= std::uint64_t(bytes[i]) << (8 * i);
    }
    std::uint64_t last = std::uint64_t(bytes[8]) | std::uint64_t(bytes[9]) << 8;
    constexpr std::uint64_t kMarks = 0xFF00'00FF'0000'0000; // bytes 4 and 7
    constexpr std::uint64_t kDashes = 0x2D00'002D'0000'0000;
    if ((first & kMarks) != kDashes)
        return false;
    // The marks as the digit 0, so that all eight are tested as digits together: a byte is
    // one when its high half is 3 and stays 3 with 6 added (no carry leaves a byte).
    first = (first & ~kMarks) | (0x3000'0030'0000'0000);
    const auto allDigits = [](std::uint64_t w, std::uint64_t ones) {
        return (w & (ones * 0xF0)) == ones * 0x30 && ((w + ones * 0x06) & (ones * 0xF0)) == ones * 0x30;
    };
    if (!allDigits(first, 0x0101'0101'0101'0101) || !allDigits(last, 0x0101))
        return false;
    first -= 0x3030'3030'3030'3030;
    last -= 0x3030;
    const auto digit = [](std::uint64_t w, int at) { return int((w >> (8 * at)) & 0xFF); };
    const int year = digit(first, 0) * 1000 + digit(first, 1) * 100 + digit(first, 2) * 10 + digit(first, 3);
    const int month = digit(first, 5) * 10 + digit(first, 6);
    const int day = digit(last, 0) * 10 + digit(last, 1);
    // A real day of the Gregorian calendar, as QDate takes it: there is no year 0.
    if (year == 0 || month < 1 || month > 12 || day < 1)
        return false;
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

// The avatar's full address: a path beginning with a non-zero number is relative to the
// image base; any other gives no address.
QStringView iconBase(const ReplyValue &icon)
{
    // A text starting with a digit other than 0 leads with a number that is not 0, as most
    // members' paths do; any other is read as the number it leads with.
    const QUtf8StringView text = icon.utf8();
    const bool leadsWithNonZero = !text.isEmpty() && text[0] >= '1' && text[0] <= '9';
    if (!leadsWithNonZero && (icon.isString() ? intValueOf(text) : intValueOf(icon)) == 0)
        return {};
    return ImageLoader::imageBase();
}

// The refusals of the record this thread reads, for its table's checked figures: they are
// read in the table's one pass over the record, not in a second one. Initial-exec, as the
// reply readers' own state: the shared twin reaches it without the resolver's call.
thread_local RefusedFigures *t_refused __attribute__((tls_model("initial-exec"))) = nullptr;
// Whether the record's birthday was refused: it then reads as the service's none.
thread_local bool t_birthdayRefused __attribute__((tls_model("initial-exec"))) = false;

// A birthday is a real day written yyyy-MM-dd, or the service's "0000-00-00" of none; it
// joins the record's block of texts as it stands. Anything else is that none, noted. A
// missing one stays missing.
QStringView birthdayPrefix(const ReplyValue &value)
{
    const QUtf8StringView text = value.utf8();
    // A real day first: most members give one, and it is read without a call.
    if (isDayText(text) || text == QUtf8StringView("0000-00-00"))
        return QStringView(u""); // no prefix: the text as it stands
    // A value the table does not take as a text is asked about again: noted once.
    if (!value.isUndefined() && !value.isNull() && !t_birthdayRefused) {
        t_refused->note("birthday"_L1, value);
        t_birthdayRefused = true;
    }
    return {};
}

// A balance: none below 0. A member without one has none.
int scoreOf(const ReplyValue &points)
{
    if (points.isUndefined() || points.isNull())
        return 0;
    return int(t_refused->integer("score"_L1, points, 0, std::numeric_limits<int>::max()).value_or(0));
}

float heightOf(const ReplyValue &value)
{
    return bodyFigure(*t_refused, "height"_L1, value, UserInfo::kLeastHeight, UserInfo::kMostHeight);
}

float weightOf(const ReplyValue &value)
{
    return bodyFigure(*t_refused, "weight"_L1, value, UserInfo::kLeastWeight, UserInfo::kMostWeight);
}

} // namespace

UserInfo::UserInfo(const ReplyValue &dic)
{
    // Member lists of thousands of records come through here: the table is in the order
    // the service writes a member's fields. A null or missing member reads as the zero
    // value, as through objectForKeyNotNull().
    // The points, the body figures and the birthday are kept only in range, a real day.
    static const ReplyTable<UserInfo> table{{{"user_id"_L1, &UserInfo::m_userId},
                                             {"username"_L1, &UserInfo::m_places, UserName},
                                             {"name"_L1, &UserInfo::m_places, Name},
                                             {"nickname"_L1, &UserInfo::m_places, NickName},
                                             {"isrname"_L1, &UserInfo::m_isRName},
                                             {"score"_L1, &UserInfo::m_score, &scoreOf},
                                             {"sex"_L1, &UserInfo::m_sex},
                                             {"birthday"_L1, &UserInfo::m_places, BirthDay, &birthdayPrefix},
                                             {"location"_L1, &UserInfo::m_locationId},
                                             {"height"_L1, &UserInfo::m_height, &heightOf},
                                             {"weight"_L1, &UserInfo::m_weight, &weightOf},
                                             {"icon"_L1, &UserInfo::m_places, Icon, &iconBase},
                                             {"company_id"_L1, &UserInfo::m_companyId},
                                             {"group_id"_L1, &UserInfo::m_groupId},
                                             {"group_name"_L1, &UserInfo::m_places, GroupName},
                                             {"company_name"_L1, &UserInfo::m_places, CompanyName},
                                             {"goal"_L1, &UserInfo::m_goal},
                                             {"vcode1"_L1, &UserInfo::m_places, Vcode},
                                             {"email"_L1, &UserInfo::m_places, UserEmail},
                                             {"status"_L1, &UserInfo::m_status},
                                             {"device_id"_L1, &UserInfo::m_places, DeviceID},
                                             {"phone"_L1, &UserInfo::m_places, TelePhone},
                                             {"ds_has_upload"_L1, &UserInfo::m_dsHasUpload},
                                             {"step_size"_L1, &UserInfo::m_storedStepSize},
                                             {"device_type"_L1, &UserInfo::m_deviceType}},
                                            &UserInfo::m_texts};
    RefusedFigures refused("member record"_L1);
    RefusedFigures *const outer = std::exchange(t_refused, &refused);
    const bool outerBirthday = std::exchange(t_birthdayRefused, false);
    table.read(dic, *this);
    t_refused = outer;
    const bool birthdayRefused = std::exchange(t_birthdayRefused, outerBirthday);
    // An address is never null: a missing icon has the address of none.
    if (m_places[Icon].size < 0)
        m_places[Icon].size = 0;
    // A missing number is the empty text: screens count only an 11-character number as bound.
    if (m_places[TelePhone].size < 0)
        m_places[TelePhone].size = 0;
    if (birthdayRefused)
        setText(BirthDay, QStringLiteral("0000-00-00"));
}

QString UserInfo::text(Text which) const
{
    const ReplyValue::TextPlace place = m_places[which];
    if (place.size <= 0)
        return place.size == 0 ? QStringLiteral("") : QString();
    // The block, narrowed to the text: it holds a reference to the block as any copy does.
    QString text = m_texts;
    QString::DataPointer &data = text.data_ptr();
    data.ptr += place.at;
    data.size = place.size;
    return text;
}

void UserInfo::setText(Text which, const QString &value)
{
    Texts texts;
    for (int i = 0; i < kTexts; ++i)
        texts[i] = i == which ? value : text(Text(i));
    setTexts(texts);
}

void UserInfo::setTexts(const Texts &texts)
{
    qsizetype total = 0;
    for (const QString &text : texts)
        total += text.isEmpty() ? 0 : text.size() + 1;
    // Null when there is no text to hold: a record of none allocates nothing.
    QString block;
    char16_t *start = nullptr;
    if (total > 0) {
        block.resize(total);
        start = reinterpret_cast<char16_t *>(block.data());
    }
    char16_t *at = start;
    for (int i = 0; i < kTexts; ++i) {
        const QString &text = texts[i];
        if (text.isEmpty()) {
            m_places[i] = {0, text.isNull() ? -1 : 0};
            continue;
        }
        std::copy(text.utf16(), text.utf16() + text.size(), at);
        m_places[i] = {quint32(at - start), qint32(text.size())};
        at += text.size();
        *at++ = u'\0';
    }
    m_texts = std::move(block);
}

std::shared_ptr<UserInfo> UserInfo::userInfoWithDic(const ReplyValue &reply)
{
    const ReplyValue info = objectForKeyNotNull(reply, "info"_L1);
    if (!info.isObject())
        return nullptr;
    return std::make_shared<UserInfo>(info);
}

int UserInfo::stepSize() const
{
    const double cm = std::trunc(double(m_height));
    // A height outside any human range would overflow the integer; it gives no step length.
    if (!std::isfinite(cm) || cm < 0 || cm > 1000)
        return 0;
    return int(int(cm) * (m_sex != 0 ? 0.415 : 0.413));
}

QString UserInfo::bmiByHeight(double heightCm, double weightKg)
{
    const double metres = heightCm / 100;
    const double bmi = weightKg / (metres * metres);
    QString category;
    if (bmi < 18.5)
        category = QStringLiteral("过轻");
    else if (bmi < 24)
        category = QStringLiteral("适合");
    else if (bmi < 30)
        category = QStringLiteral("过重");
    else if (bmi < 35)
        category = QStringLiteral("肥胖");
    else
        category = QStringLiteral("非常肥胖");
    return QStringLiteral("%1 (%2)").arg(bmi, 0, 'f', 2).arg(category);
}

QVariantMap UserInfo::encode() const
{
    QVariantMap m;
    m.insert(kClassKey, kClassName);
    m.insert(QStringLiteral("user_id"), qint64(m_userId));
    putText(m, QStringLiteral("username"), text(UserName));
    putText(m, QStringLiteral("name"), text(Name));
    putText(m, QStringLiteral("nickname"), text(NickName));
    m.insert(QStringLiteral("isrname"), qint64(m_isRName));
    m.insert(QStringLiteral("score"), qint64(m_score));
    m.insert(QStringLiteral("sex"), qint64(m_sex));
    putText(m, QStringLiteral("birthday"), text(BirthDay));
    m.insert(QStringLiteral("location"), qint64(m_locationId));
    m.insert(QStringLiteral("height"), double(m_height));
    m.insert(QStringLiteral("weight"), double(m_weight));
    putText(m, QStringLiteral("icon"), text(Icon));
    m.insert(QStringLiteral("company_id"), qint64(m_companyId));
    m.insert(QStringLiteral("group_id"), qint64(m_groupId));
    putText(m, QStringLiteral("group_name"), text(GroupName));
    putText(m, QStringLiteral("company_name"), text(CompanyName));
    m.insert(QStringLiteral("goal"), qint64(m_goal));
    putText(m, QStringLiteral("vcode1"), text(Vcode));
    putText(m, QStringLiteral("email"), text(UserEmail));
    m.insert(QStringLiteral("status"), qint64(m_status));
    putText(m, QStringLiteral("device_id"), text(DeviceID));
    putText(m, QStringLiteral("telePhone"), text(TelePhone));
    putText(m, QStringLiteral("prizeTelephone"), text(PrizeTelephone));
    m.insert(QStringLiteral("ds_has_upload"), m_dsHasUpload);
    m.insert(QStringLiteral("step_size"), qint64(stepSize()));
    m.insert(QStringLiteral("device_type"), qint64(m_deviceType));
    return m;
}

std::shared_ptr<UserInfo> UserInfo::decode(const QVariant &archived)
{
    if (archived.typeId() != QMetaType::QVariantMap)
        return nullptr;
    const QVariantMap m = archived.toMap();
    if (m.value(kClassKey).toString() != kClassName)
        return nullptr;
    auto u = std::make_shared<UserInfo>();
    Texts texts;
    u->m_userId = archivedInt(m, QStringLiteral("user_id"));
    texts[UserName] = archivedText(m, QStringLiteral("username"));
    texts[Name] = archivedText(m, QStringLiteral("name"));
    texts[NickName] = archivedText(m, QStringLiteral("nickname"));
    u->m_isRName = archivedInt(m, QStringLiteral("isrname"));
    u->m_score = archivedInt(m, QStringLiteral("score"));
    u->m_sex = archivedInt(m, QStringLiteral("sex"));
    texts[BirthDay] = archivedText(m, QStringLiteral("birthday"));
    u->m_locationId = archivedInt(m, QStringLiteral("location"));
    u->m_height = archivedFloat(m, QStringLiteral("height"));
    u->m_weight = archivedFloat(m, QStringLiteral("weight"));
    texts[Icon] = archivedText(m, QStringLiteral("icon"));
    u->m_companyId = archivedInt(m, QStringLiteral("company_id"));
    u->m_groupId = archivedInt(m, QStringLiteral("group_id"));
    texts[GroupName] = archivedText(m, QStringLiteral("group_name"));
    texts[CompanyName] = archivedText(m, QStringLiteral("company_name"));
    u->m_goal = archivedInt(m, QStringLiteral("goal"));
    texts[Vcode] = archivedText(m, QStringLiteral("vcode1"));
    texts[UserEmail] = archivedText(m, QStringLiteral("email"));
    u->m_status = archivedInt(m, QStringLiteral("status"));
    texts[DeviceID] = archivedText(m, QStringLiteral("device_id"));
    texts[TelePhone] = archivedText(m, QStringLiteral("telePhone"));
    texts[PrizeTelephone] = archivedText(m, QStringLiteral("prizeTelephone"));
    u->m_dsHasUpload = m.value(QStringLiteral("ds_has_upload")).typeId() == QMetaType::Bool
        && m.value(QStringLiteral("ds_has_upload")).toBool();
    u->m_storedStepSize = archivedInt(m, QStringLiteral("step_size"));
    u->m_deviceType = archivedInt(m, QStringLiteral("device_type"));
    u->setTexts(texts);
    return u;
}
