/*
 * Opens ranking screens in a navigation stack against a scripted test service and checks both
 * ends: which request goes out, and what the widgets show once the answer is in. init scripts a
 * default answer and gives the member a vcode made from the running test's name, by which sent()
 * picks out that test's own requests. A typical test builds a screen, gives it a competition,
 * calls show(), waits for the rows and then picks a scope, taps or clicks. A few tests exercise
 * the header view alone. The clock is manual, so timed steps wait until a test advances it.
 */
#include "competitionsfixture.h"

#include "community/personal/personalnoveltyviewcontroller.h"
#include "competitions/models/rankinfo.h"
#include "competitions/ranking/rankheaderview.h"
#include "competitions/ranking/rankingscreen.h"
#include "competitions/ranking/rankingscreens.h"
#include "competitions/ranking/ranklistviewcontroller.h"
#include "competitions/ranking/scopemenu.h"
#include "competitions/rows/rankentrycell.h"
#include "platform/kits/analyticskit.h"
#include "support/begunrequests.h"
#include "support/manualclock.h"
#include "platform/ui/navigationcontroller.h"
#include "platform/ui/toast.h"
#include "platform/ui/window.h"
#include "shell/app/appdelegate.h"
#include "shell/models/userinfo.h"
#include "shell/ui/loadingview.h"
#include "support/fingertap.h"
#include "support/grab.h"
#include "support/phonescreen.h"
#include "support/stackedmarks.h"
#include "support/testconfig.h"
#include "support/testenv.h"
#include "support/testmain.h"
#include "support/testservice.h"
#include "support/workprobe.h"

#include <QImage>
#include <QJsonArray>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The figures are sent as texts, not numbers. Tests vary the rank to tell replies apart: a header
// reading "9" or "2" shows which answer was applied.
QJsonObject me(const QString &rank = u"3"_s)
{
    return {{"rank", rank}, {"value", "85.67"}, {"name", "本人"}, {"icon", "a/1.png"}};
}

// IDs rise from 100 and values fall from 9000, so list(3) holds members 100, 101 and 102 with
// 9000, 8999 and 8998. photoTapsByScope relies on the second row being member 101.
QJsonArray list(int count)
{
    QJsonArray entries;
    for (int i = 0; i < count; ++i)
        entries.append(QJsonObject{{"user_id", 100 + i}, {"name", u"队员%1"_s.arg(i)}, {"value", 9000 - i}});
    return entries;
}

} // namespace

/// The my-rank header, the six ranking screens, their scope menus and the national hub.
class TestRankingScreens : public QObject
{
    Q_OBJECT

    static QString token()
    {
        // Joins the function and the data tag, as in "menuSizes/2", so each data row gets its own
        // token. init stores it as the member's vcode, and the requests carry it back.
        return QString::fromLatin1(QTest::currentTestFunction()) + u'/' + QString::fromLatin1(QTest::currentDataTag());
    }

    // Requests the service received with this row's token, in the order it lists them. A late
    // request from an earlier row carries another token and is left out, so the counts the tests
    // compare stay exact.
    QList<TestService::Request> sent() const
    {
        QList<TestService::Request> ours;
        for (const TestService::Request &r : m_service.requests())
            if (r.field(u"vcode"_s) == token())
                ours << r;
        return ours;
    }

    // The defaults describe a competition of type 2 with a map button, lasting 604800 seconds or
    // seven days. Tests override only the argument they are about. The result is shared and const,
    // so a test that needs a change copies it first.
    static MatchInfoPtr competition(int matchType = 2, int organize = 0, int scope = 1, int newMap = 1)
    {
        MatchInfo m;
        m.setMatchID(77);
        m.setMatchName(u"春季健步走"_s);
        m.setMatchType(matchType);
        m.setOrganize(organize);
        m.setScope(scope);
        m.setNewMap(newMap);
        m.setStartTime(1765674000);
        m.setEndTime(1766278800);
        return std::make_shared<const MatchInfo>(m);
    }

    /// Shows @p screen in a stack and waits for its request.
    void show(ViewController *screen, int requests = 1, QSize size = QSize(375, 667))
    {
        // The screen size is set before the screen becomes the root, so its first layout already
        // has the right width. m_nav is kept for the tests that look at the top of the stack
        // afterwards.
        m_window->setScreenSize(size);
        m_nav = new NavigationController(screen);
        m_window->setRootViewController(m_nav);
        m_window->makeKeyAndVisible();
        // Zero means that no request is expected at this point, so there is nothing to wait for
        // and the caller makes its own check. Otherwise the count must be reached exactly.
        if (requests)
            QTRY_COMPARE(sent().size(), requests);
    }

    // Turns the class name from a data row into a new screen. A name that matches none of the
    // tests gives a TeamMileageViewController, so a misspelt data row opens that screen.
    static RankingScreen *make(const QString &name)
    {
        if (name == u"RankViewController")
            return new RankViewController;
        if (name == u"NewRankViewController")
            return new NewRankViewController;
        if (name == u"PersonGoalViewController")
            return new PersonGoalViewController;
        if (name == u"PersonMileageViewController")
            return new PersonMileageViewController;
        if (name == u"TeamGoalViewController")
            return new TeamGoalViewController;
        return new TeamMileageViewController;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The base address is read only after the start has succeeded.
        QVERIFY(m_service.start());
        setTestConfig(m_service.baseUrl());
    }

