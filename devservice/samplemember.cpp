#include "samplemember.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Fixtures are small files of this project; anything bigger is not one.
constexpr qint64 kMaxFixtureBytes = 4 * 1024 * 1024;

QJsonDocument readFixture(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxFixtureBytes)
        return {};
    return QJsonDocument::fromJson(file.readAll());
}

// A number or a numeric text, as the service writes either.
int numberOf(const QJsonValue &value, int fallback = 0)
{
    if (value.isDouble())
        return value.toInt(fallback);
    bool ok = false;
    const int n = value.toString().trimmed().toInt(&ok);
    return ok ? n : fallback;
}

} // namespace

SampleMember::SampleMember(const QString &fixtureDir)
{
    const QDir dir(fixtureDir);
    m_points = numberOf(readFixture(dir.filePath(QStringLiteral("login.json"))).object().value(QLatin1String("info"))
                            .toObject().value(QLatin1String("score")));
    // The prize list: competitions, each with its prizes and their costs in points.
    const QJsonArray matches = readFixture(dir.filePath(QStringLiteral("lottery_list.json"))).object()
                                   .value(QLatin1String("info")).toArray();
    for (const QJsonValue &match : matches) {
        for (const QJsonValue &prize : match.toObject().value(QLatin1String("prizes")).toArray()) {
            const QJsonObject p = prize.toObject();
            m_costs.insert(p.value(QLatin1String("apid")).toVariant().toString(), numberOf(p.value(QLatin1String("score"))));
        }
    }
}

QByteArray SampleMember::answer(const QString &func, const QString &prizeId, const QString &quizAnswer,
                                const QByteArray &reply)
{
    if (!reply.contains("\"score\""))
        return reply;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(reply, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return reply;
    QJsonObject object = document.object();
    QJsonObject info = object.value(QLatin1String("info")).toObject();

    if (func == QLatin1String("lottery")) {
        // A win (code 1) spends the prize's cost; a win the points do not cover is refused.
        const bool won = numberOf(object.value(QLatin1String("code"))) == 1;
        const int cost = m_costs.value(prizeId);
        if (won && m_points < cost)
            object = {{QStringLiteral("code"), 0}, {QStringLiteral("rule"), 0}, {QStringLiteral("msg"), QStringLiteral("积分不足")},
                      {QStringLiteral("score"), 0}};
        else if (won)
            m_points -= cost;
    } else if (func == QLatin1String("answer") && !quizAnswer.isEmpty()
               && quizAnswer == info.value(QLatin1String("right")).toString()) {
        m_points += kRightAnswerPoints;
    }

    if (object.contains(QLatin1String("score")))
        object.insert(QStringLiteral("score"), m_points);
    if (info.contains(QLatin1String("score"))) {
        info.insert(QStringLiteral("score"), m_points);
        object.insert(QStringLiteral("info"), info);
    }
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}
