/*
 * Checks account input against patterns that must cover the whole text, and shortens or masks text
 * by UTF-16 units. Each pattern is built on its first use and then reused.
 */
#include "accountpatterns.h"

#include <QRegularExpression>

namespace {

bool matchesWhole(const QRegularExpression &re, const QString &text)
{
    return re.match(text).hasMatch();
}

} // namespace

namespace AccountPatterns {

bool isPhone(const QString &text)
{
    static const QRegularExpression re(QRegularExpression::anchoredPattern(QStringLiteral("1[3578][0-9]{9}")));
    return matchesWhole(re, text);
}

bool isEmail(const QString &text)
{
    static const QRegularExpression re(QRegularExpression::anchoredPattern(
        QStringLiteral("[A-Z0-9a-z._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,4}")));
    return matchesWhole(re, text);
}

bool isPassword(const QString &text)
{
    static const QRegularExpression re(QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9]{6,18}")));
    return matchesWhole(re, text);
}

QString leftWhole(const QString &text, qsizetype limit)
{
    if (limit <= 0)
        return {};
    if (text.size() <= limit)
        return text;
    // The text is longer than the limit here, so both reads are in range. For "ab" and an emoji (4
    // units) with limit 3, the cut moves back to 2.
    if (text.at(limit - 1).isHighSurrogate() && text.at(limit).isLowSurrogate())
        --limit;
    return text.left(limit);
}

QString maskedPhone(const QString &phone)
{
    if (phone.size() < 7)
        return phone;
    // "12345678901" becomes "123****8901".
    QString masked = phone;
    masked.replace(3, 4, QStringLiteral("****"));
    return masked;
}

} // namespace AccountPatterns
