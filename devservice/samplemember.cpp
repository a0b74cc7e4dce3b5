/*
 * Keeps one member's points, profile and quiz day in memory and rewrites fixture replies to agree
 * with them. The constructor loads the profile, the starting points and two prize tables keyed by
 * the same id. answer() settles the request first, which may book a change, and only then writes
 * the points into the reply, so a draw's reply already shows what it left. After the start, points
 * change in book(), and pointsHistory() puts what it recorded above the fixture's records.
 */
#include "samplemember.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

namespace {

// Fixtures are small files of this project; anything bigger is not one.
constexpr qint64 kMaxFixtureBytes = 4 * 1024 * 1024;
// The points history's fixture numbers its records up to 9; the service's own follow.
constexpr int kFirstBookedId = 10;

QJsonDocument readFixture(const QString &path)
{
    QFile file(path);
    // A file that is absent, too large or not JSON yields a null document, whose object() is
    // empty, so the member then starts with no points or prizes instead of failing.
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxFixtureBytes)
        return {};
    return QJsonDocument::fromJson(file.readAll());
}

// A number or a numeric text, as the service writes either.
int numberOf(const QJsonValue &value, int fallback = 0)
{
    // A number with a fraction is not an int to QJsonValue and gives the fallback. So does a text
    // such as "" or "1.5", while " 12 " gives 12.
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
    m_profile = readFixture(dir.filePath(QStringLiteral("login.json"))).object().value(QLatin1String("info")).toObject();
    m_points = numberOf(m_profile.value(QLatin1String("score")));
    // The prize list: competitions, each with its prizes and their costs in points.
    const QJsonArray matches = readFixture(dir.filePath(QStringLiteral("lottery_list.json"))).object()
                                   .value(QLatin1String("info")).toArray();
    for (const QJsonValue &match : matches) {
        for (const QJsonValue &prize : match.toObject().value(QLatin1String("prizes")).toArray()) {
            const QJsonObject p = prize.toObject();
            // An id may be a number or a text; as text, 7 and "7" become the same key, which is
            // also the form of the request's prizeId.
            const QString id = p.value(QLatin1String("apid")).toVariant().toString();
            m_costs.insert(id, numberOf(p.value(QLatin1String("score"))));
            m_names.insert(id, p.value(QLatin1String("admin_prize")).toObject().value(QLatin1String("name")).toString());
        }
    }
}

void SampleMember::saveProfile(const QList<QPair<QString, QString>> &fields, const QString &iconPath)
{
    // As login.json writes each: numbers for the choices and the place, texts for the rest.
    static const QStringList numbers{QStringLiteral("isrname"), QStringLiteral("sex"), QStringLiteral("location")};
    static const QStringList texts{QStringLiteral("nickname"), QStringLiteral("height"), QStringLiteral("weight"),
                                   QStringLiteral("birthday")};
    // Fields in neither list are dropped, so a save cannot reach others such as the score. A
    // choice that does not parse keeps the whole number already stored.
    for (const auto &[name, value] : fields) {
        if (numbers.contains(name))
            m_profile.insert(name, numberOf(value, m_profile.value(name).toInt()));
        else if (texts.contains(name))
            m_profile.insert(name, value);
    }
    if (!iconPath.isEmpty())
        m_profile.insert(QStringLiteral("icon"), iconPath);
}

void SampleMember::book(int points, const QString &desc, const QString &prize, qint64 now)
{
    m_points += points;
    // Ids above the fixture's, each change its own.
    const int id = kFirstBookedId + int(m_booked.size());
    // The id was taken from the size before this insertion: 10 for the first change, 11 for the
    // second. Prepending keeps the newest first, as pointsHistory() needs.
    m_booked.prepend(QJsonObject{{QStringLiteral("id"), id},
                                 {QStringLiteral("record_time"), now},
                                 {QStringLiteral("score"), points},
                                 {QStringLiteral("desc"), desc},
                                 {QStringLiteral("award"), prize}});
}

