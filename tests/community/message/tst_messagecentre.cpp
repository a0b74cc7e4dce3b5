#include "community/detail/topicdetailviewcontroller.h"
#include "community/message/messagecells.h"
#include "community/message/messagesysdetailviewcontroller.h"
#include "community/message/messageviewcontroller.h"
#include "community/personal/personalnoveltyviewcontroller.h"
#include "competitions/ranking/todayrankviewcontroller.h"
#include "platform/ui/pagerview.h"
#include "platform/settings.h"
#include "platform/ui/tableview.h"
#include "support/fingertap.h"
#include "support/grab.h"
#include "support/stackedmarks.h"
#include "support/testenv.h"
#include "support/testmain.h"
#include "support/workprobe.h"

#include "me/points/pointsfixture.h"
#include "shell/account/accountwidgets.h"
#include "shell/kit/pullcontrols.h"
#include "shell/util/util.h"
#include "platform/refresh/refreshheaderview.h"

#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <cmath>
#include <limits>

using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;

namespace {

using Kind = MessageViewController::Kind;
const QString kFunc[] = {QStringLiteral("message1"), QStringLiteral("message2"), QStringLiteral("message3")};

// A page of @p count entries of @p kind, ids from @p first down, with "next" @p next; each
// message's text is @p content when one is given.
QByteArray page(Kind kind, int count, const QString &next, int first = 100, const QString &content = {})
{
    QJsonArray list;
    for (int i = 0; i < count; ++i) {
        const int id = first - i;
        QJsonObject e{{"id", id}, {"time", 1765674300}, {"name", QStringLiteral("人%1").arg(id)}, {"group_name", "研发"},
                      {"f_id", 500 + id}, {"reply_uid", 1000 + id}, {"f_type", "1"}};
        if (kind == MessageViewController::System)
            e = QJsonObject{{"id", id}, {"content", content.isEmpty() ? QStringLiteral("消息%1").arg(id) : content}, {"time", 1765674300},
                            {"link", id % 2}, {"href", QStringLiteral("http://127.0.0.1:1/m%1.html").arg(id)}, {"role", "0"}};
        else if (kind == MessageViewController::Comments)
            e.insert("content", content.isEmpty() ? QStringLiteral("评论%1").arg(id) : content);
        else
            e.insert("p_type", id % 3);
        list.append(e);
    }
    return QJsonDocument(QJsonObject{{"rule", 0}, {"msg", ""}, {"info", QJsonObject{{"next", next}, {"list", list}}}})
        .toJson(QJsonDocument::Compact);
}

struct Opener final : QObject, MessageViewControllerDelegate {
    QList<int> sums;
    void finishReadWithUnReadMessage(int count) override { sums << count; }
};

} // namespace

/// The message centre against the test service: its requests, the unread marks and
/// badges, the paging rule, the tab switch, where rows lead and what the opener is told.
class TestMessageCentre : public QObject
{
    Q_OBJECT
private:
    TestEnv m_env;
    std::unique_ptr<PointsFixture> m_f;
    QPointer<MessageViewController> m_centre;

