#include "home/walking/homerequests.h"
#include "home/walking/todayrankpanel.h"
#include "support/devfixture.h"
#include "support/begunrequests.h"
#include "support/manualclock.h"
#include "platform/settings.h"
#include "platform/system/systemservices.h"
#include "shell/app/appdelegate.h"
#include "shell/client/replyvalue.h"
#include "shell/models/userinfo.h"
#include "support/testconfig.h"
#include "support/testenv.h"
#include "support/testmain.h"
#include "support/testservice.h"

#include "shell/client/nullreplace.h"

#include <QFontMetrics>
#include <QJsonArray>
#include <QLabel>
#include <QRegularExpression>

#include <QJsonDocument>
#include <QTest>

using namespace std::chrono_literals;

namespace {
/// Keeps every alert; the test presses a button.
class RequestsPresenter final : public HomeAlertPresenter
{
public:
    QList<Alert> alerts;
    QList<Answer> answers;
    void present(const Alert &alert, Answer answer) override
    {
        alerts.append(alert);
        answers.append(std::move(answer));
    }
};

class RecordingFeedback final : public HomeRequestsFeedback
{
public:
    int unread = -1;
    QStringList ranks;
    int refreshes = 0;
    int networkNotices = 0;
    void setUnreadCount(int count) override { unread = count; }
    void setRankTexts(int type, const QString &nums, const QString &rank) override
    {
        ranks << QStringLiteral("%1 %2 %3").arg(type).arg(nums, rank);
    }
    void refreshThreeDataUI() override { ++refreshes; }
    void showNetworkNotAvailable() override { ++networkNotices; }
};

TestService::Reply ok(const QJsonObject &info)
{
    return TestService::Reply::json({{QStringLiteral("rule"), 0}, {QStringLiteral("info"), info}});
}

TestService::Reply refused()
{
    return TestService::Reply::json({{QStringLiteral("code"), 0}, {QStringLiteral("msg"), QStringLiteral("no")}});
}
} // namespace

class TestHomeRequests : public QObject
{
    Q_OBJECT