QByteArray SampleMember::pointsHistory(const QByteArray &firstPage) const
{
    QJsonObject object = QJsonDocument::fromJson(firstPage).object();
    QJsonObject info = object.value(QLatin1String("info")).toObject();
    if (m_booked.isEmpty() || !info.value(QLatin1String("list")).isArray())
        return firstPage;
    QJsonArray list = m_booked;
    for (const QJsonValue &record : info.value(QLatin1String("list")).toArray())
        list.append(record);
    info.insert(QStringLiteral("list"), list);
    object.insert(QStringLiteral("info"), info);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QByteArray SampleMember::answer(const QString &func, const QString &prizeId, const QString &quizAnswer,
                                const QByteArray &reply, qint64 now)
{
    const QString today = QDateTime::fromSecsSinceEpoch(now).date().toString(QStringLiteral("yyyy-MM-dd"));
    const bool answered = m_answeredDay == today;
    if (func == QLatin1String("day_answer") && answered) {
        const QJsonObject none{{QStringLiteral("rule"), 0}, {QStringLiteral("msg"), QString()}, {QStringLiteral("info"), QJsonValue::Null}};
        return QJsonDocument(none).toJson(QJsonDocument::Compact);
    }
    if (func == QLatin1String("answer") && answered) {
        const QJsonObject refused{{QStringLiteral("code"), 0}, {QStringLiteral("msg"), QStringLiteral("今天已经答过题了")}};
        return QJsonDocument(refused).toJson(QJsonDocument::Compact);
    }
    // The member's own record: the login and the profile save answer it as it stands now.
    const bool profile = func == QLatin1String("login") || func == QLatin1String("update_userInfo");
    const bool goal = func == QLatin1String("default_config");
    // A plain search for the key spares parsing replies without points. The goal's reply needs no
    // score, so it passes by its func.
    if (!reply.contains("\"score\"") && !goal)
        return reply;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(reply, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return reply;
    QJsonObject object = document.object();
    QJsonObject info = object.value(QLatin1String("info")).toObject();
    // The stored info replaces the fixture's whole. Its own score is still the one from
    // login.json, which is why the score is written again below.
    if (profile && object.value(QLatin1String("info")).isObject())
        info = m_profile;
    if (goal && info.contains(QLatin1String("goal")))
        info.insert(QStringLiteral("goal"), m_profile.value(QLatin1String("goal")));

    if (func == QLatin1String("lottery")) {
        // A draw spends the prize's cost whether it wins (code 1) or not (rule 2); a draw the
        // points do not cover is refused. Refusals of the fixtures' own (sold out) cost nothing.
        const bool won = numberOf(object.value(QLatin1String("code"))) == 1;
        const bool drawn = won || numberOf(object.value(QLatin1String("rule"))) == 2;
        // An unknown prize costs 0 and books nothing. With 80 points, a cost of 50 books -50 and
        // leaves 30; the next such draw finds 30 < 50 and is refused with the points untouched.
        const int cost = m_costs.value(prizeId);
        if (drawn && m_points < cost)
            object = {{QStringLiteral("code"), 0}, {QStringLiteral("rule"), 0}, {QStringLiteral("msg"), QStringLiteral("积分不足")},
                      {QStringLiteral("score"), 0}};
        else if (drawn && cost > 0)
            book(-cost, QStringLiteral("积分抽奖"), won ? m_names.value(prizeId) : QString(), now);
    } else if (func == QLatin1String("answer") && !quizAnswer.isEmpty()) {
        // A wrong choice uses up the day too; an empty one does not.
        m_answeredDay = today;
        if (quizAnswer == info.value(QLatin1String("right")).toString())
            book(kRightAnswerPoints, QStringLiteral("答对每日一题"), QString(), now);
    }

    if (object.contains(QLatin1String("score")))
        object.insert(QStringLiteral("score"), m_points);
    if (info.contains(QLatin1String("score")))
        info.insert(QStringLiteral("score"), m_points);
    // info is a copy, so it has to be put back. A refused draw has none, and a null or array info
    // stays as it was.
    if (object.value(QLatin1String("info")).isObject())
        object.insert(QStringLiteral("info"), info);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}