    void init()
    {
        m_env.resetData();
        m_clock = std::make_unique<ScopedManualClock>();
        // Earlier rows' requests, analytics calls and scripted default are replaced here. Tests
        // read the last analytics call or search the whole list, so leftovers could pass for their
        // own.
        m_service.clearRequests();
        // Answers any request a test has not scripted by name: rank "3" and three rows. Tests that
        // wait for three rows depend on this.
        m_service.setUnscriptedReply(data(QJsonObject{{"me", me()}, {"list", list(3)}}));
        AnalyticsKit::instance().clear();
        auto member = std::make_shared<UserInfo>();
        member->setUserId(kMember);
        // The token has to be set before a screen is built; without it sent() would find nothing
        // and show() would time out.
        member->setVcode(token());
        member->setGroupName(u"研发组"_s);
        AppDelegate::instance().setUserInfo(member);
        m_window = std::make_unique<Window>();
    }

    void cleanup()
    {
        // The window is destroyed while the member and the clock are still in place, and the
        // deferred deletions left over are carried out before the next row begins.
        m_window.reset();
        AppDelegate::instance().setUserInfo(nullptr);
        m_clock.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void headerFigures_data()
    {
        QTest::addColumn<qint64>("pace"); // -1: none
        QTest::addColumn<QString>("mileage");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("stepsLine");
        // Below 100,000 the steps are shown in full with 步 as the unit.
        QTest::newRow("12345") << qint64(12345) << u"12345"_s << u"步"_s << u"12345"_s;
        QTest::newRow("99999") << qint64(99999) << u"99999"_s << u"步"_s << u"99999"_s;
        // From 100,000 on, the figure is counted in 万 with two decimals. The large figure and its
        // unit are separate texts, whereas the steps line joins them.
        QTest::newRow("100000") << qint64(100000) << u"10.00"_s << u"万"_s << u"10.00万"_s;
        QTest::newRow("123456") << qint64(123456) << u"12.35"_s << u"万"_s << u"12.35万"_s;
        // 999.9999 rounds up to 1000.00 and keeps its two decimals, as the count is still below
        // 10,000,000.
        QTest::newRow("9999999") << qint64(9999999) << u"1000.00"_s << u"万"_s << u"1000.00万"_s;
        // From 10,000,000 on, the decimals are dropped.
        QTest::newRow("10000000") << qint64(10000000) << u"1000"_s << u"万"_s << u"1000万"_s;
        // 12345678 / 10000 is 1234.5678, which is cut to 1234, not rounded to 1235.
        QTest::newRow("12345678") << qint64(12345678) << u"1234"_s << u"万"_s << u"1234万"_s;
        // Past 32 bits of ten-thousands, the figure is still whole: 64-bit arithmetic.
        QTest::newRow("the largest") << RankFigures::kMaxSteps << u"10000000"_s << u"万"_s << u"10000000万"_s;
        // With no count at all, the figure is the placeholder and neither a unit nor a steps line
        // is given.
        QTest::newRow("absent") << qint64(-1) << u"--"_s << QString() << QString();
    }

    void headerFigures()
    {
        QFETCH(qint64, pace);
        QFETCH(QString, mileage);
        QFETCH(QString, unit);
        QFETCH(QString, stepsLine);
        // A data column cannot leave a number out, so -1 stands for "none" and becomes an empty
        // optional here.
        const std::optional<qint64> steps = pace < 0 ? std::nullopt : std::optional<qint64>(pace);
        const auto [figure, shownUnit] = RankHeaderView::mileageFigure(steps);
        QCOMPARE(figure, mileage);
        QCOMPARE(shownUnit, unit);
        QCOMPARE(RankHeaderView::stepsLine(steps), stepsLine);
    }

    void headerRates()
    {
        // One decimal, rounded: 85.67 becomes 85.7.
        QCOMPARE(RankHeaderView::rateFigure(85.67), u"85.7"_s);
        // Read in single precision: 7.45 is 7.4499998.
        QCOMPARE(RankHeaderView::rateFigure(7.45), u"7.4"_s);
        QCOMPARE(RankHeaderView::rateFigure(std::nullopt), u"--"_s);
    }

    void headerLayouts_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("oldMatch");
        QTest::addColumn<int>("nameTop");
        QTest::addColumn<bool>("groupLine");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("numTop");
        QTest::addColumn<bool>("stepsLine");
        QTest::addColumn<bool>("ruleButton");
        QTest::addColumn<QString>("figure");
        // An old match is the one case here without the rule button. Where the group line shows,
        // the name moves up to make room: 13 instead of 22 for this type.
        QTest::newRow("0, person, old match") << 0 << 1 << true << 13 << true << u"达标率"_s << 9 << true << false << u"85.7"_s;
        // The same type with a group entry loses the group line, and the name drops to 22. The
        // number stays at 9 because the steps line still sits in this layout.
        QTest::newRow("0, group") << 0 << 2 << false << 22 << false << u"达标率"_s << 9 << true << true << u"85.7"_s;
        QTest::newRow("1") << 1 << 3 << false << 22 << false << u"达标率"_s << 19 << false << true << u"85.7"_s;
        // Types 2 and 4 show the total steps, 123456 as 12.35, and the others the rate, 85.67 as
        // 85.7. Without a steps line the number sits at 19.
        QTest::newRow("2") << 2 << 1 << false << 11 << true << u"总步数"_s << 19 << false << true << u"12.35"_s;
        // The group line stays although the entry is a group: for this type, unlike type 0, kind 2
        // does not hide it.
        QTest::newRow("3 with a group entry") << 3 << 2 << false << 11 << true << u"达标率"_s << 19 << false << true << u"85.7"_s;
        QTest::newRow("4") << 4 << 3 << false << 22 << false << u"总步数"_s << 19 << false << true << u"12.35"_s;
        QTest::newRow("5") << 5 << 2 << false << 22 << false << u"达标率"_s << 19 << false << true << u"85.7"_s;
    }

