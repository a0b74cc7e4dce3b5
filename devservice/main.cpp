// korvane-devservice: the test service as a standalone program, so the app can run
// against sample replies on loopback. API replies come from fixtures/<func>.json,
// other paths from the static folder.
#include "sampledays.h"
#include "samplefeed.h"
#include "samplehistory.h"
#include "sampleid.h"
#include "samplemember.h"
#include "samplemessages.h"
#include "samplerankinglikes.h"
#include "samplerankings.h"

#include "support/testconfig.h"
#include "support/testservice.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTextStream>
#include <QTimeZone>

#include <cstdio>
#include <memory>
#include <optional>

namespace {

// The one password the dev service refuses (any other signs in), so that the login
// screen's refusal can be seen; the README names it.
const QString kWrongPassword = QStringLiteral("wrong-password");
const QString kRefusedLoginFixture = QStringLiteral("login-wrong-password.json");

// Fixtures give times relative to the moment they are served: "{{now}}" or "{{now+3600}}"
// (quotes included) becomes that Unix second as a number; "{{day}}" or "{{day-1}}" inside a
// text becomes the service's day key ("yyyy-MM-dd", the calendar of UTC+8) of today or of a
// day before or after; and "{{host}}" inside a text becomes the service's own address, for
// pictures given as full addresses.
// "{{localday-N}}" inside a text becomes this machine's local day N days ago as "yyyy-MM-dd"
// (the 7-day chart reads days in the device's zone).
// The service's day key ("yyyy-MM-dd" in the calendar of UTC+8) of Unix second @p moment.
QString serviceDay(qint64 moment)
{
    constexpr qint64 kServiceShift = 8 * 3600;
    return QDateTime::fromSecsSinceEpoch(moment + kServiceShift, QTimeZone::utc()).toString(QStringLiteral("yyyy-MM-dd"));
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray withClockAndHost(const QByteArray &fixture, qint64 now, const QString &host)
{
    static const QRegularExpression placeholder(QStringLiteral("\"\\{\\{now([+-]\\d+)?\\}\\}\"|\\{\\{day([+-]\\d+)?\\}\\}"));
    QString text = QString::fromUtf8(fixture);
    QString out;
    qsizetype from = 0;
    for (const QRegularExpressionMatch &m : placeholder.globalMatch(text)) {
        out += QStringView(text).mid(from, m.capturedStart() - from);
        if (m.captured(0).startsWith(QLatin1Char('"'))) {
            out += QString::number(now + m.captured(1).toLongLong());
        } else {
            out += serviceDay(now + m.captured(2).toLongLong() * 86400);
        }
        from = m.capturedEnd();
    }
    out += QStringView(text).mid(from);
    out.replace(QStringLiteral("{{host}}"), host);
    static const QRegularExpression day(QStringLiteral("\\{\\{localday-(\\d+)\\}\\}"));
    const QDateTime today = QDateTime::fromSecsSinceEpoch(now);
    QString dated;
    from = 0;
    for (const QRegularExpressionMatch &m : day.globalMatch(out)) {
        dated += QStringView(out).mid(from, m.capturedStart() - from);
        dated += today.addDays(-m.captured(1).toLongLong()).toString(QStringLiteral("yyyy-MM-dd"));
        from = m.capturedEnd();
    }
    dated += QStringView(out).mid(from);
    return dated.toUtf8();
}

// What the member does in the community and to today's rankings, and the replies that show
// it: the feed's operations answered from @p feed, "rank_praise" kept in @p rankLikes.
// @p fixture reads a fixture as served now; @p self is the member's profile. An action
// answers its fixture when done and a failure otherwise. A new post's picture is served under
// "zrt_img/feed/" with its "x2" form for the photo viewer. Nothing for other operations.
std::optional<QByteArray> communityReply(TestService &service, SampleFeed &feed, SampleRankingLikes &rankLikes,
                                         const TestService::Request &r, const SampleFeed::Fixture &fixture,
                                         const QJsonObject &self, int &postedPhotos)
{
    const QString func = r.func();
    const QString fid = r.field(QStringLiteral("fid"));
    const auto done = [&](bool ok) {
        const QJsonObject failed{{QStringLiteral("code"), 0}, {QStringLiteral("msg"), QStringLiteral("操作失败")}};
        return ok ? fixture(func + QStringLiteral(".json")) : QJsonDocument(failed).toJson(QJsonDocument::Compact);
    };
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    if (func == QLatin1String("feed_list") && r.hasField(QStringLiteral("see_uid")))
        return feed.personalPage(fixture(QStringLiteral("feed_list_see.json")), r.field(QStringLiteral("see_uid")), self);
    if (func == QLatin1String("feed_list"))
        return feed.page(r.field(QStringLiteral("next")), self);
    if (func == QLatin1String("feed_detail "))
        return feed.detail(fid, self);
    if (func == QLatin1String("feed_comment_list"))
        return feed.comments(fid, self);
    if (func == QLatin1String("feed_praise"))
        return done(feed.praise(fid, r.field(QStringLiteral("type"))));
    if (func == QLatin1String("feed_comment"))
        return done(feed.comment(fid, r.field(QStringLiteral("comment")), r.field(QStringLiteral("at_user")), self, now));
    if (func == QLatin1String("feed_del"))
        return done(feed.remove(fid, self));
    if (func == QLatin1String("rank_praise"))
        return done(rankLikes.praise(r.field(QStringLiteral("p_type")), r.field(QStringLiteral("p_uid"))));
    if (func != QLatin1String("feed"))
        return std::nullopt;
    QString photo;
    for (const TestService::Part &part : r.parts) {
        if (part.name != QLatin1String("image") || part.data.isEmpty())
            continue;
        photo = QStringLiteral("feed/posted-%1.jpg").arg(++postedPhotos);
        for (const QString &path : {photo, QStringLiteral("feed/posted-%1x2.jpg").arg(postedPhotos)})
            service.setStaticFile(QStringLiteral("/zrt_img/") + path, part.data, "image/jpeg");
    }
    feed.post(r.field(QStringLiteral("content")), photo, self, now);
    return done(true);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("korvane-devservice"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Serves sample replies of the Korvane service on 127.0.0.1."));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port to listen on (0: any free one)."),
                                        QStringLiteral("port"), QStringLiteral("0"));
    const QCommandLineOption fixturesOption(QStringLiteral("fixtures"), QStringLiteral("Folder of <func>.json replies."),
                                            QStringLiteral("dir"), QStringLiteral(KORVANE_DEVSERVICE_DIR "/fixtures"));
    const QCommandLineOption staticOption(QStringLiteral("static"), QStringLiteral("Folder of static files."),
                                          QStringLiteral("dir"), QStringLiteral(KORVANE_DEVSERVICE_DIR "/static"));
    const QCommandLineOption keyOption(QStringLiteral("field-key"),
                                       QStringLiteral("The field-cipher key of the app's configuration."),
                                       QStringLiteral("key"), kTestFieldKey);
    parser.addOptions({portOption, fixturesOption, staticOption, keyOption});
    parser.process(app);

    bool ok = false;
    const uint port = parser.value(portOption).toUInt(&ok);
    if (!ok || port > 65535) {
        std::fprintf(stderr, "korvane-devservice: bad port\n");
        return 2;
    }

    TestService service;
    service.setFixtureDir(parser.value(fixturesOption));
    service.setStaticDir(parser.value(staticOption));
    service.setUnscriptedReply(TestService::Reply::json(
        {{QStringLiteral("code"), 0}, {QStringLiteral("msg"), QStringLiteral("开发服务没有这个操作的样例")}}));
    // A login with the wrong password takes its own fixture. The app sends the password
    // as the enciphered digest.
    const QString fieldKey = parser.value(keyOption);
    const QString wrongDigest =
        QString::fromLatin1(QCryptographicHash::hash(kWrongPassword.toUtf8(), QCryptographicHash::Md5).toHex());
    const QString refusedFixture = QDir(parser.value(fixturesOption)).filePath(kRefusedLoginFixture);
    // A fixture is chosen per request and its placeholders ("{{now±N}}", "{{day±N}}", "{{host}}") filled
    // in. The points area's operations answer by one field of the request:
    // "<func>-<value>.json" when it exists (the draw by prize, the paged lists by cursor,
    // the member's own row of today's ranking by its scope), else "<func>.json"; a plain fixture without placeholders or points is served as it
    // stands. The sample member's points live here (a win spends them), and the community
    // and the likes of today's rankings are answered by communityReply(). The reply is chosen
    // after this signal, so queueing works.
    const QHash<QString, QString> fixtureKeys{
        {QStringLiteral("lottery"), QStringLiteral("prize_id")},
        {QStringLiteral("score_record"), QStringLiteral("next")},
        {QStringLiteral("lottery_record"), QStringLiteral("next")},
        {QStringLiteral("message1"), QStringLiteral("next")},
        {QStringLiteral("message2"), QStringLiteral("next")},
        {QStringLiteral("message3"), QStringLiteral("next")},
        {QStringLiteral("match_rank_new2"), QStringLiteral("way")},
        {QStringLiteral("match_rank_new3"), QStringLiteral("way")},
        {QStringLiteral("today_self_rank"), QStringLiteral("type")},
    };
    const QString fixtureDir = parser.value(fixturesOption);
    auto member = std::make_shared<SampleMember>(fixtureDir);
    // A fixture with the times of now, its "{{host}}" left for the reply it goes into. The
    // community reads its posts and comments through it once, at the start, so a post keeps
    // its time from reply to reply.
    const auto fixtureNow = [fixtureDir](const QString &name) {
        return withClockAndHost(readFile(QDir(fixtureDir).filePath(name)), QDateTime::currentSecsSinceEpoch(),
                                QStringLiteral("{{host}}"));
    };
    auto feed = std::make_shared<SampleFeed>(fixtureNow);
    auto rankLikes = std::make_shared<SampleRankingLikes>();
    const qint64 start = QDateTime::currentSecsSinceEpoch();
    auto days = std::make_shared<SampleDays>(readFile(QDir(fixtureDir).filePath(QStringLiteral("summary_day.json"))), start);
    const auto history = std::make_shared<const SampleHistory>(
        readFile(QDir(fixtureDir).filePath(QStringLiteral("calendar_day.json"))),
        readFile(QDir(fixtureDir).filePath(QStringLiteral("calendar_month.json"))), *days,
        QDate::fromString(SampleDays::localDay(start, 2), QStringLiteral("yyyy-MM-dd")));
    auto messages = std::make_shared<SampleMessages>();
    const auto rankings = std::make_shared<const SampleRankings>(
        readFile(QDir(fixtureDir).filePath(QStringLiteral("today_group_rank.json"))),
        readFile(QDir(fixtureDir).filePath(QStringLiteral("today_comp_rank.json"))));
    // What the member's state answers: served through it even when the fixture is plain.
    const QStringList stateful{QStringLiteral("login"), QStringLiteral("update_userInfo"), QStringLiteral("default_config"),
                               QStringLiteral("today_group_rank"),
                               QStringLiteral("today_comp_rank"), QStringLiteral("today_self_rank"),
                               QStringLiteral("today_rank"), QStringLiteral("summary_day"), QStringLiteral("day_answer")};
    int savedAvatars = 0;
    int postedPhotos = 0;
    QObject::connect(&service, &TestService::requestReceived, &service,
                     [&service, fixtureKeys, fixtureDir, member, days, history, messages, feed, rankLikes, fixtureNow, rankings,
                      stateful, fieldKey, wrongDigest, refusedFixture, &savedAvatars,
                      &postedPhotos](const TestService::Request &r) {
                         if (r.func().isEmpty() || r.func().contains(QLatin1Char('/')) || r.func().contains(QLatin1String("..")))
                             return;
                         if (r.func() == QLatin1String("login")
                             && decipherField(r.field(QStringLiteral("password")), fieldKey) == wrongDigest) {
                             QFile refused(refusedFixture);
                             if (refused.open(QIODevice::ReadOnly))
                                 service.enqueueReply(r.func(), TestService::Reply::text(refused.readAll(), "application/json"));
                             return;
                         }
                         // The sport history's replies are the member's days of the day or month asked.
                         const bool day = r.func() == QLatin1String("calendar_day");
                         if (day || r.func() == QLatin1String("calendar_month")) {
                             const QByteArray reply = day ? history->dayReply(r.field(QStringLiteral("day")))
                                                          : history->monthReply(r.field(QStringLiteral("month")));
                             if (!reply.isEmpty())
                                 service.enqueueReply(r.func(), TestService::Reply::text(reply, "application/json"));
                             return;
                         }
                         if (const std::optional<QByteArray> reply = communityReply(service, *feed, *rankLikes, r, fixtureNow,
                                                                                    member->profile(), postedPhotos)) {
                             const QByteArray served = withClockAndHost(*reply, QDateTime::currentSecsSinceEpoch(), service.baseUrl());
                             service.enqueueReply(r.func(), TestService::Reply::text(served, "application/json"));
                             return;
                         }
                         // What the member does is kept for the replies after.
                         if (r.func() == QLatin1String("upload_pace"))
                             days->uploaded(decipherField(r.field(QStringLiteral("paces")), fieldKey).toUtf8(),
                                            QDateTime::currentSecsSinceEpoch());
                         if (r.func() == QLatin1String("update_userInfo")) {
                             QString icon;
                             for (const TestService::Part &part : r.parts) {
                                 if (part.name != QLatin1String("photo") || part.data.isEmpty())
                                     continue;
                                 // A new name for each: the app keeps a picture by its address.
                                 icon = QStringLiteral("avatar/saved-%1.jpg").arg(++savedAvatars);
                                 service.setStaticFile(QStringLiteral("/zrt_img/") + icon, part.data, "image/jpeg");
                             }
                             member->saveProfile(r.formPairs, icon);
                         }
                         const QString key = fixtureKeys.value(r.func());
                         const QString value = key.isEmpty() ? QString() : r.field(key);
                         // Only plain values name a file.
                         static const QRegularExpression plain(QStringLiteral("^-?[0-9A-Za-z_]{1,32}$"));
                         QFile file(QDir(fixtureDir).filePath(QStringLiteral("%1-%2.json").arg(r.func(), value)));
                         const bool keyed = !key.isEmpty() && plain.match(value).hasMatch() && file.exists();
                         if (!keyed)
                             file.setFileName(QDir(fixtureDir).filePath(r.func() + QStringLiteral(".json")));
                         if (!file.open(QIODevice::ReadOnly))
                             return;
                         const QByteArray fixture = file.readAll();
                         if (!keyed && !stateful.contains(r.func()) && !fixture.contains("{{")
                             && !fixture.contains("\"score\""))
                             return;
                         const qint64 now = QDateTime::currentSecsSinceEpoch();
                         QByteArray reply = withClockAndHost(fixture, now, service.baseUrl());
                         if (r.func() == QLatin1String("summary_day"))
                             reply = days->summary(reply, now);
                         reply = rankings->answer(r.func(), r.field(QStringLiteral("type")), reply, member->profile(),
                                                  days->steps(SampleDays::localDay(now)));
                         reply = rankLikes->withLikes(r.func(), reply);
                         reply = member->answer(r.func(), r.field(QStringLiteral("prize_id")), r.field(QStringLiteral("answer")), reply,
                                                now);
                         if (r.func() == QLatin1String("score_record") && value == QLatin1String("0"))
                             reply = member->pointsHistory(reply);
                         // The member's own 7-day bars are the member's days; another member's are the fixture's.
                         if (r.func() == QLatin1String("every_day_pace")
                             && r.field(QStringLiteral("check_id")) == idOf(member->profile().value(QLatin1String("user_id"))))
                             reply = history->weekReply(reply);
                         reply = messages->unread(r.func(), reply);
                         messages->served(r.func());
                         service.enqueueReply(r.func(), TestService::Reply::text(reply, "application/json"));
                     });
    // Only the operation and path are printed: bodies carry passwords and tokens.
    QObject::connect(&service, &TestService::requestReceived, &service, [](const TestService::Request &r) {
        QTextStream(stderr) << r.method << ' ' << r.path << (r.func().isEmpty() ? QString() : QStringLiteral(" func=") + r.func())
                            << Qt::endl;
    });
    if (!service.start(quint16(port))) {
        std::fprintf(stderr, "korvane-devservice: cannot listen on 127.0.0.1:%u\n", port);
        return 1;
    }
    QTextStream(stdout) << "korvane-devservice listening on " << service.baseUrl() << Qt::endl;
    return app.exec();
}