    void signIn(const QString &vcode = QStringLiteral("v1"), int goal = 8000)
    {
        auto member = std::make_shared<UserInfo>();
        member->setUserId(42);
        member->setVcode(vcode);
        member->setGoal(goal);
        AppDelegate::instance().setUserInfo(member);
    }


private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_service.start());
        setTestConfig(m_service.baseUrl());
        SystemServices::setInstance(&m_system);
        HomeRequests::setExitHook([this](int status) { m_exits << status; });
    }

    void cleanupTestCase()
    {
        SystemServices::setInstance(nullptr);
        HomeRequests::setExitHook({});
    }

    void init()
    {
        m_env.resetData();
        m_service.clearRequests();
        m_system.clear();
        m_exits.clear();
        signIn();
    }

    void cleanup() { AppDelegate::instance().setUserInfo(nullptr); }

    void nothingGoesOutWithoutALoginToken_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::newRow("nobody signed in") << false;
        QTest::newRow("no vcode") << true;
    }
    void nothingGoesOutWithoutALoginToken()
    {
        QFETCH(bool, signedIn);
        if (signedIn)
            signIn(QString());
        else
            AppDelegate::instance().setUserInfo(nullptr);
        RecordingFeedback feedback;
        HomeRequests requests(&feedback, nullptr);
        RequestWatch watch;
        requests.loadUnReadMessageData();
        requests.loadTodayRankData();
        requests.getConfigInfoFromServer();
        QCOMPARE(watch.begun(), 0);
    }

    // A refused reply is asked again three times, then not until a success or a login.
    void refusalsAreRetriedThreeTimes_data()
    {
        QTest::addColumn<QString>("func");
        QTest::newRow("today_rank") << QStringLiteral("today_rank");
        QTest::newRow("message_count") << QStringLiteral("message_count");
    }
    void refusalsAreRetriedThreeTimes()
    {
        QFETCH(QString, func);
        m_service.setReply(func, refused());
        RecordingFeedback feedback;
        HomeRequests requests(&feedback, nullptr);
        const auto load = [&] {
            if (func == QLatin1String("today_rank"))
                requests.loadTodayRankData();
            else
                requests.loadUnReadMessageData();
        };
        load();
        QVERIFY(m_service.waitForRequests(func, 4));
        // The counter stands at 3: a timer's request is not retried.
        load();
        QVERIFY(m_service.waitForRequests(func, 5));
        requests.resetForLogin();
        load();
        QVERIFY(m_service.waitForRequests(func, 9));
        const QString field = m_service.requestsFor(func).first().field(QStringLiteral("params"));
        QVERIFY(field.isEmpty());
    }

    void transportFailureIsNotRetried()
    {
        m_service.setReply(QStringLiteral("today_rank"), TestService::Reply::drop());
        RecordingFeedback feedback;
        HomeRequests requests(&feedback, nullptr);
        requests.loadTodayRankData();
        QTRY_COMPARE(feedback.networkNotices, 1);
        QVERIFY(m_service.waitForRequests(QStringLiteral("today_rank"), 1));
    }

    void rankPanel()
    {
        const QJsonObject info{
            {QStringLiteral("group"), QJsonObject{{QStringLiteral("nums"), 30}, {QStringLiteral("rank"), 12}, {QStringLiteral("pace"), 0}}},
            {QStringLiteral("comp"), QJsonObject{{QStringLiteral("nums"), QStringLiteral("300")}, {QStringLiteral("rank"), 7}, {QStringLiteral("pace"), 300}}}};
        RecordingFeedback feedback;
        HomeRequests requests(&feedback, nullptr);
        requests.refreshTodayRankWithDic(*ReplyValue::parse(QJsonDocument(info).toJson()));
        // Without steps the group's rank shows "--", while its summary keeps the service's 12.
        QCOMPARE(feedback.ranks, (QStringList{"1 30 --", "2 300 7"}));
        QCOMPARE(requests.todayGroupModel().matchName, QStringLiteral("今日小组排名"));
        QCOMPARE(requests.todayGroupModel().matchRank, QStringLiteral("12"));
        QCOMPARE(requests.todayGroupModel().matchSteps, QStringLiteral("0"));
        QCOMPARE(requests.todayCompanyModel().matchName, QStringLiteral("今日机构排名"));
        QCOMPARE(requests.todayCompanyModel().matchNums, QStringLiteral("300"));
        // A reply of the wrong shape leaves empty texts, never a crash.
        requests.refreshTodayRankWithDic(*ReplyValue::parse("[1,2]"));
        QCOMPARE(feedback.ranks.mid(2), (QStringList{"1  --", "2  --"}));
    }

    void unreadCountsAndClockCheck_data()
    {
        QTest::addColumn<QJsonObject>("counts");
        QTest::addColumn<int>("serviceBehind");
        QTest::addColumn<int>("badge");
        QTest::addColumn<bool>("clockAlert");
        QTest::addColumn<int>("system"); // the system count kept for the message centre
        const QJsonObject some{{QStringLiteral("sys_count"), 2}, {QStringLiteral("praise_count"), QStringLiteral("0")}, {QStringLiteral("comm_count"), 1}};
        const QJsonObject none{{QStringLiteral("sys_count"), 0}, {QStringLiteral("praise_count"), 0}, {QStringLiteral("comm_count"), 0}};
        QTest::newRow("2 + 0 + 1, clock in time") << some << 0 << 3 << false << 2;
        QTest::newRow("all 0 hides the badge") << none << 0 << 0 << false << 0;
        QTest::newRow("service 1800 s behind: no alert") << none << 1800 << 0 << false << 0;
        QTest::newRow("service 1801 s behind: the alert") << none << 1801 << 0 << true << 0;
        QTest::newRow("service 1801 s ahead: the alert") << none << -1801 << 0 << true << 0;
        QTest::newRow("no counts, no time: the alert") << QJsonObject() << INT_MIN << 0 << true << 0;
        // A hostile service: a count out of range is none, never summed into an overflow.
        const QJsonObject huge{{QStringLiteral("sys_count"), QStringLiteral("2147483647")},
                               {QStringLiteral("praise_count"), 2147483647.0},
                               {QStringLiteral("comm_count"), 5}};
        QTest::newRow("counts out of range are none") << huge << 0 << 5 << false << 0;
        QTest::newRow("a service time before any clock: the alert")
            << QJsonObject{{QStringLiteral("time"), QStringLiteral("-9223372036854775808")}} << INT_MIN << 0 << true << 0;
    }
    void unreadCountsAndClockCheck()
    {
        QFETCH(QJsonObject, counts);
        QFETCH(int, serviceBehind);
        QFETCH(int, badge);
        QFETCH(bool, clockAlert);
        QFETCH(int, system);
        ScopedManualClock clock(QDateTime(QDate(2026, 12, 14), QTime(9, 0), QTimeZone("Asia/Shanghai")).addMSecs(700));
        QJsonObject info = counts;
        if (serviceBehind != INT_MIN)
            info.insert(QStringLiteral("time"), QString::number(clock->now().toSecsSinceEpoch() - serviceBehind));
        info.insert(QStringLiteral("score"), 77);
        m_service.setReply(QStringLiteral("message_count"), ok(info));
        RecordingFeedback feedback;
        RequestsPresenter presenter;
        HomeRequests requests(&feedback, &presenter);
        requests.loadUnReadMessageData();
        QTRY_COMPARE(feedback.unread, badge);
        QCOMPARE(presenter.alerts.size(), clockAlert ? 1 : 0);
        QCOMPARE(AppDelegate::instance().userInfo()->score(), 77);
        QCOMPARE(Settings::standard().intValue(QStringLiteral("unReadSystem")), system);
        if (clockAlert) {
            QCOMPARE(presenter.alerts.first().tag, HomeRequests::kClockAlertTag);
            QCOMPARE(presenter.alerts.first().cancelButtonTitle, QStringLiteral("确定"));
            presenter.answers.first()(0);
            QCOMPARE(m_exits, QList<int>{0});
        }
    }

    // Each figure of the home screen's sample replies replaced in turn by what a hostile
    // service may send: the badge, the member's points and the rank panel show a figure in
    // its range or the empty form, drawn whole at 320 and 414.
    void figuresInRange_data()
    {
        QTest::addColumn<QString>("func");
        QTest::addColumn<QString>("field"); // a key of "info", or "half.key"
        QTest::addColumn<QJsonValue>("value");
        const QString tenMegabytes(10 * 1024 * 1024, QLatin1Char('7'));
        const std::pair<const char *, QJsonValue> values[] = {
            {"negative", -5},           {"10^15", 1e15},       {"1e300", 1e300},
            {"a word", QStringLiteral("abc")}, {"leading digits", QStringLiteral("12abc")},
            {"a 10 MB text", tenMegabytes},    {"a list", QJsonArray{1}}, {"a bool", true},
        };
        const std::pair<const char *, QStringList> fields[] = {
            {"message_count", {"sys_count", "praise_count", "comm_count", "score"}},
            {"today_rank", {"group.nums", "group.rank", "group.pace", "comp.nums", "comp.rank", "comp.pace"}},
        };
        for (const auto &[func, keys] : fields)
            for (const QString &key : keys)
                for (const auto &[name, value] : values)
                    QTest::addRow("%s, %s, %s", func, qPrintable(key), name) << QString::fromLatin1(func) << key << value;
    }
    void figuresInRange()
    {
        QFETCH(QString, func);
        QFETCH(QString, field);
        QFETCH(QJsonValue, value);
        QJsonObject reply = DevFixture::reply(func + QStringLiteral(".json"));
        QJsonObject info = reply.value(QStringLiteral("info")).toObject();
        QVERIFY(!info.isEmpty());
        if (field.contains(QLatin1Char('.'))) {
            QJsonObject half = info.value(field.section(QLatin1Char('.'), 0, 0)).toObject();
            half.insert(field.section(QLatin1Char('.'), 1), value);
            info.insert(field.section(QLatin1Char('.'), 0, 0), half);
        } else {
            info.insert(field, value);
        }
        reply.insert(QStringLiteral("info"), info);
        m_service.setReply(func, TestService::Reply::json(reply));
        RecordingFeedback feedback;
        RequestsPresenter presenter;
        HomeRequests requests(&feedback, &presenter);
        const QRegularExpression count(QStringLiteral("^\\d{1,9}$"));
        if (func == QLatin1String("message_count")) {
            requests.loadUnReadMessageData();
            QTRY_VERIFY(feedback.unread >= 0);
            QVERIFY2(feedback.unread <= 3 * 99999, qPrintable(QString::number(feedback.unread)));
            const int score = AppDelegate::instance().userInfo()->score();
            QVERIFY2(score >= 0 && score <= 999999999, qPrintable(QString::number(score)));
            for (const char *key : {"unReadSystem", "unReadPraise", "unReadComment"}) {
                const QString kept = Settings::standard().stringValue(QLatin1String(key));
                QVERIFY2(count.match(kept).hasMatch(), qPrintable(kept.left(40)));
            }
            return;
        }
        requests.loadTodayRankData();
        QTRY_COMPARE(feedback.ranks.size(), 2);
        TodayRankPanel panel;
        for (const bool wide : {false, true}) {
            panel.layoutFor(wide ? 414 : 320, wide);
            for (const QString &line : std::as_const(feedback.ranks)) {
                const QStringList parts = line.split(QLatin1Char(' '));
                QCOMPARE(parts.size(), 3);
                panel.setHalfTexts(parts.at(0) == QLatin1String("2") ? TodayRankPanel::kCompanyTag : TodayRankPanel::kGroupTag,
                                   parts.at(1), parts.at(2));
                QVERIFY2(parts.at(1).isEmpty() || count.match(parts.at(1)).hasMatch(), qPrintable(parts.at(1).left(40)));
                QVERIFY2(parts.at(2) == QLatin1String("--") || count.match(parts.at(2)).hasMatch(), qPrintable(parts.at(2).left(40)));
            }
            for (const int tag : {TodayRankPanel::kGroupTag, TodayRankPanel::kCompanyTag}) {
                for (const QLabel *figure : {static_cast<const QLabel *>(panel.half(tag).nums),
                                             static_cast<const QLabel *>(panel.half(tag).rank)}) {
                    const int drawn = QFontMetrics(figure->font()).horizontalAdvance(figure->text());
                    QVERIFY2(drawn <= figure->width(), qPrintable(QStringLiteral("%1 at %2 of %3").arg(figure->text()).arg(drawn).arg(figure->width())));
                }
            }
        }
        for (const TodayRankSummaryModel &model : {requests.todayGroupModel(), requests.todayCompanyModel()})
            for (const QString &figure : {model.matchNums, model.matchRank, model.matchSteps})
                QVERIFY2(figure.isEmpty() || count.match(figure).hasMatch(), qPrintable(figure.left(40)));
    }

    // The largest place and count are drawn whole in the panel, at 320 and 414.
    void largestPlaceDrawnWhole()
    {
        TodayRankPanel panel;
        for (const bool wide : {false, true}) {
            panel.layoutFor(wide ? 414 : 320, wide);
            panel.setHalfTexts(TodayRankPanel::kGroupTag, QStringLiteral("10000000"), QStringLiteral("10000000"));
            for (const QLabel *figure : {static_cast<const QLabel *>(panel.half(TodayRankPanel::kGroupTag).nums),
                                         static_cast<const QLabel *>(panel.half(TodayRankPanel::kGroupTag).rank)})
                QVERIFY2(QFontMetrics(figure->font()).horizontalAdvance(figure->text()) <= figure->width(),
                         qPrintable(figure->objectName()));
        }
    }

    void consentPrompt_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("exits");
        QTest::newRow("退出 ends the app") << 0 << true;
        QTest::newRow("接受 is remembered") << 1 << false;
    }
    void consentPrompt()
    {
        QFETCH(int, button);
        QFETCH(bool, exits);
        RecordingFeedback feedback;
        RequestsPresenter presenter;
        HomeRequests requests(&feedback, &presenter);
        requests.showUserPrivacyAlert();
        QCOMPARE(presenter.alerts.size(), 1);
        const HomeAlertPresenter::Alert alert = presenter.alerts.first();
        QCOMPARE(alert.tag, HomeRequests::kConsentAlertTag);
        QCOMPARE(alert.title, QStringLiteral("提示"));
        QCOMPARE(alert.message, QStringLiteral("本软件将收集您的运动数据用于竞赛排名"));
        QCOMPARE(alert.cancelButtonTitle, QStringLiteral("退出"));
        QCOMPARE(alert.otherButtonTitles, QStringList{QStringLiteral("接受")});
        presenter.answers.first()(button);
        QCOMPARE(m_exits.size(), exits ? 1 : 0);
        requests.showUserPrivacyAlert();
        QCOMPARE(presenter.alerts.size(), exits ? 2 : 1);
    }

    void dailyGoal_data()
    {
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<int>("goal");
        QTest::newRow("a goal") << QJsonObject{{QStringLiteral("info"), QJsonObject{{QStringLiteral("goal"), 10000}}}} << 10000;
        QTest::newRow("a goal as text, refused status not consulted")
            << QJsonObject{{QStringLiteral("code"), 0}, {QStringLiteral("info"), QJsonObject{{QStringLiteral("goal"), QStringLiteral("7000")}}}} << 7000;
        QTest::newRow("-1 gives 6000") << QJsonObject{{QStringLiteral("info"), QJsonObject{{QStringLiteral("goal"), -1}}}} << 6000;
        QTest::newRow("no goal keeps the goal") << QJsonObject{{QStringLiteral("info"), QJsonObject()}} << 8000;
        QTest::newRow("a goal that is no number keeps the goal")
            << QJsonObject{{QStringLiteral("info"), QJsonObject{{QStringLiteral("goal"), QStringLiteral("abc")}}}} << 8000;
    }
    void dailyGoal()
    {
        QFETCH(QJsonObject, reply);
        QFETCH(int, goal);
        ScopedManualClock clock;
        m_service.setReply(QStringLiteral("default_config"), TestService::Reply::json(reply));
        RecordingFeedback feedback;
        HomeRequests requests(&feedback, nullptr);
        requests.getConfigInfoFromServer();
        // Marked at sending, before any reply.
        QCOMPARE(Settings::standard().stringValue(QStringLiteral("getConfigInfoFromServerDate")), QStringLiteral("20261214"));
        QVERIFY(m_service.waitForRequests(QStringLiteral("default_config"), 1));
        QCOMPARE(AppDelegate::instance().userInfo()->goal(), goal);
        QCOMPARE(feedback.refreshes, goal == 8000 ? 0 : 1);
    }

    void dailyGoalOnceADay()
    {
        ScopedManualClock clock(QDateTime(QDate(2026, 12, 14), QTime(23, 59)));
        m_service.setReply(QStringLiteral("default_config"), TestService::Reply::drop());
        RecordingFeedback feedback;
        HomeRequests requests(&feedback, nullptr);
        requests.getConfigInfoFromServer();
        QTRY_COMPARE(feedback.networkNotices, 1);
        requests.getConfigInfoFromServer();
        QVERIFY(m_service.waitForRequests(QStringLiteral("default_config"), 1));
        clock->advance(60s);
        requests.getConfigInfoFromServer();
        QVERIFY(m_service.waitForRequests(QStringLiteral("default_config"), 2));
    }

    void versionComparison_data()
    {
        QTest::addColumn<QString>("app");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("force");
        QTest::addColumn<QString>("shown");
        QTest::newRow("2.0.3 against 2.1.0: the offer") << "2.0.3" << "2.1.0" << "" << "发现新版本2.1.0|取消|升级";
        QTest::newRow("2.0.3 against 2.1: nothing (21 < 203)") << "2.0.3" << "2.1" << "" << "";
        QTest::newRow("1.10 against 1.9.1: the offer (110 < 191)") << "1.10" << "1.9.1" << "" << "发现新版本1.9.1|取消|升级";
        QTest::newRow("forced at 2.0.3") << "2.0.3" << "2.1.0" << "2.0.3" << "快更新|强制升级|";
        QTest::newRow("forced below 2.0.3 only: the offer") << "2.0.3" << "2.1.0" << "2.0.2" << "发现新版本2.1.0|取消|升级";
        QTest::newRow("missing version: nothing") << "2.0.3" << "" << "9.9.9" << "";
    }
    void versionComparison()
    {
        QFETCH(QString, app);
        QFETCH(QString, version);
        QFETCH(QString, force);
        QFETCH(QString, shown);
        RecordingFeedback feedback;
        RequestsPresenter presenter;
        HomeRequests requests(&feedback, &presenter);
        requests.setAppVersion(app);
        requests.compareVersion(version, force, QStringLiteral("快更新"));
        QString seen;
        if (!presenter.alerts.isEmpty()) {
            const auto &alert = presenter.alerts.first();
            QCOMPARE(alert.kind, HomeAlertPresenter::Kind::Box);
            seen = alert.message + '|' + alert.cancelButtonTitle + '|' + alert.otherButtonTitles.join(',');
        }
        QCOMPARE(seen, shown);
    }

    void versionCheckOpensOnlyWebAddresses_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("opened");
        QTest::newRow("https") << QStringLiteral("https://example.com/app") << true;
        QTest::newRow("relative") << QStringLiteral("download/app") << false;
        QTest::newRow("another scheme") << QStringLiteral("itms-services://example.com") << false;
        QTest::newRow("missing") << QString() << false;
    }
    void versionCheckOpensOnlyWebAddresses()
    {
        QFETCH(QString, url);
        QFETCH(bool, opened);
        ScopedManualClock clock;
        QJsonObject info{{QStringLiteral("version"), QStringLiteral("9.0.0")}, {QStringLiteral("force_update"), QString()}};
        if (!url.isNull())
            info.insert(QStringLiteral("url"), url);
        m_service.setReply(QStringLiteral("check"), ok(info));
        RecordingFeedback feedback;
        RequestsPresenter presenter;
        HomeRequests requests(&feedback, &presenter);
        requests.setAppVersion(QStringLiteral("1.0.0"));
        requests.checkVersion();
        QTRY_COMPARE(presenter.alerts.size(), 1);
        presenter.answers.first()(1);
        QCOMPARE(m_system.opened().size(), opened ? 1 : 0);
        // After the update button no check goes out for 86400 s.
        QCOMPARE(Settings::standard().dateValue(QStringLiteral("updateTime")), clock->now());
        clock->advance(86399s);
        requests.checkVersion();
        QVERIFY(m_service.waitForRequests(QStringLiteral("check"), 1));
        clock->advance(1s);
        requests.checkVersion();
        QVERIFY(m_service.waitForRequests(QStringLiteral("check"), 2));
    }

private:
    TestEnv m_env;
    TestService m_service;
    RecordingSystemServices m_system;
    QList<int> m_exits;
};

KORVANE_TEST_MAIN(TestHomeRequests)
#include "tst_homerequests.moc"
