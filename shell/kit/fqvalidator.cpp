#include "fqvalidator.h"

#include <QRegularExpression>

bool FQValidator::isValidEmailAddress(const QString &text)
{
    if (text.isEmpty())
        return false;
    static const QRegularExpression re(QRegularExpression::anchoredPattern(
        QStringLiteral("[A-Z0-9a-z._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,6}")));
    return re.match(text).hasMatch();
}

namespace {

bool inRange(const QString &digits, int low, int high)
{
    const int value = digits.toInt();
    return value >= low && value <= high;
}

// Calendar dates written with digits ("2015-06-15", "2015/6/15", "15.06.2015") hold
// as many digits as a short phone number; a phone-number detector passes them over.
QString withoutDates(const QString &text)
{
    static const QRegularExpression yearFirst(
        QStringLiteral("(?<!\\d)(\\d{4})([-/.])(\\d{1,2})\\2(\\d{1,2})(?!\\d)"));
    static const QRegularExpression dayFirst(
        QStringLiteral("(?<!\\d)(\\d{1,2})([-/.])(\\d{1,2})\\2(\\d{4})(?!\\d)"));
    QString rest = text;
    for (const auto *pattern : {&yearFirst, &dayFirst}) {
        const bool isYearFirst = pattern == &yearFirst;
        auto it = pattern->globalMatch(text);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            const QString year = m.captured(isYearFirst ? 1 : 4);
            // Year first is year-month-day; otherwise day and month come in either order.
            const QString a = m.captured(isYearFirst ? 3 : 1);
            const QString b = m.captured(isYearFirst ? 4 : 3);
            const bool monthDay = inRange(a, 1, 12) && inRange(b, 1, 31);
            const bool dayMonth = !isYearFirst && inRange(a, 1, 31) && inRange(b, 1, 12);
            if (inRange(year, 1900, 2099) && (monthDay || dayMonth))
                rest.replace(m.capturedStart(), m.capturedLength(), QString(m.capturedLength(), QLatin1Char('_')));
        }
    }
    return rest;
}

} // namespace

bool FQValidator::isValidMobileNumber(const QString &text)
{
    if (text.isEmpty())
        return false;
    // A phone-number detector: a run of digits, optionally led by "+" and broken by
    // blanks, dashes, dots or brackets, that holds 7 to 15 digits in all, and is no date.
    static const QRegularExpression candidate(QStringLiteral("\\+?\\(?\\d[\\d\\s().-]*\\d"));
    auto it = candidate.globalMatch(withoutDates(text));
    while (it.hasNext()) {
        const QString run = it.next().captured();
        qsizetype digits = 0;
        for (QChar c : run)
            digits += c.isDigit() ? 1 : 0;
        if (digits >= 7 && digits <= 15)
            return true;
    }
    return false;
}