    enum class Hold { No, UntilReleased };
    void reply(Kind kind, const QByteArray &json, Hold hold = Hold::No)
    {
        const TestService::Reply answer = TestService::Reply::text(json, "application/json");
        m_f->service.enqueueReply(kFunc[kind], hold == Hold::No ? answer : answer.held());
    }
    int sent(Kind kind) const { return int(m_f->service.requestsFor(kFunc[kind]).size()); }
    // Waits for @p count requests of @p kind and for the centre to have handled the last.
    bool settled(Kind kind, int count)
    {
        return TestWait::until([&] { return sent(kind) >= count && !m_centre->state(kind).loading; })
            && TestWait::until([&] { return !m_f->loading(); });
    }
    MessageViewController *open(int jumpType = 0, QSize screen = QSize(375, 667))
    {
        m_f->window.setScreenSize(screen);
        m_centre = new MessageViewController;
        m_centre->setJumpType(jumpType);
        m_f->openStack({m_centre});
        return m_centre;
    }
    static QList<bool> marks(const MessageViewController *c, Kind kind)
    {
        QList<bool> out;
        if (kind == MessageViewController::System)
            for (const auto &r : c->systemArray())
                out << r->unRead;
        else if (kind == MessageViewController::Comments)
            for (const auto &r : c->commentArray())
                out << r->unRead;
        else
            for (const auto &r : c->goodAtArray())
                out << r->unRead;
        return out;
    }
    static QList<bool> firstMarked(int marked, int total)
    {
        QList<bool> out;
        for (int i = 0; i < total; ++i)
            out << (i < marked);
        return out;
    }

private Q_SLOTS:
    void init()
    {
        m_env.resetData();
        Settings::reset();
        m_f = std::make_unique<PointsFixture>();
        QVERIFY(m_f->start(0));
    }
    void cleanup()
    {
        m_f.reset();
        AppDelegate::instance().setUserInfo(nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void requestsCarryTheirKindsKeys()
    {
        reply(MessageViewController::System, page(MessageViewController::System, 2, "-1"));
        reply(MessageViewController::Comments, page(MessageViewController::Comments, 2, "-1"));
        reply(MessageViewController::Praise, page(MessageViewController::Praise, 2, "-1"));
        auto *c = open();
        QVERIFY(c && settled(MessageViewController::System, 1));
        QCOMPARE(sent(MessageViewController::Comments), 0); // first asked for when its tab is chosen
        FINGER_TAP(c->tabButton(MessageViewController::Comments));
        QTest::mouseClick(c->tabButton(MessageViewController::Praise), Qt::LeftButton);
        QVERIFY(settled(MessageViewController::Comments, 1));
        QVERIFY(settled(MessageViewController::Praise, 1));
        const QStringList common{"app_version_code", "phone_manufacturer", "phone_model", "phone_system_version",
                                 "phone_type", "telephone"};
        for (int k = 0; k < 3; ++k) {
            const auto r = m_f->service.requestsFor(kFunc[k]).constFirst();
            QStringList own = r.fieldNames();
            for (const QString &name : common)
                own.removeAll(name);
            QStringList expected{"func", "next", "user_id", "vcode"};
            if (k != MessageViewController::Comments)
                expected << "params";
            expected.sort();
            QCOMPARE(own, expected);
            QCOMPARE(r.field("next"), QStringLiteral("0"));
            QCOMPARE(r.field("user_id"), QStringLiteral("42"));
            if (k != MessageViewController::Comments)
                QCOMPARE(r.field("params"), QString(""));
        }
        // After "-1" a pull-up sends nothing.
        c->footerRefresh(MessageViewController::Comments);
        QCoreApplication::processEvents();
        QCOMPARE(sent(MessageViewController::Comments), 1);
    }

    void jumpTypeOpensItsPageOnEveryAppearance_data()
    {
        QTest::addColumn<int>("jumpType");
        QTest::addColumn<int>("width");
        QTest::newRow("comment, 375") << 2 << 375;
        QTest::newRow("like, 320") << 3 << 320;
        QTest::newRow("system") << 1 << 375;
    }
    void jumpTypeOpensItsPageOnEveryAppearance()
    {
        QFETCH(int, jumpType);
        QFETCH(int, width);
        const Kind kind = Kind(jumpType - 1);
        for (int k = 0; k < 3; ++k)
            reply(Kind(k), page(Kind(k), 3, "-1"));
        auto *c = open(jumpType, QSize(width, 568));
        QVERIFY(c);
        QVERIFY(settled(MessageViewController::System, 1));
        QVERIFY(settled(kind, 1));
        QCOMPARE(c->selectedKind(), kind);
        QCOMPARE(c->pagerTarget(), kind * width);
        QTRY_COMPARE(c->pager()->contentOffset(), kind * width);
        QCOMPARE(c->lineView()->x(), kind * width / 3);
        QVERIFY(AccountWidgets::isSelected(c->tabButton(kind)));
        grabForEyes(&m_f->window, QStringLiteral("message-centre-%1-%2").arg(jumpType).arg(width));

        // Another tab, a screen over the centre and back: the jump applies again.
        const Kind other = kind == MessageViewController::System ? MessageViewController::Comments
                                                                 : MessageViewController::System;
        c->switchTo(other);
        QCOMPARE(c->selectedKind(), other);
        m_f->nav->pushViewController(new FQBaseViewController, false);
        m_f->nav->popViewController(false);
        QCOMPARE(c->selectedKind(), kind);
        QCOMPARE(c->jumpType(), jumpType);
    }

    void aSwipeAtRestPicksTheKindByItsExactOffset()
    {
        reply(MessageViewController::System, page(MessageViewController::System, 2, "-1"));
        reply(MessageViewController::Comments, page(MessageViewController::Comments, 2, "-1"));
        auto *c = open();
        QVERIFY(c && settled(MessageViewController::System, 1));
        PagerView *pager = c->pager();
        // A swipe to the left by most of a page, given to the pager itself.
        QTest::mousePress(pager, Qt::LeftButton, {}, QPoint(350, 200));
        QTest::mouseMove(pager, QPoint(200, 200));
        QTest::mouseMove(pager, QPoint(50, 200));
        QTest::mouseRelease(pager, Qt::LeftButton, {}, QPoint(50, 200));
        QTRY_COMPARE(c->selectedKind(), MessageViewController::Comments);
        QCOMPARE(pager->contentOffset(), 375);
        QVERIFY(AccountWidgets::isSelected(c->tabButton(MessageViewController::Comments)));
        QVERIFY(settled(MessageViewController::Comments, 1));
    }

    void unreadMarksOnTheFirstRowsUntilTheTabIsChosenAgain()
    {
        Settings::standard().setInt(QStringLiteral("unReadComment"), 3);
        reply(MessageViewController::System, page(MessageViewController::System, 1, "-1"));
        reply(MessageViewController::Comments, page(MessageViewController::Comments, 10, "90", 100));
        auto *c = open(2);
        QVERIFY(c && settled(MessageViewController::Comments, 1));
        QCOMPARE(c->unReadLabel(MessageViewController::Comments)->isHidden(), true); // the load wrote 0
        QCOMPARE(Settings::standard().intValue(QStringLiteral("unReadComment"), -1), 0);
        QCOMPARE(marks(c, MessageViewController::Comments), firstMarked(3, 10));

        // A pull-up before the tab is chosen again marks its first rows too.
        reply(MessageViewController::Comments, page(MessageViewController::Comments, 5, "-1", 90));
        c->footerRefresh(MessageViewController::Comments);
        QVERIFY(settled(MessageViewController::Comments, 2));
        QCOMPARE(marks(c, MessageViewController::Comments), firstMarked(3, 10) + firstMarked(3, 5));

        // Choosing the tab again clears them all; later replies mark none.
        FINGER_TAP(c->tabButton(MessageViewController::Comments));
        QCOMPARE(marks(c, MessageViewController::Comments), firstMarked(0, 15));
        reply(MessageViewController::Comments, page(MessageViewController::Comments, 4, "-1"));
        c->headerRefresh(MessageViewController::Comments);
        QVERIFY(settled(MessageViewController::Comments, 3));
        QCOMPARE(marks(c, MessageViewController::Comments), firstMarked(0, 4));
        // The rows are as high as their records, after the list was extended and replaced.
        TableView *table = c->tableView(MessageViewController::Comments);
        QCOMPARE(table->numberOfRows(0), 4);
        for (int i = 0; i < 4; ++i)
            QCOMPARE(table->rectForRow({0, i}).height(),
                     qRound(MsgCommentCell::getCellHeightWithModel(*c->commentArray().at(i), c->width())));
    }

    // A stored count shows only as a whole figure from 0 to int's largest; anything else is
    // no count and its badge stays hidden.
    void badgesShowTheStoredCounts_data()
    {
        QTest::addColumn<QString>("stored"); // the praise count
        QTest::addColumn<QString>("shown");  // empty: hidden
        QTest::newRow("a count") << "12" << "12";
        QTest::newRow("int's largest") << "2147483647" << "2147483647";
        QTest::newRow("negative") << "-5" << "";
        QTest::newRow("10^15") << "1000000000000000" << "";
        QTest::newRow("1e300") << "1e300" << "";
        QTest::newRow("abc") << "abc" << "";
        QTest::newRow("12abc") << "12abc" << "";
        QTest::newRow("a 10 MB text") << QString(10 << 20, u'3') << "";
    }
    void badgesShowTheStoredCounts()
    {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        Settings::standard().setString(QStringLiteral("unReadSystem"), QStringLiteral("4"));
        Settings::standard().setString(QStringLiteral("unReadPraise"), stored);
        Settings::standard().setString(QStringLiteral("unReadComment"), QStringLiteral("garbage"));
        reply(MessageViewController::System, page(MessageViewController::System, 1, "-1"), Hold::UntilReleased);
        auto *c = open();
        QVERIFY(c);
        QCOMPARE(c->unReadLabel(MessageViewController::System)->text(), QStringLiteral("4"));
        QVERIFY(!c->unReadLabel(MessageViewController::System)->isHidden());
        QCOMPARE(c->unReadLabel(MessageViewController::Praise)->isHidden(), shown.isEmpty());
        if (!shown.isEmpty())
            QCOMPARE(c->unReadLabel(MessageViewController::Praise)->text(), shown);
        QVERIFY(c->unReadLabel(MessageViewController::Comments)->isHidden());
        QTRY_COMPARE(sent(MessageViewController::System), 1);
        m_f->service.sendDelayedNow();
        QVERIFY(settled(MessageViewController::System, 1));
        QVERIFY(c->unReadLabel(MessageViewController::System)->isHidden());
        QCOMPARE(c->unReadLabel(MessageViewController::Praise)->isHidden(), shown.isEmpty());
    }

    void anEmptyReplyKeepsTheRows()
    {
        reply(MessageViewController::System, page(MessageViewController::System, 3, "7"));
        auto *c = open();
        QVERIFY(c && settled(MessageViewController::System, 1));
        QVERIFY(c->remindView(MessageViewController::System)->isHidden());
        reply(MessageViewController::System, page(MessageViewController::System, 0, "-1"));
        c->headerRefresh(MessageViewController::System);
        QVERIFY(settled(MessageViewController::System, 2));
        QCOMPARE(c->systemArray().size(), 3);
        QVERIFY(c->remindView(MessageViewController::System)->isHidden());
        QCOMPARE(c->state(MessageViewController::System).nextID, QStringLiteral("0")); // the cursor of the pull stays
    }

    void aKindNeverLoadedIsAskedAgainOnEachChoice()
    {
        reply(MessageViewController::System, page(MessageViewController::System, 0, "-1"));
        reply(MessageViewController::Praise, QByteArray("{'code':1,'msg':'busy'}").replace('\'', '"'));
        auto *c = open();
        QVERIFY(c && settled(MessageViewController::System, 1));
        QVERIFY(!c->remindView(MessageViewController::System)->isHidden()); // nothing to show
        FINGER_TAP(c->tabButton(MessageViewController::Praise));
        QVERIFY(settled(MessageViewController::Praise, 1));
        QVERIFY(!c->state(MessageViewController::Praise).isFirst);
        reply(MessageViewController::Praise, page(MessageViewController::Praise, 0, "-1"));
        FINGER_TAP(c->tabButton(MessageViewController::Praise));
        QVERIFY(settled(MessageViewController::Praise, 2));
        QVERIFY(c->state(MessageViewController::Praise).isFirst);
        reply(MessageViewController::Praise, page(MessageViewController::Praise, 2, "-1"));
        FINGER_TAP(c->tabButton(MessageViewController::Praise)); // still no records
        QVERIFY(settled(MessageViewController::Praise, 3));
        FINGER_TAP(c->tabButton(MessageViewController::Praise));
        QCoreApplication::processEvents();
        QCOMPARE(sent(MessageViewController::Praise), 3);
        // The system kind is never asked for by its tab.
        FINGER_TAP(c->tabButton(MessageViewController::System));
        QCOMPARE(sent(MessageViewController::System), 1);
    }

    void aTransportFailureLeavesTheListAsItWas()
    {
        Settings::standard().setInt(QStringLiteral("unReadSystem"), 2);
        reply(MessageViewController::System, page(MessageViewController::System, 3, "7"));
        auto *c = open();
        QVERIFY(c && settled(MessageViewController::System, 1));
        Settings::standard().setInt(QStringLiteral("unReadSystem"), 5);
        m_f->service.enqueueReply(kFunc[MessageViewController::System], TestService::Reply::httpError(500));
        c->footerRefresh(MessageViewController::System);
        QVERIFY(settled(MessageViewController::System, 2));
        QTRY_COMPARE(m_f->toast(), QStringLiteral("网络连接失败，请检查网络稍后重试"));
        QCOMPARE(c->systemArray().size(), 3);
        QCOMPARE(c->state(MessageViewController::System).nextID, QStringLiteral("7"));
        QCOMPARE(Settings::standard().intValue(QStringLiteral("unReadSystem")), 5);
    }

    void aStaleReplyIsDropped()
    {
        reply(MessageViewController::System, page(MessageViewController::System, 2, "50", 100));
        auto *c = open();
        QVERIFY(c && settled(MessageViewController::System, 1));
        // A pull-up overtaken by a pull-down: only the pull-down's first page stays.
        reply(MessageViewController::System, page(MessageViewController::System, 2, "-1", 50), Hold::UntilReleased);
        reply(MessageViewController::System, page(MessageViewController::System, 1, "9", 10));
        c->footerRefresh(MessageViewController::System);
        QTRY_COMPARE(sent(MessageViewController::System), 2);
        c->headerRefresh(MessageViewController::System);
        QVERIFY(settled(MessageViewController::System, 3));
        QCOMPARE(c->systemArray().size(), 1);
        m_f->service.sendDelayedNow();
        QVERIFY(m_f->service.waitForAnswersAndTheirWork()); // the overtaken reply has come and gone
        QCOMPARE(c->systemArray().size(), 1);
        QCOMPARE(c->systemArray().constFirst()->messageID, QStringLiteral("10"));
        QCOMPARE(c->state(MessageViewController::System).nextID, QStringLiteral("9"));
        QCOMPARE(c->pullControls(MessageViewController::System)->refreshHeaderView()->state(),
                 RefreshHeaderView::State::Normal);
    }

    void aReplyAfterTheCentreIsGoneDoesNothing()
    {
        reply(MessageViewController::System, page(MessageViewController::System, 2, "-1"), Hold::UntilReleased);
        auto *c = open();
        QVERIFY(c);
        QTRY_COMPARE(sent(MessageViewController::System), 1);
        m_f->nav->popViewController(false);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QTRY_VERIFY(!m_centre);
        m_f->service.sendDelayedNow();
        QVERIFY(m_f->service.waitForAnswersAndTheirWork());
        QCOMPARE(Settings::standard().contains(QStringLiteral("unReadSystem")), false);
    }

    // A reply's records are built off the UI thread, which goes on meanwhile; they show
    // once built.
    void recordsAreBuiltOffTheUiThread()
    {
        WorkProbe probe;
        probe.hold(MessageViewController::kRowsLabel);
        reply(MessageViewController::System, page(MessageViewController::System, 400, "-1"));
        auto *c = open();
        QVERIFY(c);
        QTRY_COMPARE_WITH_TIMEOUT(probe.waiting(), 1, 20000);
        QCoreApplication::processEvents();
        QVERIFY(c->systemArray().isEmpty());
        QVERIFY(c->state(MessageViewController::System).loading);
        probe.release();
        QTRY_COMPARE_WITH_TIMEOUT(c->systemArray().size(), 400, 20000);
        QCOMPARE(c->systemArray().constLast()->messageID, QStringLiteral("-299"));
        QCOMPARE(probe.offMain(MessageViewController::kRowsLabel), 1);
        QCOMPARE(probe.onMain(MessageViewController::kRowsLabel), 0);
        QCOMPARE(probe.offMain(MessageViewController::kRowsBuiltLabel), 1);
        QCOMPARE(probe.onMain(MessageViewController::kRowsBuiltLabel), 0);
    }

    // A centre closed while its records are built gets nothing: no rows, no read mark.
    void aCentreClosedWhileItsRecordsAreBuiltGetsNothing()
    {
        WorkProbe probe;
        probe.hold(MessageViewController::kRowsLabel);
        reply(MessageViewController::System, page(MessageViewController::System, 2, "-1"));
        QVERIFY(open());
        QTRY_COMPARE_WITH_TIMEOUT(probe.waiting(), 1, 20000);
        m_f->nav->popViewController(false);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QTRY_VERIFY_WITH_TIMEOUT(!m_centre, 20000);
        probe.release();
        BackgroundWork::waitForDone();
        QCoreApplication::processEvents();
        QCOMPARE(probe.offMain(MessageViewController::kRowsLabel), 1);
        QCOMPARE(Settings::standard().contains(QStringLiteral("unReadSystem")), false);
    }

    void rowsOpenWhatTheyAreAbout()
    {
        reply(MessageViewController::System, page(MessageViewController::System, 2, "-1", 11)); // ids 11 (link 1), 10 (link 0)
        reply(MessageViewController::Comments, page(MessageViewController::Comments, 1, "-1", 7));
        reply(MessageViewController::Praise, page(MessageViewController::Praise, 3, "-1", 5)); // p_type 2, 1, 0
        Settings::standard().setInt(QStringLiteral("unReadSystem"), 2);
        auto *c = open();
        QVERIFY(c && settled(MessageViewController::System, 1));
        FINGER_TAP(c->tabButton(MessageViewController::Comments));
        QVERIFY(settled(MessageViewController::Comments, 1));
        FINGER_TAP(c->tabButton(MessageViewController::Praise));
        QVERIFY(settled(MessageViewController::Praise, 1));

        // A system message without a page opens nothing but loses its mark.
        QVERIFY(c->systemArray().at(1)->unRead);
        c->didSelectRow(MessageViewController::System, 1);
        QCOMPARE(m_f->top(), c);
        QVERIFY(!c->systemArray().at(1)->unRead);

        const auto back = [&] {
            m_f->nav->popViewController(false);
            QCoreApplication::processEvents();
        };
        c->didSelectRow(MessageViewController::System, 0);
        auto *page = qobject_cast<MessageSysDetailViewController *>(m_f->top());
        QVERIFY(page);
        QCOMPARE(page->linkUrl(), QStringLiteral("http://127.0.0.1:1/m11.html"));
        QTRY_COMPARE(m_f->engine.loaded.value(m_f->engine.loaded.size() - 1), QUrl(QStringLiteral("http://127.0.0.1:1/m11.html")));
        back();

        c->didSelectRow(MessageViewController::Comments, 0);
        QCOMPARE(m_f->top()->objectName(), QStringLiteral("TopicDetailViewController"));
        QCOMPARE(qobject_cast<TopicDetailViewController *>(m_f->top())->fid(), 507);
        back();

        const QList<std::pair<int, int>> likes{{0, 2}, {1, 1}}; // row, ranking type
        for (const auto &[row, type] : likes) {
            c->didSelectRow(MessageViewController::Praise, row);
            auto *rank = qobject_cast<TodayRankViewController *>(m_f->top());
            QVERIFY(rank);
            QCOMPARE(rank->type(), type);
            QVERIFY(!rank->todayModel());
            back();
        }
        c->didSelectRow(MessageViewController::Praise, 2);
        QVERIFY(qobject_cast<TopicDetailViewController *>(m_f->top()));
        QCOMPARE(qobject_cast<TopicDetailViewController *>(m_f->top())->fid(), 503);
        back();

        c->finishGoodAtPhotoClickedWithModel(c->goodAtArray().at(0));
        auto *person = qobject_cast<PersonalNoveltyViewController *>(m_f->top());
        QVERIFY(person);
        QCOMPARE(person->userID(), 1005);
        back();
    }

    void theDetailButtonOpensTheSystemPage()
    {
        // ids 12 to 9: links 0, 1, 0, 1; the tap reloads the list, which fills the rows anew.
        reply(MessageViewController::System, page(MessageViewController::System, 4, "-1", 12));
        auto *c = open();
        QVERIFY(c && settled(MessageViewController::System, 1));
        auto *cell = qobject_cast<MsgSystemCell *>(c->tableView(MessageViewController::System)->cellForRow({0, 1}));
        QVERIFY(cell);
        QPushButton *detail = cell->detailBtn();
        QVERIFY(detail->isVisible());
        // The member's tap lands on whatever lies uppermost at the button's middle.
        const QPoint onWindow = detail->mapTo(&m_f->window, detail->rect().center());
        QWidget *hit = m_f->window.childAt(onWindow);
        QVERIFY(hit);
        QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(&m_f->window, onWindow));
        auto *systemPage = qobject_cast<MessageSysDetailViewController *>(m_f->top());
        QVERIFY(systemPage);
        QCOMPARE(systemPage->linkUrl(), QStringLiteral("http://127.0.0.1:1/m11.html"));
    }

    void aSystemPageOpensOnlyWebAddresses_data()
    {
        QTest::addColumn<QString>("href");
        QTest::addColumn<bool>("loaded");
        QTest::newRow("https") << "https://example.com/a" << true;
        QTest::newRow("ftp") << "ftp://example.com/a" << false;
        QTest::newRow("script") << "javascript:alert(1)" << false;
        QTest::newRow("empty") << "" << false;
    }
    void aSystemPageOpensOnlyWebAddresses()
    {
        QFETCH(QString, href);
        QFETCH(bool, loaded);
        auto *page = new MessageSysDetailViewController;
        page->setLinkUrl(href);
        m_f->openStack({page});
        QTRY_VERIFY(loaded ? !m_f->engine.loaded.isEmpty() : LoadingView::onWindow().isEmpty());
        QCOMPARE(m_f->engine.loaded.size(), loaded ? 1 : 0);
        QCOMPARE(m_f->toast(), QString());
    }

    void backDismissesACentrePresentedOnItsOwn()
    {
        for (int k = 0; k < 3; ++k)
            reply(Kind(k), page(Kind(k), 1, "-1"));
        m_f->openStack({});
        ViewController *below = m_f->top();
        m_centre = new MessageViewController;
        QVERIFY(below->presentViewController(m_centre, false));
        QVERIFY(!m_centre->navigationController());
        QVERIFY(settled(MessageViewController::System, 1));
        FINGER_TAP(m_centre->findChild<QPushButton *>(QStringLiteral("backButton")));
        QTRY_VERIFY(!below->presentedViewController());
        QTRY_VERIFY(!m_centre);
        QCOMPARE(m_f->top(), below);
    }

    void theOpenerHearsTheSumOnEachDisappearance()
    {
        Settings &s = Settings::standard();
        s.setInt(QStringLiteral("unReadSystem"), 1);
        s.setInt(QStringLiteral("unReadComment"), 2);
        s.setInt(QStringLiteral("unReadPraise"), 4);
        for (int k = 0; k < 3; ++k)
            reply(Kind(k), page(Kind(k), 1, "-1"), k == 0 ? Hold::UntilReleased : Hold::No);
        Opener opener;
        m_centre = new MessageViewController;
        m_centre->setDelegate(&opener);
        m_f->openStack({m_centre});
        m_f->nav->pushViewController(new FQBaseViewController, false);
        QCOMPARE(opener.sums, QList<int>{7});
        QTRY_COMPARE(sent(MessageViewController::System), 1);
        m_f->service.sendDelayedNow();
        m_f->nav->popViewController(false);
        QVERIFY(settled(MessageViewController::System, 1));
        m_centre->switchTo(MessageViewController::Comments);
        m_centre->switchTo(MessageViewController::Praise);
        QVERIFY(settled(MessageViewController::Comments, 1));
        QVERIFY(settled(MessageViewController::Praise, 1));
        m_f->nav->popViewController(false);
        QCOMPARE(opener.sums, (QList<int>{7, 0}));
    }

    // A reply of twenty thousand messages costs what shows: a row's height is measured as it
    // comes near sight, at the height its text needs, the others stand on estimates.
    // A guess is never kept as a row's height: messages of several lines of Latin text, which
    // the guess takes for wider than they are, are guessed taller than they measure.
    void aLongReplyMeasuresOnlyTheRowsNearSight_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("content"); // empty: one short line each
        const QString lines = u"We walked along the river to the old bridge and back, "_s.repeated(3);
        QTest::newRow("system") << int(MessageViewController::System) << QString();
        QTest::newRow("comments") << int(MessageViewController::Comments) << QString();
        QTest::newRow("system, several lines") << int(MessageViewController::System) << lines;
        QTest::newRow("comments, several lines") << int(MessageViewController::Comments) << lines;
    }
    void aLongReplyMeasuresOnlyTheRowsNearSight()
    {
        QFETCH(int, kind);
        QFETCH(QString, content);
        constexpr int kRecords = 20000;
        for (int k = 0; k < 3; ++k)
            reply(Kind(k), k == kind ? page(Kind(k), kRecords, "-1", kRecords, content) : page(Kind(k), 1, "-1"));
        auto *c = open(kind + 1);
        QVERIFY(c && settled(Kind(kind), 1));
        QCoreApplication::processEvents();
        TableView *table = c->tableView(Kind(kind));
        QCOMPARE(table->numberOfRows(0), kRecords);
        const auto measured = [&] {
            int count = 0;
            for (int row = 0; row < kRecords; ++row)
                count += table->isRowMeasured({0, row}) ? 1 : 0;
            return count;
        };
        QVERIFY2(measured() < 30, qPrintable(QString::number(measured())));
        const auto needed = [&](int row, Util::TextHeight text = &MsgCells::getHeightWithText) {
            const int w = c->width();
            return int(std::lround(kind == MessageViewController::System
                                       ? MsgSystemCell::getCellHeightWithModel(*c->systemArray().at(row), w, text)
                                       : MsgCommentCell::getCellHeightWithModel(*c->commentArray().at(row), w, text)));
        };
        if (!content.isEmpty())
            QVERIFY(needed(0, &Util::estimatedHeightWithText) > needed(0));
        QVERIFY(!table->indexPathsForVisibleRows().isEmpty());
        for (const IndexPath &path : table->indexPathsForVisibleRows()) {
            QVERIFY(table->isRowMeasured(path));
            QCOMPARE(table->rectForRow(path).height(), needed(path.row));
        }
        table->scrollToRow({0, 15000}, TableView::ScrollPosition::Top);
        QCOMPARE(table->rectForRow({0, 15000}).height(), needed(15000));
        QCOMPARE(table->rectForRow({0, 15000}).top(), int(table->contentOffset()));
        QVERIFY2(measured() < 60, qPrintable(QString::number(measured())));
    }

