#include "pedometerstore.h"

#include "stepdayfile.h"
#include "storedays.h"

#include <QJsonObject>

#include <charconv>

// The day map: the store's upload form and its compact JSON text.

namespace {
/// The day-map form of a section: four digits.
QString sectionKey(int section)
{
    return QStringLiteral("%1").arg(section, 4, 10, QLatin1Char('0'));
}

bool inFourDigits(int section)
{
    return section >= 0 && section <= 9999;
}

/// sectionKey() in quotes, without a temporary text for the usual four-digit section.
void appendSectionKey(QString &out, int section)
{
    if (!inFourDigits(section)) {
        out += QLatin1Char('"') + sectionKey(section) + QLatin1Char('"');
        return;
    }
    const char digits[] = {'"', char('0' + section / 1000), char('0' + section / 100 % 10), char('0' + section / 10 % 10),
                           char('0' + section % 10), '"'};
    out += QLatin1StringView(digits, sizeof digits);
}

void appendNumber(QString &out, qint64 value)
{
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out += QLatin1StringView(buffer, result.ptr - buffer);
}

/// A JSON string as the compact writer spells it.
void appendJsonString(QString &out, const QString &text)
{
    out += QLatin1Char('"');
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '"': out += QLatin1String("\\\""); break;
        case '\\': out += QLatin1String("\\\\"); break;
        case '\b': out += QLatin1String("\\b"); break;
        case '\f': out += QLatin1String("\\f"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\r': out += QLatin1String("\\r"); break;
        case '\t': out += QLatin1String("\\t"); break;
        default:
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    out += QLatin1Char('"');
}

} // namespace

bool PedometerStore::SectionOrder::operator()(int a, int b) const
{
    // Four-digit sections sort by number as their texts do; anything else by its text.
    if (inFourDigits(a) && inFourDigits(b))
        return a < b;
    return sectionKey(a) < sectionKey(b);
}

QMap<QString, PedometerStore::MapDay> PedometerStore::mapDays() const
{
    QMap<QString, MapDay> days; // a later day of the same date replaces an earlier one
    for (const StepDay &day : m_days) {
        if (day.source.isEmpty() || day.periods.isEmpty())
            continue;
        // The one gate of every upload: a day goes up only with the service's own figures of
        // it, and never below them in any half hour. Without them it waits for its calendar day.
        if (!day.serviceHours)
            continue;
        MapDay mapped{day.source, {}};
        for (const StepPeriod &period : day.periods) {
            if (period.number >= 1)
                mapped.hours[period.section] += period.number;
        }
        for (auto figure = day.serviceHours->begin(); figure != day.serviceHours->end(); ++figure) {
            if (figure.value() >= 1 && mapped.hours[figure.key()] < figure.value())
                mapped.hours[figure.key()] = figure.value();
        }
        qint64 sum = 0;
        for (const auto &[section, steps] : mapped.hours)
            sum += steps;
        if (day.serviceSteps && sum < *day.serviceSteps) {
            qCInfo(lcStepStore) << "day" << day.date << "holds" << sum << "steps, the service" << *day.serviceSteps
                                << "; it is not uploaded lower";
            continue;
        }
        if (sum > 0)
            days.insert(StoreDays::dashedDay(day.date), mapped);
    }
    return days;
}

QJsonObject PedometerStore::dayMap() const
{
    QJsonObject map;
    const QMap<QString, MapDay> days = mapDays();
    for (auto day = days.begin(); day != days.end(); ++day) {
        QJsonObject hours;
        for (const auto &[section, steps] : day->hours)
            hours.insert(sectionKey(section), steps);
        map.insert(day.key(), QJsonObject{{QStringLiteral("hours"), hours}, {QStringLiteral("ds"), day->source}});
    }
    return map;
}

QString PedometerStore::dayMapText() const
{
    // Written directly, keys sorted as the JSON writer sorts them: the same text as
    // QJsonDocument(dayMap()) in a fraction of its time.
    const QMap<QString, MapDay> days = mapDays();
    QString text;
    text.reserve(64 + days.size() * 48 * 14);
    text += QLatin1Char('{');
    for (auto day = days.begin(); day != days.end(); ++day) {
        if (day != days.begin())
            text += QLatin1Char(',');
        appendJsonString(text, day.key());
        text += QLatin1String(":{\"ds\":");
        appendJsonString(text, day->source);
        text += QLatin1String(",\"hours\":{");
        bool first = true;
        for (const auto &[section, steps] : day->hours) {
            if (!first)
                text += QLatin1Char(',');
            first = false;
            appendSectionKey(text, section);
            text += QLatin1Char(':');
            appendNumber(text, steps);
        }
        text += QLatin1String("}}");
    }
    text += QLatin1Char('}');
    return text;
}
