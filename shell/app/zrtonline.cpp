/*
 * Answers two yes-or-no questions from the analytics kit's online parameters, read afresh at each
 * call. One compares the app's version with a parameter, segment by segment as numbers; the other
 * parses its parameter with the same digit reader.
 */
#include "zrtonline.h"

#include "platform/kits/analyticskit.h"

#include <QCoreApplication>
#include <QList>
#include <QStringList>

namespace {
qint64 leadingNumber(const QString &segment)
{
    qint64 value = 0;
    for (const QChar c : segment) {
        if (c < u'0' || c > u'9')
            break;
        value = value * 10 + (c.unicode() - '0');
        // Stopping past a billion keeps the next multiplication by ten far from overflowing; a
        // longer run of digits is cut there, so two huge segments may compare by their first
        // digits only.
        if (value > 1'000'000'000)
            break;
    }
    return value;
}

QList<qint64> segments(const QString &version)
{
    QList<qint64> numbers;
    for (const QString &segment : version.trimmed().split(QLatin1Char('.')))
        numbers << leadingNumber(segment);
    return numbers;
}
} // namespace

bool ZRTOnline::AppISInReview()
{
    const QString reviewing = AnalyticsKit::instance().getConfigParams(QStringLiteral("IS_Reviewing_Version"));
    // An unset parameter splits into one empty segment, read as 0, and no version is older than
    // that.
    return compareVersions(QCoreApplication::applicationVersion(), reviewing) < 0;
}

bool ZRTOnline::AppIsInCheck()
{
    return leadingNumber(AnalyticsKit::instance().getConfigParams(QStringLiteral("IS_Checking_Version")).trimmed()) == 1;
}

int ZRTOnline::compareVersions(const QString &a, const QString &b)
{
    const QList<qint64> left = segments(a);
    const QList<qint64> right = segments(b);
    for (qsizetype i = 0; i < qMax(left.size(), right.size()); ++i) {
        const qint64 l = i < left.size() ? left.at(i) : 0;
        const qint64 r = i < right.size() ? right.at(i) : 0;
        if (l != r)
            return l < r ? -1 : 1;
    }
    return 0;
}