    void headerLayouts()
    {
        QFETCH(int, type);
        QFETCH(int, kind);
        QFETCH(bool, oldMatch);
        QFETCH(int, nameTop);
        QFETCH(bool, groupLine);
        QFETCH(QString, caption);
        QFETCH(int, numTop);
        QFETCH(bool, stepsLine);
        QFETCH(bool, ruleButton);
        QFETCH(QString, figure);
        RankHeaderView header;
        header.setMatchType(type);
        header.setOldMatch(oldMatch);
        // The rule button stays hidden until the first update, whatever the type.
        QVERIFY(child(&header, "ruleBtn")->isHidden());
        // Both a rate and a step count are set, so the layout alone decides which one is shown.
        // The rank is left unset on purpose, for the "--" checked below.
        MeInfoModel model;
        model.setRankType(kind);
        model.setRate(85.67);
        model.setPace(123456);
        model.setName(u"本人"_s);
        header.updateHeaderViewUIWithModel(model);
        QCOMPARE(child(&header, "nameLabel")->y(), nameTop);
        QCOMPARE(header.nameTop(), nameTop);
        QCOMPARE(!child(&header, "departmentLabel")->isHidden(), groupLine);
        // The group name does not come from the model but from the member set in init. It is
        // filled in even where the line is hidden.
        QCOMPARE(text(&header, "departmentLabel"), u"研发组"_s);
        QCOMPARE(text(&header, "typeLabel"), caption);
        QCOMPARE(child(&header, "numLabel")->y(), numTop);
        QCOMPARE(!child(&header, "stepsLabel")->isHidden(), stepsLine);
        QCOMPARE(!child(&header, "ruleBtn")->isHidden(), ruleButton);
        QCOMPARE(text(&header, "numLabel"), figure);
        QCOMPARE(text(&header, "rankLabel"), u"--"_s);
        // Types 2 to 5 mark the top view with a clear background, types 0 and 1 do not.
        QCOMPARE(child(&header, "topView")->property("clearBackground").toBool(), type >= 2);
        // At 320 the caption ends clear of the rule button beside it.
        header.resize(320 - 16, RankHeaderView::kHeight);
        header.show(); // a hidden view is laid out for its new size when it shows
        const QRect captionBox = child(&header, "typeLabel")->geometry();
        const QRect rule = child(&header, "ruleBtn")->geometry();
        QCOMPARE(captionBox.y(), rule.y());
        // QRect::right() is the last column inside the box, hence the + 1. A caption 40 wide at x
        // 200 has right() 239 and ends at 240, so the button may start at 244 at the earliest. The
        // message prints the actual gap.
        QVERIFY2(captionBox.right() + 1 + 4 <= rule.x(), qPrintable(QString::number(rule.x() - captionBox.right() - 1)));
        QVERIFY(rule.right() < header.width());
        // A later update without figures shows "--" and keeps the unit.
        const QString unit = text(&header, "unitLabel");
        header.updateHeaderViewUIWithModel(MeInfoModel());
        QCOMPARE(text(&header, "numLabel"), u"--"_s);
        QCOMPARE(text(&header, "unitLabel"), unit);
    }

    void requests_data()
    {
        QTest::addColumn<QString>("screen");
        // The variant becomes setter calls in the test: 1 to 4 mark the screen as opened from the
        // national competition, 1 to 3 also set the person goal flags, and 5 sets organize.
        QTest::addColumn<int>("variant"); // 0 plain, 1 industryP, 2 teamP, 3 both, 4 national team, 5 organize 1
        QTest::addColumn<QString>("func");
        // A null text means that the field must not be sent at all, which is different from
        // sending "0".
        QTest::addColumn<QString>("way");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("headerType");
        QTest::addColumn<int>("popupCode");
        QTest::addColumn<int>("rowType");
        QTest::newRow("standard") << u"RankViewController"_s << 0 << u"match_rank0"_s << QString() << u"春季健步走"_s << 0 << 0 << 1;
        QTest::newRow("person goal") << u"PersonGoalViewController"_s << 0 << u"match_rank_new2"_s << u"0"_s << u"春季健步走"_s << 3 << 2 << 1;
        QTest::newRow("person goal, organisation") << u"PersonGoalViewController"_s << 1 << u"match_rank0"_s << QString() << u"本机构个人排名"_s << 3 << 1 << 1;
        QTest::newRow("person goal, group") << u"PersonGoalViewController"_s << 2 << u"match_rank6"_s << QString() << u"本组内个人排名"_s << 3 << 1 << 1;
        // With both flags set the group wins: the function and the title are those of the group
        // row above.
        QTest::newRow("person goal, both flags") << u"PersonGoalViewController"_s << 3 << u"match_rank6"_s << QString() << u"本组内个人排名"_s << 3 << 1 << 1;
        QTest::newRow("person mileage") << u"PersonMileageViewController"_s << 0 << u"match_rank_new2"_s << u"1"_s << u"春季健步走"_s << 2 << 3 << 1;
        QTest::newRow("team goal") << u"TeamGoalViewController"_s << 0 << u"match_rank_new3"_s << u"0"_s << u"春季健步走"_s << 5 << 4 << 3;
        // Groups competing changes neither the request nor the title, only the row type, from 3 to
        // 2.
        QTest::newRow("team goal, groups compete") << u"TeamGoalViewController"_s << 5 << u"match_rank_new3"_s << u"0"_s << u"春季健步走"_s << 5 << 4 << 2;
        // Opened from the national competition, the same screen asks another function, sends no
        // way and takes its own title in place of the competition's name.
        QTest::newRow("team goal, national") << u"TeamGoalViewController"_s << 4 << u"match_rank1"_s << QString() << u"本机构小组排名"_s << 5 << 1 << 3;
        QTest::newRow("team mileage") << u"TeamMileageViewController"_s << 0 << u"match_rank_new3"_s << u"1"_s << u"春季健步走"_s << 4 << 5 << 3;
    }

