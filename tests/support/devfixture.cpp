/*
 * Loads sample replies, fills their time and host placeholders in for the current moment and
 * parses them into a JSON object. The long replies start from that object: the first row is
 * serialized once, a marker takes the list's place, and the joined copies replace the marker in
 * the finished text. An unreadable file gives an empty result either way.
 */
#include "devfixture.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTimeZone>

namespace {

// The placeholders the dev service fills in, with the moment @p now.
QByteArray filledIn(const QByteArray &fixture, qint64 now)
{
    // The "now" form matches its quotes too, so the string becomes a JSON number; "day" leaves any
    // quotes in place. At second 1,000,000, "{{now-600}}" turns into 999400.
    static const QRegularExpression placeholder(QStringLiteral("\"\\{\\{now([+-]\\d+)?\\}\\}\"|\\{\\{day([+-]\\d+)?\\}\\}"));
    const QString text = QString::fromUtf8(fixture);
    QString out;
    qsizetype from = 0;
    for (const QRegularExpressionMatch &m : placeholder.globalMatch(text)) {
        out += QStringView(text).mid(from, m.capturedStart() - from);
        // A day is the date at UTC+8, so 17:00 UTC already counts as tomorrow. A missing offset
        // reads as 0.
        if (m.captured(0).startsWith(QLatin1Char('"')))
            out += QString::number(now + m.captured(1).toLongLong());
        else
            out += QDateTime::fromSecsSinceEpoch(now + 8 * 3600 + m.captured(2).toLongLong() * 86400, QTimeZone::utc())
                       .toString(QStringLiteral("yyyy-MM-dd"));
        from = m.capturedEnd();
    }
    out += QStringView(text).mid(from);
    out.replace(QStringLiteral("{{host}}"), QStringLiteral("http://127.0.0.1"));
    return out.toUtf8();
}

} // namespace

namespace DevFixture {

QJsonObject reply(const QString &file)
{
    QFile fixture(QStringLiteral(KORVANE_DEV_FIXTURES "/") + file);
    if (!fixture.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(filledIn(fixture.readAll(), QDateTime::currentSecsSinceEpoch())).object();
}

QByteArray withCopiesOfFirstRow(const QString &file, int copies)
{
    QJsonObject sample = reply(file);
    if (sample.isEmpty())
        return {};
    const QJsonValue info = sample.value(QLatin1String("info"));
    const bool infoIsList = info.isArray();
    const QJsonArray list = infoIsList ? info.toArray() : info.toObject().value(QLatin1String("list")).toArray();
    if (list.isEmpty())
        return {};
    const QByteArray row = QJsonDocument(list.first().toObject()).toJson(QJsonDocument::Compact);
    // The rows go where a marker stands, so that a long list is joined, never built as JSON.
    const QJsonArray marker{QStringLiteral("@rows@")};
    if (infoIsList) {
        sample.insert(QLatin1String("info"), marker);
    } else {
        QJsonObject object = info.toObject();
        object.insert(QLatin1String("list"), marker);
        sample.insert(QLatin1String("info"), object);
    }
    QByteArray rows;
    // One extra byte per row leaves room for its comma.
    rows.reserve((row.size() + 1) * copies);
    for (int i = 0; i < copies; ++i) {
        if (i)
            rows += ',';
        rows += row;
    }
    // The marker's quotes go with it, so two copies give [row,row] and zero copies give [].
    return QJsonDocument(sample).toJson(QJsonDocument::Compact).replace("\"@rows@\"", rows);
}

} // namespace DevFixture