    void sampleMessagesOfStackedMarksAreShownCut_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<int>("firstRowTexts");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("records"); // the client takes no reply over 16 MB
        QTest::newRow("system") << int(MessageViewController::System) << "message1-0.json" << 1 << 375 << 3;
        QTest::newRow("comments: name, group, comment, post") << int(MessageViewController::Comments)
                                                              << "message2-0.json" << 4 << 320 << 2;
        QTest::newRow("likes: name, group, post") << int(MessageViewController::Praise) << "message3-0.json" << 3 << 375 << 3;
    }
    void sampleMessagesOfStackedMarksAreShownCut()
    {
        // The dev service's sample page with each human text one letter carrying 800,000 marks.
        QFETCH(int, kind);
        QFETCH(QString, fixture);
        QFETCH(int, firstRowTexts);
        QFETCH(int, width);
        QFETCH(int, records);
        const QByteArray stacked = QJsonDocument(StackedMarks::stackedFixture(fixture, records)).toJson(QJsonDocument::Compact);
        QVERIFY(stacked.size() > 800000);
        for (int k = 0; k < 3; ++k)
            reply(Kind(k), k == kind ? stacked : page(Kind(k), 1, "-1"));
        auto *c = open(kind + 1, QSize(width, 568));
        QVERIFY(c && settled(Kind(kind), 1));
        QCoreApplication::processEvents();
        TableView *table = c->tableView(Kind(kind));
        QCOMPARE(table->numberOfRows(0), records + 1); // and the row that loads more
        QCOMPARE(StackedMarks::shownCutTexts(table->cellForRow({0, 0})), firstRowTexts);
        for (int row = 1; row < records; ++row)
            QVERIFY(StackedMarks::shownCutTexts(table->cellForRow({0, row})) >= 1);
        QVERIFY(StackedMarks::shownCutTexts(c) >= firstRowTexts + records - 1);
        grabForEyes(&m_f->window, QStringLiteral("message-centre-stacked-%1").arg(kind));
    }

    // The stored counts are summed wide and held to int's range: three of int's largest
    // summed in an int would tell the opener -2. A negative stored count is none.
    void theSumIsTakenWideAndHeldToIntsRange_data()
    {
        QTest::addColumn<QList<int>>("counts"); // system, praise, comment
        QTest::addColumn<int>("sum");
        constexpr int kMax = std::numeric_limits<int>::max();
        constexpr int kMin = std::numeric_limits<int>::min();
        QTest::newRow("three of the largest") << QList<int>{kMax, kMax, kMax} << kMax;
        QTest::newRow("three of the smallest: no counts") << QList<int>{kMin, kMin, kMin} << 0;
        QTest::newRow("a negative count is none") << QList<int>{kMax, kMax, kMin} << kMax;
        QTest::newRow("a negative count beside counts") << QList<int>{4, -5, 12} << 16;
        QTest::newRow("ordinary counts") << QList<int>{3, 0, 12} << 15;
    }
    void theSumIsTakenWideAndHeldToIntsRange()
    {
        QFETCH(QList<int>, counts);
        QFETCH(int, sum);
        Settings &s = Settings::standard();
        s.setInt(QStringLiteral("unReadSystem"), counts[0]);
        s.setInt(QStringLiteral("unReadPraise"), counts[1]);
        s.setInt(QStringLiteral("unReadComment"), counts[2]);
        for (int k = 0; k < 3; ++k)
            reply(Kind(k), page(Kind(k), 1, "-1"), Hold::UntilReleased);
        Opener opener;
        m_centre = new MessageViewController;
        m_centre->setDelegate(&opener);
        m_f->openStack({m_centre});
        m_f->nav->pushViewController(new FQBaseViewController, false);
        QCOMPARE(opener.sums, QList<int>{sum});
    }
};

KORVANE_TEST_MAIN(TestMessageCentre)
#include "tst_messagecentre.moc"