    void requests()
    {
        QFETCH(QString, screen);
        QFETCH(int, variant);
        QFETCH(QString, func);
        QFETCH(QString, way);
        QFETCH(QString, title);
        QFETCH(int, headerType);
        QFETCH(int, popupCode);
        QFETCH(int, rowType);
        RankingScreen *s = make(screen);
        s->setMatch(competition(2, variant == 5 ? 1 : 0));
        s->setFromCountryMatch(variant >= 1 && variant <= 4);
        // Only the person goal screen has these two flags; the cast gives null for the others, and
        // their variants do not need them.
        if (auto *person = qobject_cast<PersonGoalViewController *>(s)) {
            person->setIndustryP(variant == 1 || variant == 3);
            person->setTeamP(variant == 2 || variant == 3);
        }
        show(s);
        // Exactly one request has come in when show() returns, so the first is the screen's
        // opening request.
        const TestService::Request r = sent().first();
        QCOMPARE(r.func(), func);
        QCOMPARE(r.field(u"mid"_s), u"77"_s);
        QCOMPARE(r.field(u"user_id"_s), u"42"_s);
        // Presence and value are checked separately, so that a field sent without content cannot
        // pass for one that was left out.
        QCOMPARE(r.hasField(u"way"_s), !way.isNull());
        QCOMPARE(r.field(u"way"_s), way);
        QVERIFY(!r.hasField(u"params"_s));
        QCOMPARE(text(s, "titleLabel"), title);
        QCOMPARE(s->customHeaderView()->matchType(), headerType);
        QCOMPARE(s->descriptor().popupCode, popupCode);
        // The request reaching the service does not mean that the rows are in, so they are waited
        // for before the first cell is fetched.
        QTRY_COMPARE(s->rankArray().size(), 3);
        auto *row = static_cast<RankEntryCell *>(s->tableView()->cellForRow({0, 0}));
        // The expected identifier is built from the class name: "PersonGoalViewController" becomes
        // "PersonGoalTableViewCell". The standard screen is the exception, so "RankTableViewCell"
        // is replaced once more and gives "RankCell".
        QCOMPARE(row->reuseIdentifier(), QString(screen).replace(u"ViewController"_s, u"TableViewCell"_s)
                                             .replace(u"RankTableViewCell"_s, u"RankCell"_s));
        QCOMPARE(row->type(), rowType);
        QCOMPARE(s->tableView()->rectForRow({0, 0}).height(), 62);
    }

    void nationalPersonGoalWithoutAScopeSendsNothing()
    {
        auto *s = new PersonGoalViewController;
        s->setMatch(competition());
        s->setFromCountryMatch(true);
        // The watch is created before the screen is shown, so it covers a request sent on opening.
        // Neither person goal flag is set, which leaves a national screen without a scope to ask
        // for: it must show the empty notice instead.
        RequestWatch watch;
        show(s, 0);
        QCOMPARE(watch.begun(), 0);
        QVERIFY(child(s, "remindImageView")->isVisible());
    }

    void nationalOrganisationRequest_data()
    {
        QTest::addColumn<QString>("typeID");
        QTest::addColumn<int>("scope");
        QTest::addColumn<QString>("sentScope");
        QTest::addColumn<QString>("button");
        // The competition's scope goes out as text and also picks the caption of the scope button:
        // 3 is sent as "3" and shown as 大型组.
        QTest::newRow("country, large") << u"5"_s << 3 << u"3"_s << u"大型组"_s;
        QTest::newRow("no type, no class") << QString() << 7 << QString(u""_s) << QString(u""_s);
    }

    void nationalOrganisationRequest()
    {
        QFETCH(QString, typeID);
        QFETCH(int, scope);
        QFETCH(QString, sentScope);
        QFETCH(QString, button);
        auto *s = new NewRankViewController;
        s->setMatch(competition(2, 0, scope));
        s->setTypeID(typeID);
        // The title is handed in from outside, as the hub does with its button's text, and is not
        // taken from the competition.
        s->setTitle(u"全国机构排名"_s);
        show(s);
        const TestService::Request r = sent().first();
        QCOMPARE(r.func(), u"match_rank_new1"_s);
        // Both fields are part of the request even for a screen that was given no type.
        QVERIFY(r.hasField(u"scope"_s) && r.hasField(u"type"_s));
        QCOMPARE(r.field(u"scope"_s), sentScope);
        QCOMPARE(r.field(u"type"_s), typeID.isNull() ? u""_s : typeID);
        QVERIFY(!r.hasField(u"way"_s));
        QCOMPARE(text(s, "titleLabel"), u"全国机构排名"_s);
        QCOMPARE(child<QPushButton>(s, "typeButton")->text(), button);
    }

    void replies_data()
    {
        QTest::addColumn<int>("kind");
        // Kinds 0 to 2 bring no object in "info" and must leave the screen as it is. Kinds 3 and 4
        // bring one, so the rows are replaced.
        QTest::newRow("refused") << 0;
        QTest::newRow("transport failure") << 1;
        QTest::newRow("info not an object") << 2;
        QTest::newRow("empty list after a full one") << 3;
        QTest::newRow("me not an object, list not a list") << 4;
    }

