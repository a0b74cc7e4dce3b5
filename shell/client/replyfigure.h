#pragma once

#include "replyvalue.h"

#include <QLatin1StringView>
#include <QString>
#include <QStringView>
#include <QUtf8StringView>

#include <optional>

/// Checked readings of the figures a reply carries (points, steps, ranks, distances).
///
/// The null-safe readings (nullreplace.h) turn anything into a number: a text by its
/// leading digits, a huge number clamped. A figure that is shown or kept needs more: it is
/// read only when it is a number within its field's range, and anything else is refused,
/// so that the screen shows its empty form ("--" or 0) rather than text or a wrapped sum.
///
/// A figure is a JSON number or a text of one, as the service sends either: surrounding
/// ASCII blanks, an optional sign, decimal digits, and for a decimal figure one point
/// with digits after it. No exponent, no other character, at most 40 bytes; a JSON
/// number with an exponent is read by its value. Missing, null, a bool, a list or an
/// object is refused as well.

/// A whole figure within [@p min, @p max]; a JSON number must be whole (150.0 reads as 150).
std::optional<qint64> integerFigure(const ReplyValue &value, qint64 min, qint64 max);
/// The same for a text (an object's key, a record's text kept as the reply gave it).
std::optional<qint64> integerFigure(QUtf8StringView text, qint64 min, qint64 max);
std::optional<qint64> integerFigure(QStringView text, qint64 min, qint64 max);
/// A finite figure within [@p min, @p max].
std::optional<double> decimalFigure(const ReplyValue &value, double min, double max);
std::optional<double> decimalFigure(QUtf8StringView text, double min, double max);

/// The figures of one reply that were refused, logged together in one line when this
/// ends (so a list of a million bad rows costs one line, not a million). Use one per
/// reply read, on whichever thread reads it.
class RefusedFigures
{
public:
    /// @p reply names the reply in the log line (its "func", a screen's name).
    explicit RefusedFigures(QLatin1StringView reply) : m_reply(reply) {}
    ~RefusedFigures();
    RefusedFigures(const RefusedFigures &) = delete;
    RefusedFigures &operator=(const RefusedFigures &) = delete;

    /// integerFigure() and decimalFigure(), noting a refusal under @p field.
    std::optional<qint64> integer(QLatin1StringView field, const ReplyValue &value, qint64 min, qint64 max);
    std::optional<qint64> integer(QLatin1StringView field, QStringView text, qint64 min, qint64 max);
    std::optional<double> decimal(QLatin1StringView field, const ReplyValue &value, double min, double max);

    /// Notes a refused figure: the first one's field and the shape of its value (never
    /// its content, which may be megabytes) go into the line.
    void note(QLatin1StringView field, const ReplyValue &value);
    void note(QLatin1StringView field, QStringView text);
    int count() const { return m_count; }

private:
    QLatin1StringView m_reply;
    QLatin1StringView m_firstField;
    QString m_firstShape;
    int m_count = 0;
};
