/*
 * Turns a competition's numbers into what a screen shows: dates from Unix seconds, and icon names,
 * kind names and rules from fixed tables. The date functions share one helper, which reads the
 * current clock's time zone on each call. The table lookups share one range check and give an
 * empty string for a pair they don't cover.
 */
#include "matchtexts.h"

#include "platform/clock.h"

#include <QDateTime>

namespace {

QString dateText(qint64 seconds, const QString &format)
{
    return QDateTime::fromSecsSinceEpoch(seconds, Clock::current()->timeZone()).toString(format);
}

// Guards the 2x2 tables below: they are indexed by kind - 2 and way without another check, so a
// wider range here needs larger tables. Kind 3 with way 1 reads row 1, column 1,
// "teamMileage_icon.png".
bool rankedKind(int kind, int way)
{
    return (kind == 2 || kind == 3) && (way == 0 || way == 1);
}

} // namespace

QString MatchTexts::slashDate(qint64 seconds)
{
    return dateText(seconds, QStringLiteral("yyyy/MM/dd"));
}

QString MatchTexts::dotDate(qint64 seconds)
{
    return dateText(seconds, QStringLiteral("yyyy.MM.dd"));
}

QString MatchTexts::dotPeriod(qint64 start, qint64 end)
{
    return dotDate(start) + QLatin1Char('-') + dotDate(end);
}

QString MatchTexts::kindIconName(int kind, int way)
{
    if (kind == 1)
        return QStringLiteral("country_icon.png");
    if (!rankedKind(kind, way))
        return {};
    static const char *const icons[2][2] = {{"personGoal_icon.png", "personMileage_icon.png"},
                                            {"teamGoal_icon.png", "teamMileage_icon.png"}};
    return QLatin1String(icons[kind - 2][way]);
}

QString MatchTexts::kindName(int kind, int way)
{
    // Kinds 0 and 1 are named whatever the way is, so they are settled before the range check,
    // which would refuse them.
    if (kind == 0)
        return QStringLiteral("标准竞赛");
    if (kind == 1)
        return QStringLiteral("全国竞赛");
    if (!rankedKind(kind, way))
        return {};
    static const char16_t *const names[2][2] = {{u"个人达标赛", u"个人里程赛"}, {u"团队达标赛", u"团队里程赛"}};
    return QString::fromUtf16(names[kind - 2][way]);
}

QString MatchTexts::ruleText(int kind, int way)
{
    if (!rankedKind(kind, way))
        return {};
    static const char16_t *const rules[2][2] = {
        {u"规定时间内达标率高的人获胜(达标率一致的情况下总步数高的在前)", u"规定时间内完成步数多的人获胜"},
        {u"规定时间内达标率高的团队获胜(达标率一致的情况下总步数高的在前)", u"规定时间人均总步数高的团队获胜"}};
    return QString::fromUtf16(rules[kind - 2][way]);
}