    void replies()
    {
        QFETCH(int, kind);
        auto *s = new RankViewController;
        s->setMatch(competition());
        show(s);
        // The screen is filled first, so the second reply has rows and a rank that it can either
        // keep or replace.
        QTRY_COMPARE(s->rankArray().size(), 3);
        QVERIFY(!child(s, "remindImageView")->isVisible());
        QVERIFY(s->tableView()->bounces());
        const TestService::Reply next = kind == 0   ? TestService::Reply::json({{"code", 0}, {"msg", "no"}})
                                        : kind == 1 ? TestService::Reply::httpError(502)
                                        : kind == 2 ? data(QJsonArray{1})
                                        : kind == 3 ? data(QJsonObject{{"me", me(u"7"_s)}, {"list", QJsonArray{}}})
                                                    : data(QJsonObject{{"me", 5}, {"list", "x"}});
        // Set only after the first answer has been shown, so it meets the second request.
        m_service.setUnscriptedReply(next);
        // A new scope asks again.
        QMetaObject::invokeMethod(s->scopeMenu(), "chosen", Q_ARG(int, 1));
        QTRY_COMPARE(sent().size(), 2);
        QCOMPARE(sent().last().func(), u"match_rank1"_s);
        // Among these cases only the transport failure has its toast checked. The toast may not
        // exist yet while this polls, so a missing one reads as an empty text.
        if (kind == 1)
            QTRY_COMPARE(Toast::current(m_window.get()) ? Toast::current(m_window.get())->text() : QString(),
                         u"网络连接失败，请检查网络稍后重试"_s);
        const bool replaced = kind >= 3;
        if (replaced) {
            // Every reply with an object replaces the rows.
            QTRY_VERIFY(s->rankArray().isEmpty());
            QVERIFY(child(s, "remindImageView")->isVisible());
            // With no rows the table also stops bouncing, while the notice takes their place.
            QVERIFY(!s->tableView()->bounces());
            // A reply with a usable "me" still updates the header although its list is empty. When
            // "me" is not an object, the rank falls back to "--".
            QCOMPARE(text(s->customHeaderView(), "rankLabel"), kind == 3 ? u"7"_s : u"--"_s);
        } else {
            // Nothing visible changes in these cases, so there is no state to poll for. The test
            // waits until the answers have been dealt with and then checks that the three rows and
            // the rank still stand.
            QVERIFY(m_service.waitForAnswersAndTheirWork());
            QCOMPARE(s->rankArray().size(), 3);
            QCOMPARE(text(s->customHeaderView(), "rankLabel"), u"3"_s);
        }
    }

