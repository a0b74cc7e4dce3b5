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

bool FQValidator::isValidMobileNumber(const QString &text)
{
    if (text.isEmpty())
        return false;
    // A phone-number detector: a run of digits, optionally led by "+" and broken by
    // blanks, dashes, dots or brackets, that holds 7 to 15 digits in all.
    static const QRegularExpression candidate(QStringLiteral("\\+?\\(?\\d[\\d\\s().-]*\\d"));
    auto it = candidate.globalMatch(text);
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