    void rowsAreBuiltOffTheUiThread_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::newRow("a competition's scopes") << u"RankViewController"_s;
        QTest::newRow("the national hub's organisations") << u"NewRankViewController"_s;
        QTest::newRow("the national hub's groups") << u"TeamGoalViewController"_s;
    }

    // A ranking's rows are built off the UI thread, under the loading view.
    void rowsAreBuiltOffTheUiThread()
    {
        QFETCH(QString, screen);
        WorkProbe probe;
        // The hold is placed before the screen opens, so the building of the rows stops at this
        // label until release() is called. That keeps the state in between open long enough to be
        // examined.
        probe.hold(RankingScreen::kRowsLabel);
        m_service.setUnscriptedReply(data(QJsonObject{{"me", me(u"9"_s)}, {"list", list(3000)}}));
        RankingScreen *s = make(screen);
        s->setMatch(competition());
        // The two national cases need the flag and the organisations' screen also a type ID, so
        // that each follows its own route to the rows.
        s->setFromCountryMatch(screen != u"RankViewController");
        if (auto *national = qobject_cast<NewRankViewController *>(s))
            national->setTypeID(u"5"_s);
        show(s);
        // One piece of work has reached the hold. The limit is 20 seconds, as the reply carries
        // 3000 rows.
        QTRY_COMPARE_WITH_TIMEOUT(probe.waiting(), 1, 20000);
        // Events run once more while the work is held, so rows that reached the screen too early
        // would be noticed in the next check.
        QCoreApplication::processEvents();
        QVERIFY(s->rankArray().isEmpty());
        QCOMPARE(m_window->findChildren<LoadingView *>().size(), 1);
        probe.release();
        QTRY_COMPARE_WITH_TIMEOUT(s->rankArray().size(), 3000, 20000);
        QVERIFY(m_window->findChildren<LoadingView *>().isEmpty());
        QCOMPARE(text(s->customHeaderView(), "rankLabel"), u"9"_s);
        // The rows are built exactly once, on another thread, and not once on the main one.
        QCOMPARE(probe.offMain(RankingScreen::kRowsBuiltLabel), 1);
        QCOMPARE(probe.onMain(RankingScreen::kRowsBuiltLabel), 0);
    }

    void onlyTheLatestReplyIsApplied()
    {
        // Replies are queued by function name, so each one waits for the request of its own scope.
        m_service.enqueueReply(u"match_rank0"_s, data(QJsonObject{{"me", me()}, {"list", list(3)}}));
        auto *s = new RankViewController;
        s->setMatch(competition());
        show(s);
        QTRY_COMPARE(s->rankArray().size(), 3);
        // The answer to the first choice is held back 300 ms, so it comes in after the answer to
        // the second. The sizes, five rows against two, and the ranks, "9" against "2", show which
        // one was applied.
        m_service.enqueueReply(u"match_rank1"_s, data(QJsonObject{{"me", me(u"9"_s)}, {"list", list(5)}})
                                                     .delayed(std::chrono::milliseconds(300)));
        m_service.enqueueReply(u"match_rank6"_s, data(QJsonObject{{"me", me(u"2"_s)}, {"list", list(2)}}));
        // Entry 1 asks match_rank1 and entry 2 match_rank6. Both are chosen without a wait in
        // between, so the second overtakes the first.
        QMetaObject::invokeMethod(s->scopeMenu(), "chosen", Q_ARG(int, 1));
        QMetaObject::invokeMethod(s->scopeMenu(), "chosen", Q_ARG(int, 2));
        QTRY_COMPARE(s->rankArray().size(), 2);
        QVERIFY(m_service.waitForAnswersAndTheirWork()); // the overtaken reply too
        // The same size is checked again after the wait: the late reply of five rows must have
        // been dropped.
        QCOMPARE(s->rankArray().size(), 2);
        QCOMPARE(text(s->customHeaderView(), "rankLabel"), u"2"_s);
        QCOMPARE(s->currentTitle(), u"小组内个人间排名"_s);
    }

    void organisationHeaderGoesAndComesBack()
    {
        auto *s = new NewRankViewController;
        s->setMatch(competition());
        s->setTypeID(u"4"_s);
        // A reply without "me" takes the header off the table, which then starts at y 25.
        m_service.enqueueReply(u"match_rank_new1"_s, data(QJsonObject{{"list", list(2)}}));
        show(s);
        QTRY_COMPARE(s->rankArray().size(), 2);
        QVERIFY(s->tableView()->tableHeaderView() != s->customHeaderView());
        QCOMPARE(s->tableView()->y(), 25);
        // The next reply has "me" but no rows: the header returns and the table moves back to y 0,
        // even though there is nothing to list.
        m_service.enqueueReply(u"match_rank_new1"_s, data(QJsonObject{{"me", me()}, {"list", QJsonArray{}}}));
        QMetaObject::invokeMethod(s->scopeMenu(), "chosen", Q_ARG(int, 1));
        QTRY_COMPARE(s->tableView()->tableHeaderView(), s->customHeaderView());
        QCOMPARE(s->tableView()->y(), 0);
        QVERIFY(s->rankArray().isEmpty());
        QVERIFY(child(s, "remindImageView")->isVisible());
        // The entries count from 0 and the scope from 1, so entry 1 is sent as "2".
        QCOMPARE(sent().last().field(u"scope"_s), u"2"_s);
        QVERIFY(AnalyticsKit::instance().calls().last().name == u"ID_GO_NEW_MIDDLE_GROUP_RANK_OPEN2");
        QVERIFY(!child(s->customHeaderView(), "ruleBtn")->isHidden());
    }

    void menuSizes_data()
    {
        QTest::addColumn<int>("matchType");
        QTest::addColumn<int>("entries");
        QTest::addColumn<QString>("button");
        // Types 0, 1 and 2 offer three, four and five scopes. Type 3 has none and its button
        // carries no caption, but the screen still asks for its ranking.
        QTest::newRow("0") << 0 << 3 << u"机构内个人间排名"_s;
        QTest::newRow("1") << 1 << 4 << u"机构内个人间排名"_s;
        QTest::newRow("2") << 2 << 5 << u"机构内个人间排名"_s;
        QTest::newRow("3: no entries") << 3 << 0 << QString();
    }

    void menuSizes()
    {
        QFETCH(int, matchType);
        QFETCH(int, entries);
        QFETCH(QString, button);
        auto *s = new RankViewController;
        s->setMatch(competition(matchType));
        show(s, 1, QSize(320, 568));
        // Whatever the type, the ranking first asked for is the same one.
        QCOMPARE(sent().first().func(), u"match_rank0"_s);
        auto *typeButton = child<QPushButton>(s, "typeButton");
        QCOMPARE(typeButton->text(), button);
        // The scope button and the rest are drawn the app's way, not as desktop buttons.
        QCOMPARE(PhoneScreen::unstyledButtons(s), QStringList());
        ScopeMenu *menu = s->scopeMenu();
        // The menu exists from the start but stays hidden until the button is pressed.
        QVERIFY(menu->isHidden());
        typeButton->click();
        QVERIFY(menu->isSelected());
        QVERIFY(menu->isVisible());
        QCOMPARE(PhoneScreen::unstyledButtons(s), QStringList());
        // Each entry is 38 high and the panel adds 40: three entries give 154, four give 192 and
        // an empty menu 40. The heights are polled, as they need not be final right after the
        // click.
        QTRY_COMPARE(menu->panel()->height(), entries * 38 + 40);
        QTRY_COMPARE(menu->menuTableView()->height(), entries * 38);
        QCOMPARE(child<QPushButton>(menu, "menuTitleLabel")->text(), button);
        // The longest menu is also pinned to plain numbers, 5 * 38 = 190 and 190 + 40 = 230,
        // independent of the formula above.
        if (entries == 5) {
            QCOMPARE(menu->panel()->height(), 230);
            QCOMPARE(menu->menuTableView()->height(), 190);
            grabForEyes(m_window.get(), u"scope-menu-320"_s);
        }
        // Closing hides the layer 0.3 s later, on the timer.
        typeButton->click();
        QVERIFY(!menu->isSelected());
        QVERIFY(menu->isVisible());
        // The layer must still stand at 299 ms and be gone at 300. The manual clock makes this
        // exact, with no real waiting.
        m_clock->clock().advance(std::chrono::milliseconds(299));
        QVERIFY(menu->isVisible());
        m_clock->clock().advance(std::chrono::milliseconds(1));
        QVERIFY(menu->isHidden());
        QTRY_COMPARE(menu->panel()->height(), 0);
    }

    void titleStripSendsItsEventAndCloses()
    {
        auto *s = new RankViewController;
        s->setMatch(competition());
        show(s);
        child<QPushButton>(s, "typeButton")->click();
        // The strip at the top of the open menu works as a second way to close it, and it reports
        // its own event.
        child<QPushButton>(s->scopeMenu(), "menuTitleLabel")->click();
        QVERIFY(!s->scopeMenu()->isSelected());
        QCOMPARE(AnalyticsKit::instance().calls().last().name, u"ID_GO_CLICK_COMPETION_QUERY"_s);
    }

    void photoTapsByScope_data()
    {
        QTest::addColumn<int>("entry");
        QTest::addColumn<bool>("opens");
        // Only scopes that rank persons lead to a personal page. A group or an organisation has
        // none, so tapping its photo leaves the stack alone.
        QTest::newRow("persons of the organisation") << 0 << true;
        QTest::newRow("groups of the organisation") << 1 << false;
        QTest::newRow("persons of the group") << 2 << true;
        QTest::newRow("organisations of the industry") << 3 << false;
        QTest::newRow("organisations of the season") << 4 << false;
    }

    void photoTapsByScope()
    {
        QFETCH(int, entry);
        QFETCH(bool, opens);
        auto *s = new RankViewController;
        s->setMatch(competition());
        show(s);
        // Entry 0 is what the screen shows on opening, so only the other entries need a choice and
        // a second request.
        if (entry != 0) {
            QMetaObject::invokeMethod(s->scopeMenu(), "chosen", Q_ARG(int, entry));
            QTRY_COMPARE(sent().size(), 2);
        }
        // The rows of the last reply are built and shown, whatever order the replies came in:
        // the first scope's rows may stand until then.
        QVERIFY(m_service.waitForAnswersAndTheirWork());
        QCOMPARE(s->rankArray().size(), 3);
        // A loading view still on the window would lie over the rows, so the tap waits until it
        // has gone.
        QTRY_VERIFY(m_window->findChildren<LoadingView *>().isEmpty());
        // The second row is used, not the first: its member is 100 + 1 = 101, the ID expected on
        // the page that opens.
        auto *row = s->tableView()->cellForRow({0, 1});
        FINGER_TAP(child(row, "photoButton"));
        auto *page = qobject_cast<PersonalNoveltyViewController *>(m_nav->topViewController());
        QCOMPARE(page != nullptr, opens);
        if (page)
            QCOMPARE(page->userID(), 101);
    }

    void teamPhotoTapsDoNothing()
    {
        auto *s = new TeamMileageViewController;
        s->setMatch(competition());
        show(s);
        QTRY_COMPARE(s->rankArray().size(), 3);
        // The handler is called directly with the first row's model, and the ranking must remain
        // on top of the stack.
        s->photoClickedWithModel(s->rankArray().first());
        QCOMPARE(m_nav->topViewController(), s);
    }

    void mapButtonAndRulePopup()
    {
        auto *s = new TeamGoalViewController;
        // The last argument is newMap 0, which keeps the map button off the screen.
        s->setMatch(competition(2, 0, 1, 0));
        show(s, 1, QSize(320, 568));
        QVERIFY(!child(s, "mapBtn")->isVisible());
        // The rule button appears only with the first header update, hence the polling before it
        // is clicked.
        QTRY_VERIFY(!child(s->customHeaderView(), "ruleBtn")->isHidden());
        QCOMPARE(AnalyticsKit::instance().calls().last().name, u"ID_GO_COME_COMPETITION_QUERY"_s);
        child<QPushButton>(s->customHeaderView(), "ruleBtn")->click();
        grabForEyes(m_window.get(), u"team-goal-320"_s);
    }

    void hubOpensEachRanking_data()
    {
        // The entry is the object name by which the hub's button is found.
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("event");
        QTest::addColumn<QString>("func");
        QTest::newRow("country") << u"countryORankView"_s << u"NewRankViewController"_s << u"ID_GO_NEW_NATIONAL_RANK_OPEN"_s << u"match_rank_new1"_s;
        QTest::newRow("industry") << u"industryORankView"_s << u"NewRankViewController"_s << u"ID_GO_NEW_HANGYE_ORG_RANK_OPEN"_s << u"match_rank_new1"_s;
        // The last three entries share their screen classes with the ordinary rankings, so the
        // function asked shows whether the hub also passed on the right scope.
        QTest::newRow("organisation members") << u"industryPRankView"_s << u"PersonGoalViewController"_s << u"ID_GO_NEW_ORG_PERSONAL_RANK_OPEN"_s << u"match_rank0"_s;
        QTest::newRow("organisation groups") << u"industryTRankView"_s << u"TeamGoalViewController"_s << u"ID_GO_NEW_ORG_TEAM_RANK_OPEN"_s << u"match_rank1"_s;
        QTest::newRow("group members") << u"teamPRankView"_s << u"PersonGoalViewController"_s << u"ID_GO_NEW_TEAM_PERSONAL_RANK_OPEN"_s << u"match_rank6"_s;
    }

    void hubOpensEachRanking()
    {
        QFETCH(QString, entry);
        QFETCH(QString, screen);
        QFETCH(QString, event);
        QFETCH(QString, func);
        auto *hub = new RankListViewController;
        const MatchInfoPtr match = competition();
        hub->setMatch(match);
        // The hub only offers buttons and sends nothing itself, so the request counted after the
        // click must come from the ranking.
        show(hub, 0, QSize(320, 568));
        // The band behind the status bar is drawn teal, as every other screen's.
        QCOMPARE(hub->grab(QRect(0, 0, 320, 20)).toImage().pixelColor(160, 10), QColor(0x20, 0xc1, 0xd7));
        bool eventBeforePush = false;
        bool pushed = false;
        // Connected after the hub has become the root, so the first change seen is the push.
        // std::exchange returns the old value, which is false only the first time; later changes
        // are ignored.
        connect(m_nav, &NavigationController::viewControllersChanged, this, [&] {
            if (std::exchange(pushed, true))
                return;
            const auto calls = AnalyticsKit::instance().calls();
            eventBeforePush = std::any_of(calls.cbegin(), calls.cend(),
                                          [&](const AnalyticsKit::Call &c) { return c.name == event; });
        });
        auto *button = hub->findChild<QPushButton *>(entry);
        QVERIFY(!button->text().isEmpty());
        button->click();
        // Checked straight after the click, without a wait: the event must already be recorded
        // when the stack changes.
        QVERIFY(eventBeforePush);
        auto *opened = qobject_cast<RankingScreen *>(m_nav->topViewController());
        // The object name tells apart screens that would all pass the cast to the common base
        // class.
        QCOMPARE(opened->objectName(), screen);
        // The pointers are compared: the opened screen shares the hub's competition and does not
        // hold a copy.
        QCOMPARE(opened->match(), match);
        QTRY_COMPARE(sent().size(), 1);
        QCOMPARE(sent().first().func(), func);
        QCOMPARE(text(opened, "titleLabel"), button->text());
    }

    void screensAtEachWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("320") << 320;
        QTest::newRow("375") << 375;
        QTest::newRow("414") << 414;
    }

    void screensAtEachWidth()
    {
        QFETCH(int, width);
        auto *s = new RankViewController;
        s->setMatch(competition());
        // The narrowest width comes with the shorter screen, 568 high; the other two use 667.
        show(s, 1, QSize(width, width == 320 ? 568 : 667));
        QTRY_COMPARE(s->rankArray().size(), 3);
        QCOMPARE(s->customHeaderView()->width(), s->tableView()->width());
        QVERIFY(s->tableView()->geometry().right() < width);
        // The table's corners are rounded with a radius of 3, its rows clipped to them.
        const QRegion clip = s->tableView()->mask();
        // rect() and mask() both use the table's own coordinates, so they can be compared
        // directly.
        const QRect table = s->tableView()->rect();
        QCOMPARE(clip.boundingRect(), table);
        // The four outermost pixels must lie outside the mask, or the corners would still be
        // square.
        for (const QPoint corner : {table.topLeft(), table.topRight(), table.bottomLeft(), table.bottomRight()})
            QVERIFY(!clip.contains(corner));
        // With a radius of 3 the curve has ended three pixels along each edge, so these points
        // belong to the table again.
        QVERIFY(clip.contains(QPoint(0, 3)) && clip.contains(QPoint(3, 0)));
        QVERIFY(clip.contains(table.center()));
        grabForEyes(m_window.get(), u"rank-%1"_s.arg(width));
    }

    void sampleRankingsOfStackedMarksAreShownCut_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<int>("width");
        QTest::newRow("members and their groups") << u"RankViewController"_s << u"match_rank0.json"_s << 320;
        QTest::newRow("person goal") << u"PersonGoalViewController"_s << u"match_rank_new2-0.json"_s << 375;
        QTest::newRow("team goal") << u"TeamGoalViewController"_s << u"match_rank_new3-0.json"_s << 320;
        // Both team screens are shown with the same sample ranking; their row cells differ.
        QTest::newRow("team mileage") << u"TeamMileageViewController"_s << u"match_rank_new3-0.json"_s << 375;
    }
    void sampleRankingsOfStackedMarksAreShownCut()
    {
        // The sample ranking, the competition's name and the member's group with each human
        // text one letter carrying 800,000 marks: the title, the header and every row show
        // them cut.
        QFETCH(QString, screen);
        QFETCH(QString, fixture);
        QFETCH(int, width);
        m_service.setUnscriptedReply(TestService::Reply::json(StackedMarks::stackedFixture(fixture)));
        // The current member is copied, keeping the user ID and the token from init, and only the
        // group name is changed. Without the token show() would find no request.
        auto member = std::make_shared<UserInfo>(*AppDelegate::instance().userInfo());
        member->setGroupName(StackedMarks::stacked(member->groupName()));
        AppDelegate::instance().setUserInfo(member);
        // The shared competition is const, so a copy takes the long name and is then wrapped
        // again.
        MatchInfo match = *competition();
        match.setMatchName(StackedMarks::stacked(match.matchName()));
        RankingScreen *s = make(screen);
        s->setMatch(std::make_shared<const MatchInfo>(match));
        show(s, 1, QSize(width, 568));
        QTRY_COMPARE(s->rankArray().size(), 3);
        // Pending events are run, so the rows have been laid out before their texts are examined.
        QCoreApplication::processEvents();
        for (int row = 0; row < 3; ++row)
            QVERIFY(StackedMarks::shownCutTexts(s->tableView()->cellForRow({0, row})) >= 1);
        // The title counts by itself, so a cut text elsewhere on the screen cannot stand in for
        // it.
        QCOMPARE(StackedMarks::shownCutTexts(child(s, "titleLabel")), 1);
        // At least one cut text for each of the three rows and one for the title.
        QVERIFY(StackedMarks::shownCutTexts(s) >= 3 + 1);
        grabForEyes(m_window.get(), u"rank-stacked-%1"_s.arg(screen));
    }

private:
    TestEnv m_env;
    TestService m_service;
    std::unique_ptr<ScopedManualClock> m_clock;
    std::unique_ptr<Window> m_window;
    // Set anew by show() and not owned here, so it may be read only after show() has run in the
    // same test.
    NavigationController *m_nav = nullptr;
};

KORVANE_TEST_MAIN(TestRankingScreens)
#include "tst_rankingscreens.moc"
