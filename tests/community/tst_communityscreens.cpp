/*
 * Drives the community screens against a local service that answers with prepared replies, then
 * checks the requests sent, the records kept and the pixels drawn. A test builds its own fixture,
 * sets the replies that opening a screen will ask for, opens the screen, waits for request and
 * load, and then acts by finger, signal or direct call. Replies marked as held are let go later,
 * which puts a late answer after a reload, a reused row or a change of member. Settings, the
 * signed-in member, the cached feed page and the shared picture loader outlive a fixture, so they
 * are put back at the end of a test or in cleanup().
 */
#include "communityfixture.h"

#include "community/detail/commentcell.h"
#include "shell/kit/fqmorebutton.h"
#include "community/detail/topicdetailviewcontroller.h"
#include "community/feed/communitytableviewcell.h"
#include "community/feed/communityviewcontroller.h"
#include "community/feed/postcardview.h"
#include "community/personal/personalnoveltyviewcontroller.h"
#include "community/photo/photoshowviewcontroller.h"
#include "community/post/newtopicviewcontroller.h"
#include "community/quiz/questionview.h"
#include "competitions/chart/sevendaychartview.h"
#include "platform/backgroundwork.h"
#include "platform/clock.h"
#include "support/manualclock.h"
#include "platform/notificationcenter.h"
#include "platform/settings.h"
#include "platform/ui/alertview.h"
#include "platform/ui/appfont.h"
#include "platform/ui/imageloader.h"
#include "platform/ui/memoryrelease.h"
#include "platform/ui/outsidetext.h"
#include "platform/ui/shownlabel.h"
#include "platform/ui/progresshud.h"
#include "shell/kit/actionsheet.h"
#include "shell/cache/fqcacheutil.h"
#include "shell/ui/zrtwaitingview.h"
#include "shell/util/util.h"
#include "shell/tabbar/gwtabbar.h"
#include "shell/widgets/fqplaceholdertextview.h"
#include "steps/device/utildevice.h"
#include "shell/ui/loadingview.h"
#include "support/cameraphoto.h"
#include "support/drawncolours.h"
#include "support/fieldlook.h"
#include "support/fingerdrag.h"
#include "support/fingertap.h"
#include "support/longnames.h"
#include "support/hostilefigures.h"
#include "support/devfixture.h"
#include "support/phonescreen.h"
#include "support/servicefigures.h"
#include "support/shellfixture.h"
#include "support/stackedmarks.h"
#include "support/testenv.h"
#include "support/begunrequests.h"
#include "support/testmain.h"
#include "support/testpictures.h"
#include "support/workprobe.h"

#include <QRegularExpression>
#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QScopeGuard>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QVariantAnimation>
#include <QtMath>

#include <algorithm>

using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;

namespace {

// The row is the table's, not the index of the post: with the quiz row on top the first post is
// row 1, without it row 0. A row held by another class of cell, such as the quiz row, gives null
// through the cast.
CommunityTableViewCell *postCell(FeedListViewController *screen, int row)
{
    return qobject_cast<CommunityTableViewCell *>(screen->tableView()->cellForRow({0, row}));
}

// Tells the end of a load, not its start: a screen that has not begun to load also reads as
// settled. Callers therefore wait for the request first and join the two with &&, so a request
// that did not come fails before this wait.
bool settled(FeedListViewController *screen)
{
    return TestWait::until([screen] { return !screen->loading(); });
}

// Keeps the order of the screen's records, so comparing the result with a list such as {12, 11}
// checks which posts are held and how they are sorted in one step.
QList<int> feedIds(const FeedListViewController *screen)
{
    QList<int> ids;
    for (const FeedRef &feed : screen->posts())
        ids << feed->feedId;
    return ids;
}

// A "feed_comment_list" page of one comment by each member of @p uids, with the cursor @p next.
QJsonObject commentPage(const QString &next, const QList<int> &uids)
{
    QJsonArray list;
    // The name is made from the id, 35 giving 人35, so a test can tell from the texts which comment
    // it looks at. An empty list of ids gives a page with an empty list.
    for (int uid : uids)
        list.append(QJsonObject{{"user_id", uid}, {"name", QStringLiteral("人%1").arg(uid)}, {"content", "好"},
                                {"time", 1797206700}});
    return QJsonObject{{"rule", 0}, {"info", QJsonObject{{"next", next}, {"list", list}}}};
}

using StackedMarks::shownCutTexts;
using StackedMarks::stackedFixture;

/// Fills every field the profile banner asks for.
void completeProfile(UserInfo &member)
{
    // The file name matters and not just its presence: banner() puts a .gif name in this place and
    // the banner is shown again, although the other fields stay filled.
    member.setIcon(u"a.jpg"_s);
    member.setNickName(u"n"_s);
    member.setHeight(170);
    member.setWeight(60);
    member.setBirthDay(u"1990-01-01"_s);
    member.setLocationId(3);
}

/// Types @p text into @p widget as the phone's keyboard commits Chinese and emoji.
void typeText(QWidget *widget, const QString &text)
{
    // An input method commit carries a whole string at once, which is how characters without a key
    // of their own arrive. sendEvent() delivers it before returning, so the text is in the widget
    // when the caller looks.
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QCoreApplication::sendEvent(widget, &commit);
}

/// Where @p widget draws anything darker than near-white.
QRect inkBounds(QWidget *widget)
{
    const QImage image = widget->grab().toImage();
    // Uniting a null rectangle with a pixel gives that pixel, so the first dark pixel starts the
    // bounds and later ones widen them. A widget without such a pixel returns an empty rectangle,
    // which callers check before they compare edges.
    QRect ink;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 235)
                ink |= QRect(x, y, 1, 1);
    return ink;
}

// The app's own faces for one test, the application's font as it was after it.
struct AppFontForTheTest {
    // The font member has a default initialiser, which runs before this body, so it holds the font
    // from before apply(). Moving that assignment into the body after apply() would make the
    // destructor put back the app's face instead.
    AppFontForTheTest() { AppFont::apply(); }
    ~AppFontForTheTest() { QApplication::setFont(font); }
    Q_DISABLE_COPY_MOVE(AppFontForTheTest)
    const QFont font = QApplication::font();
};

} // namespace

/// The community screens as a member meets them: the tab with its offline page, paging
/// and quiz row, likes; the personal page; the post detail; the new post; the quiz
/// overlay; the photo viewer.
/// An opener of the post detail that records what it is told.
struct RecordingDetailOpener : TopicDetailViewControllerDelegate
{
    // The flag is cast to int because it is written as a digit: a like of post 11 is kept as "like
    // 11 1", taking it back as "like 11 0". One list holds likes and comments together, so
    // comparing it also checks their order.
    void finishGoodAt(int feedId, bool liked) override { calls << u"like %1 %2"_s.arg(feedId).arg(int(liked)); }
    void finishComment(int feedId) override { calls << u"comment %1"_s.arg(feedId); }
    QStringList calls;
};

// Qt Test runs the private slots in the order they are declared; a slot ending in _data fills the
// table whose rows the slot of the same name is run with, and cleanup() follows after a row. The
// helpers above the slots return null instead of failing, because the check macros return from the
// function they stand in and would not stop the calling test.
class TestCommunityScreens : public QObject
{
    Q_OBJECT
private:
    // One environment serves the whole class, while a CommunityFixture lives for a single run of a
    // test. What is stored here can therefore reach a later test, which is why
    // pendingUploadOnlyWhenTextsDiffer() resets the data before it begins.
    TestEnv m_env;

    struct OpenQuiz
    {
        // Both pointers stay null together when the quiz did not open, so testing the table alone
        // is enough before either is used.
        QuestionView *view = nullptr;
        TableView *table = nullptr;
    };
    /// The quiz opened over a plain screen with the "day_answer" reply's @p info, once its
    /// table shows every option; nothing when it does not.
    static OpenQuiz openQuiz(CommunityFixture &f, const QJsonObject &info)
    {
        // Waits for as many rows as the reply has options. The table stops at seven rows, so a
        // reply with more options has to go through the other overload with the number of rows
        // expected.
        return openQuiz(f, QJsonDocument(QJsonObject{{"info", info}}).toJson(QJsonDocument::Compact),
                        int(info.value("options").toArray().size()));
    }
    /// The quiz opened with the "day_answer" reply @p reply, once its table has @p rows rows.
    static OpenQuiz openQuiz(CommunityFixture &f, const QByteArray &reply, int rows)
    {
        f.open(new FQBaseViewController);
        // Set before start(), which sends the request; a reply set later could miss it.
        f.reply(u"day_answer"_s, reply);
        auto *quiz = new QuestionView;
        f.window.addOverlay(quiz);
        quiz->start();
        auto *table = quiz->findChild<TableView *>(u"tableView"_s);
        // The request alone is not enough to wait for: the rows are built on another thread after
        // the reply, so the table is still empty for a while. Without the second wait a test could
        // ask for a cell that does not exist yet.
        if (!f.waitFor(u"day_answer"_s) || !TestWait::until([&] { return table->numberOfRows(0) == rows; }))
            return {};
        return {quiz, table};
    }

    // Returns null when the page or the quiz check is not answered in time. Left out, the quiz
    // argument becomes a reply without a question, so no quiz row is added and the first post is
    // row 0.
    CommunityViewController *openTab(CommunityFixture &f, const QJsonObject &first, const QJsonObject &quiz = {})
    {
        // Both replies stand before the tab is opened, because opening it sends the quiz check
        // beside the page request.
        f.reply(u"day_answer"_s, quiz.isEmpty() ? QJsonObject{{"rule", 0}} : quiz);
        f.reply(u"feed_list"_s, first);
        auto *tab = new CommunityViewController;
        f.open(tab);
        if (!f.waitFor(u"feed_list"_s) || !settled(tab))
            return nullptr;
        // The quiz check, unless the quiz was answered today, asked beside the page and answered.
        if (!f.service.waitForAnswers())
            return nullptr;
        // Runs what the answers left queued on this thread, so callers meet the table after that
        // work and not in the middle of it.
        QCoreApplication::processEvents();
        return tab;
    }

    /// The detail of post 11 with @p comments as its first comment page.
    TopicDetailViewController *openDetail(CommunityFixture &f, const QJsonObject &comments)
    {
        // The name of this request ends in a blank, and the reply is filed under exactly that
        // name. Without the blank the reply would not belong to the request the screen sends, and
        // the waits below would run out.
        f.reply(u"feed_detail "_s, QJsonObject{{"rule", 0}, {"info", QJsonObject{{"list", post(11)}}}});
        f.reply(u"feed_comment_list"_s, comments);
        auto *detail = new TopicDetailViewController;
        detail->setFid(11);
        f.open(detail);
        if (!f.waitFor(u"feed_detail "_s) || !f.waitFor(u"feed_comment_list"_s))
            return nullptr;
        // Waits for the post and for at least one comment, so a page without comments makes this
        // return null. Tests of a post without comments, or of a post that is gone, open the
        // detail themselves.
        if (!TestWait::until([detail] { return detail->headerFeed() && !detail->comments().isEmpty(); }))
            return nullptr;
        QCoreApplication::processEvents();
        return detail;
    }

private Q_SLOTS:
    // Qt Test calls this after each run of a test, also when a check returned early. State that
    // outlives the fixture is undone here so that a failing test does not spoil the next one.
    void cleanup()
    {
        // With the day's date left in place a later tab would take the quiz as answered and send
        // no check. The second key would keep the home screen from asking its first question,
        // which fingerPagesTheFeed() waits for.
        Settings::standard().remove(u"dailyDateOncePerDay"_s);
        Settings::standard().remove(u"isObtainUserPrivacy"_s);
        // Tests write both good pages and unreadable bytes under this name, and a tab opened
        // offline later would read them.
        FQCacheUtil::removeObjectForName(CommunityViewController::kCacheFileName);
        AppDelegate::instance().setUserInfo(nullptr);
        // Screens closed with deleteLater() are destroyed when their deferred delete event is
        // delivered, and processEvents() called from a test does not deliver those. Sending them
        // by type destroys the screens now, before the next test looks for widgets or counts
        // requests.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The screens that went left a memory release due, on the real clock: it runs now
        // rather than in a later test, where it would empty the picture cache that test reads.
        MemoryRelease::instance().release();
    }

    // A reply of thousands of posts costs what shows: a post's row is measured as it comes
    // near sight (its height kept in the record), at the height its text needs; the rows
    // below stand on a guess until then.
    void aLongFeedMeasuresOnlyThePostsNearSight()
    {
        CommunityFixture f;
        QVERIFY(f.start());
        QList<int> fids;
        for (int i = 0; i < 5000; ++i)
            fids << 100000 + i;
        auto *tab = openTab(f, feedPage(u"-1"_s, fids));
        QVERIFY(tab);
        QCOMPARE(tab->posts().size(), 5000);
        const QSize screen = CommunityUi::mainScreenSize();
        // A record keeps the screen size its height was measured for. Comparing that with the
        // present size counts the posts whose height is real; the others still stand on the guess.
        const auto measured = [&] {
            int count = 0;
            for (const FeedRef &post : tab->posts())
                count += post->heightMeasuredFor == screen ? 1 : 0;
            return count;
        };
        // An upper limit and not an exact number, as the rows near sight depend on their text and
        // on the screen. Measuring the whole list would give 5000.
        QVERIFY2(measured() < 20, qPrintable(QString::number(measured())));
        TableView *table = tab->tableView();
        const auto rowsMatch = [&] {
            // Looks at the cells in sight and skips those that show no post. A cell's height is a
            // whole number and the text's height may not be, hence the rounding up: a text that
            // needs 120.2 must have a row of 121.
            for (TableViewCell *cell : table->visibleCells()) {
                if (auto *row = qobject_cast<CommunityTableViewCell *>(cell); row && row->feed()) {
                    if (row->height() != qCeil(CommunityTableViewCell::getCellHeightWithModel(*row->feed())))
                        return false;
                }
            }
            return true;
        };
        QVERIFY(rowsMatch());
        // Jumps over nearly the whole list in one step, which puts the guessed heights to the
        // test: the rows at the end must be measured and laid out right when they come into sight.
        table->scrollToRow({0, table->numberOfRows(0) - 1}, TableView::ScrollPosition::Bottom);
        QVERIFY(rowsMatch());
        // The count includes the rows measured at the top. Fewer than 20 there and about as many
        // at the end stay under 40, while measuring the rows that were jumped over would add
        // thousands.
        QVERIFY2(measured() < 40, qPrintable(QString::number(measured())));
    }

    // Follows the cursor through three requests: "0" asks for the first page, "2" is the value the
    // first reply gave for the next one, and a pull-down starts again from the beginning. Between
    // them the cursor "-1" must stop the paging.
    void firstPageReplacesAndCaches()
    {
        CommunityFixture f;
        QVERIFY(f.start());
        auto *tab = openTab(f, feedPage(u"2"_s, {11, 12}));
        QVERIFY(tab);
        // The reference values of a first page: the cursor "0", a params field without text, and
        // the id of the member the fixture signs in, 42.
        const auto first = f.sent("feed_list").first();
        QCOMPARE(first.field(u"next"_s), u"0"_s);
        QCOMPARE(first.field(u"params"_s), QString());
        QCOMPARE(first.field(u"user_id"_s), u"42"_s);
        QCOMPARE(tab->posts().size(), 2);
        BackgroundWork::waitForDone(); // the cache is written off the UI thread
        QVERIFY(FQCacheUtil::objectFromFile(CommunityViewController::kCacheFileName).isValid());
        grabForEyes(&f.window, u"community-375"_s);

        f.reply(u"feed_list"_s, feedPage(u"-1"_s, {13}));
        // The pull is made on the table through the window, where footerRereshing() further down
        // calls the same step directly.
        pullUp(tab->tableView(), &f.window);
        QVERIFY(f.waitFor(u"feed_list"_s, 2) && settled(tab));
        QCOMPARE(f.sent("feed_list").last().field(u"next"_s), u"2"_s);
        QCOMPARE(tab->posts().size(), 3);
        // The cache still holds the first page.
        const auto cached = ZRTFeed::feedArrayWithDic(
            ReplyValue::fromJson(QJsonValue::fromVariant(FQCacheUtil::objectFromFile(CommunityViewController::kCacheFileName))));
        // Two posts and not three: the second page was added to the list on the screen but not to
        // the file. A tab opened offline would otherwise show a list cut at wherever the member
        // stopped paging.
        QCOMPARE(cached->size(), 2);
        // "-1": nothing is sent.
        tab->footerRereshing();
        // The footer refresh still sends the quiz check. Waiting for that answer gives an unwanted
        // page request time to show up, so the unchanged count of two means something.
        QVERIFY(f.service.waitForAnswers());
        QCOMPARE(f.sent("feed_list").size(), 2);

        // A pull-down replaces the list; an empty first page shows the notice.
        f.reply(u"feed_list"_s, feedPage(u"-1"_s, {}));
        tab->headerRereshing();
        // The list must be emptied by the reply and not just left alone: the three earlier posts
        // are gone, and with nothing to show the notice label becomes visible.
        QVERIFY(f.waitFor(u"feed_list"_s, 3) && settled(tab));
        QCOMPARE(tab->posts().size(), 0);
        QVERIFY(tab->findChild<QLabel *>(u"remindView"_s)->isVisible());
    }

    void lateLoadMoreIsDropped()
    {
        CommunityFixture f;
        QVERIFY(f.start());
        auto *tab = openTab(f, feedPage(u"2"_s, {11, 12}));
        QVERIFY(tab);
        // The load-more reply arrives after the pull-down's.
        f.service.enqueueReply(u"feed_list"_s, TestService::Reply::json(feedPage(u"3"_s, {21, 22})).held());
        // Replies are given out in the order they were queued, so the held page with 21 and 22
        // goes to the footer request and this one to the pull-down. Swapping the two lines would
        // hold the refresh instead.
        f.reply(u"feed_list"_s, feedPage(u"5"_s, {31}));
        tab->footerRereshing();
        // The footer request has to be out before the pull-down starts, or the two requests could
        // take each other's replies.
        QVERIFY(TestWait::until([&] { return f.sent("feed_list").size() == 2; }));
        tab->headerRereshing();
        QVERIFY(TestWait::until([&] { return tab->posts().size() == 1; }));
        f.service.sendDelayedNow();
        // A page that is dropped leaves nothing to wait for, so the test waits for the answers and
        // the work they start. Checking straight after the release would pass even if the late
        // page were added a moment later.
        QVERIFY(f.service.waitForAnswersAndTheirWork());
        QCOMPARE(f.sent("feed_list").size(), 3);
        QCOMPARE(tab->posts().size(), 1);
        QCOMPARE(tab->posts().first()->feedId, 31);
        // The cursor is part of what the late page must not touch. With "3" taken over from it,
        // the next pull-up would continue the old list beneath the new first page.
        QCOMPARE(tab->nextID(), u"5"_s);
        QVERIFY(!tab->loading());
        // The file is written on another thread, so the write is waited for before reading. It
        // must hold post 31, the page of the pull-down, and not 21 from the late reply.
        BackgroundWork::waitForDone();
        const auto cached = ZRTFeed::feedArrayWithDic(
            ReplyValue::fromJson(QJsonValue::fromVariant(FQCacheUtil::objectFromFile(CommunityViewController::kCacheFileName))));
        QCOMPARE(cached->first()->feedId, 31);
    }

    // Six page requests are sent with the cursors 0, 2, 3, 4, 0 and 2. The fourth is held back and
    // overtaken by the fifth, so the sixth must continue from the cursor of the fifth reply and
    // not from the "5" of the late fourth.
    void fingerPagesTheFeed()
    {
        CommunityFixture f;
        QVERIFY(f.start(QSize(320, 568)));
        f.reply(u"day_answer"_s, QJsonObject{{"rule", 0}});
        f.reply(u"feed_list"_s, feedPage(u"2"_s, {11, 12}));
        ShellFixture shell(f.window);
        // The home screen's first question, once it stands, is answered before the member goes on.
        AlertView *consent = nullptr;
        QTRY_VERIFY((consent = f.window.findChild<AlertView *>()));
        // The button is found by its text, since the question has more than one and a wrong one
        // would give another answer.
        for (auto *button : consent->findChildren<QPushButton *>())
            if (button->text() == u"接受"_s)
                FINGER_TAP(button);
        // Accepts both ways for the question to go away, deleted or hidden. Going on while it
        // still covers the window would send the following taps to it.
        QTRY_VERIFY(!f.window.findChild<AlertView *>() || !f.window.findChild<AlertView *>()->isVisible());
        shell.tabs->setSelectedIndex(GWTabBarController::kCommunityTab);
        CommunityViewController *tab = shell.community;
        QVERIFY(f.waitFor(u"feed_list"_s) && settled(tab));

        // Each pull-up brings the page the cursor names, below the rows already shown.
        f.reply(u"feed_list"_s, feedPage(u"3"_s, {13}));
        pullUp(tab->tableView(), &f.window);
        QVERIFY(f.waitFor(u"feed_list"_s, 2) && settled(tab));
        QCOMPARE(f.sent("feed_list").last().field(u"next"_s), u"2"_s);
        QCOMPARE(feedIds(tab), (QList<int>{11, 12, 13}));
        QCOMPARE(tab->moreButton()->text(), u"加载更多"_s);
        f.reply(u"feed_list"_s, feedPage(u"4"_s, {14}));
        // The button under the list takes the same way as a pull-up: one request with the current
        // cursor, and the new post below those already shown.
        FINGER_TAP(tab->moreButton());
        QVERIFY(f.waitFor(u"feed_list"_s, 3) && settled(tab));
        QCOMPARE(f.sent("feed_list").last().field(u"next"_s), u"3"_s);
        QCOMPARE(feedIds(tab), (QList<int>{11, 12, 13, 14}));

        // A pull-up still on its way when a double tap on the tab refreshes: its late page
        // is not put under the new first page.
        f.service.enqueueReply(u"feed_list"_s, TestService::Reply::json(feedPage(u"5"_s, {15})).held());
        pullUp(tab->tableView(), &f.window);
        QVERIFY(TestWait::until([&] { return f.sent("feed_list").size() == 4; }));
        QCOMPARE(f.sent("feed_list").last().field(u"next"_s), u"4"_s);
        f.reply(u"feed_list"_s, feedPage(u"2"_s, {21, 22}));
        // A second way into the refresh: two quick clicks on the community tab while it is already
        // selected. It must win over the pull-up still waiting for its answer.
        QTest::mouseDClick(shell.tabs->tabBar()->tabs().at(GWTabBarController::kCommunityTab), Qt::LeftButton);
        QVERIFY(TestWait::until([&] { return feedIds(tab) == QList<int>{21, 22}; }));
        QCOMPARE(f.sent("feed_list").last().field(u"next"_s), u"0"_s);
        f.service.sendDelayedNow();
        // As with any reply that must change nothing, the wait covers the work after the answer
        // too, before the list is compared again.
        QVERIFY(f.service.waitForAnswersAndTheirWork());
        QCOMPARE(feedIds(tab), (QList<int>{21, 22}));
        QVERIFY(!tab->loading());

        // The next pull-up continues from the new first page.
        f.reply(u"feed_list"_s, feedPage(u"-1"_s, {23}));
        pullUp(tab->tableView(), &f.window);
        // Six requests by now, counting the held one. Its late answer gave "5", yet the cursor
        // sent is "2".
        QVERIFY(f.waitFor(u"feed_list"_s, 6) && settled(tab));
        QCOMPARE(f.sent("feed_list").last().field(u"next"_s), u"2"_s);
        QCOMPARE(feedIds(tab), (QList<int>{21, 22, 23}));
    }

    void feedEndClearsTheTabBar_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<bool>("banner");
        QTest::newRow("320x568") << QSize(320, 568) << false;
        QTest::newRow("375x667") << QSize(375, 667) << false;
        QTest::newRow("414x736") << QSize(414, 736) << false;
        QTest::newRow("375x667, profile banner") << QSize(375, 667) << true;
    }
    // Checks the end of the list in window coordinates, because table, tab bar and row have
    // different parents and their own positions cannot be compared directly.
    void feedEndClearsTheTabBar()
    {
        // Released at the end, the last post rests above the tab bar, its buttons within reach.
        QFETCH(QSize, screen);
        QFETCH(bool, banner);
        CommunityFixture f;
        QVERIFY(f.start(screen));
        // The member the fixture signs in lacks parts of the profile, so the banner shows by
        // default. The rows without a banner complete a copy of the record and sign that in before
        // the shell is built.
        if (!banner) {
            auto member = std::make_shared<UserInfo>(*AppDelegate::instance().userInfo());
            completeProfile(*member);
            AppDelegate::instance().setUserInfo(member);
        }
        f.reply(u"day_answer"_s, QJsonObject{{"rule", 0}});
        // The eight posts belong to member 42, the signed-in one, so that the delete button is
        // shown on the last row and can be checked with the others.
        f.reply(u"feed_list"_s, feedPage(u"-1"_s, {11, 12, 13, 14, 15, 16, 17, 18}, 42));
        // The home screen's first question was answered on an earlier day.
        Settings::standard().setBool(u"isObtainUserPrivacy"_s, true);
        // Built after the setting above is written: the home screen would otherwise ask its
        // question over the window, and the pull below would land on that.
        ShellFixture shell(f.window);
        shell.tabs->setSelectedIndex(GWTabBarController::kCommunityTab);
        CommunityViewController *tab = shell.community;
        QVERIFY(f.waitFor(u"feed_list"_s) && settled(tab));
        QCOMPARE(tab->findChild<QWidget *>(u"userDataView"_s)->isVisible(), banner);

        pullUp(tab->tableView(), &f.window);
        QVERIFY(!tab->tableView()->isDragging());
        const int barTop = screen.height() - GWTabBar::kHeight;
        QCOMPARE(shell.tabs->tabBar()->mapTo(&f.window, QPoint(0, 0)).y(), barTop);
        // Row 7 is the eighth and last post, since the reply without a question adds no quiz row.
        // With such a row on top it would be the seventh.
        CommunityTableViewCell *last = postCell(tab, 7);
        QVERIFY(last && last->isVisible());
        const QRect onScreen(last->mapTo(&f.window, QPoint(0, 0)), last->size());
        // QRect::bottom() is the last row of pixels inside the rectangle, so being less than the
        // bar's top means that the post ends above the bar without sharing a pixel. The next check
        // keeps the post's top below the table's upper edge, so the post is in sight as a whole.
        QVERIFY2(onScreen.bottom() < barTop, qPrintable(QString::number(onScreen.bottom())));
        QVERIFY(onScreen.top() >= tab->tableView()->mapTo(&f.window, QPoint(0, 0)).y());
        // Its buttons take the finger, not the bar.
        for (const char *name : {"deleteBtn", "goodBtn", "commentBtn"}) {
            auto *button = last->findChild<QPushButton *>(QLatin1String(name));
            QVERIFY2(button->isVisible(), name);
            const QPoint centre = button->mapTo(&f.window, button->rect().center());
            // childAt() returns the topmost visible widget at a point. If the bar or another
            // overlay covered the button, that widget would come back instead, although the button
            // still counts as visible.
            QCOMPARE(f.window.childAt(centre), button);
        }
        grabForEyes(&f.window, u"community-end-%1x%2%3"_s.arg(screen.width()).arg(screen.height()).arg(banner ? "-banner" : ""));
    }

    // Covers a tab that starts from the file: the posts are shown, but paging waits until a
    // refresh over the network has brought a real cursor.
    void offlineShowsTheCachedPage()
    {
        CommunityFixture f;
        QVERIFY(f.start());
        // Written in the shape of the service's own reply and before the tab is created, because
        // the tab reads the file when it opens.
        FQCacheUtil::writeObject(QJsonDocument(feedPage(u"2"_s, {41, 42, 43})).object().toVariantMap(),
                                 CommunityViewController::kCacheFileName);
        f.online = false;
        RequestWatch watch;
        auto *tab = new CommunityViewController;
        f.open(tab);
        QTRY_COMPARE(tab->posts().size(), 3);
        // The stored page says "2", yet the tab takes "-1". Paging on from an old cursor would put
        // fresh posts under a list that may long have changed.
        QCOMPARE(tab->nextID(), u"-1"_s);
        QCOMPARE(watch.begun(), 0); // no page, no quiz check
        tab->footerRereshing();
        // One request, the quiz check that every footer refresh makes: no page.
        QCOMPARE(watch.begun(), 1);
        QVERIFY(f.waitFor(u"day_answer"_s));
        // The test service goes on answering while the app counts as offline, as the quiz check
        // just showed. A page request would therefore have been recorded here and not lost on the
        // way.
        QVERIFY(f.sent("feed_list").isEmpty());
        f.online = true;
        f.reply(u"feed_list"_s, feedPage(u"-1"_s, {44}));
        tab->headerRereshing();
        QVERIFY(f.waitFor(u"feed_list"_s) && settled(tab));
        QCOMPARE(f.sent("feed_list").first().field(u"next"_s), u"0"_s);
        // One post and not four: the first page from the network replaces the cached ones.
        QCOMPARE(tab->posts().size(), 1);
    }

    void corruptCacheReadsAsAbsent()
    {
        CommunityFixture f;
        QVERIFY(f.start());
        QFile file(FQCacheUtil::documentDirectory() + u"/"_s + CommunityViewController::kCacheFileName);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Plain text that is no stored page. Reading it must end as if there were no file, with an
        // empty list and the cursor that stops paging.
        file.write("not an archive");
        file.close();
        f.online = false;
        auto *tab = new CommunityViewController;
        f.open(tab);
        BackgroundWork::waitForDone(); // the file is read off the UI thread
        // The result of the read is handed back to this thread as an event. Without running it,
        // the list would be empty merely because the result had not arrived, and the check would
        // prove nothing.
        QCoreApplication::processEvents();
        QCOMPARE(tab->posts().size(), 0);
        QCOMPARE(tab->nextID(), u"-1"_s);
    }

    void quizRowAndLikes()
    {
        CommunityFixture f;
        QVERIFY(f.start());
        // Fixes the day that decides whether the quiz was answered, and lets the test move time by
        // itself for the mark that shows for one second.
        ScopedManualClock clock(QDateTime(QDate(2026, 12, 14), QTime(9, 0), QTimeZone("Asia/Shanghai")));
        auto *tab = openTab(f, feedPage(u"-1"_s, {11, 12}),
                            QJsonObject{{"info", QJsonObject{{"question", "q"}, {"id", 3}}}});
        QVERIFY(tab);
        QTRY_COMPARE(tab->questionPerDay(), 1);
        // One quiz row and two posts. The posts are therefore found one row lower than their place
        // in posts(), which is why post 11 is taken from row 1.
        QCOMPARE(tab->tableView()->numberOfRows(0), 3);
        QVERIFY(qobject_cast<CommunityQuestionTableViewCell *>(tab->tableView()->cellForRow({0, 0})));
        CommunityTableViewCell *cell = postCell(tab, 1);
        QCOMPARE(cell->feed()->feedId, 11);

        f.reply(u"feed_praise"_s, QJsonObject{{"code", 1}});
        FINGER_TAP(cell->card()->goodBtn());
        QVERIFY(f.waitFor(u"feed_praise"_s));
        const auto like = f.sent("feed_praise").first();
        QCOMPARE(like.field(u"fid"_s), u"11"_s);
        // The type is taken from the state before the tap: "0" for a post not yet liked, "1"
        // further down to take the like back. Code 1 in the reply means that the service accepted
        // it.
        QCOMPARE(like.field(u"type"_s), u"0"_s);
        QTRY_VERIFY(cell->card()->goodBtn()->isChecked());
        QCOMPARE(cell->card()->goodLabel()->text(), u"1"_s);
        QVERIFY(!cell->card()->goodLabel()->isHidden());
        QCOMPARE(tab->posts().first()->me, u"1"_s);
        QVERIFY(cell->card()->plusOneImageView()->isVisible());
        // The two steps frame the end of the mark: it is still there after 999 ms and gone after
        // 1000. On the real clock such a border could not be checked without sleeping.
        clock->advance(999ms);
        QVERIFY(cell->card()->plusOneImageView()->isVisible());
        clock->advance(1ms);
        QVERIFY(!cell->card()->plusOneImageView()->isVisible());

        f.reply(u"feed_praise"_s, QJsonObject{{"code", 1}});
        FINGER_TAP(cell->card()->goodBtn());
        QVERIFY(f.waitFor(u"feed_praise"_s, 2));
        QCOMPARE(f.sent("feed_praise").last().field(u"type"_s), u"1"_s);
        QTRY_VERIFY(!cell->card()->goodBtn()->isChecked());
        // Back at zero likes the label is hidden and not shown as "0", while the record itself
        // returns to a count of 0.
        QVERIFY(cell->card()->goodLabel()->isHidden());
        QCOMPARE(tab->posts().first()->goodAtCount, 0);

        // Code 0 is a refusal. The button must end unchecked and the member gets a notice, so a
        // like the service did not take does not stay on the screen.
        f.reply(u"feed_praise"_s, QJsonObject{{"code", 0}});
        FINGER_TAP(cell->card()->goodBtn());
        QVERIFY(f.waitFor(u"feed_praise"_s, 3));
        QTRY_COMPARE(f.toast(), u"点赞失败！"_s);
        QVERIFY(!cell->card()->goodBtn()->isChecked());

        // The quiz answered today: closing the overlay drops the row.
        Settings::standard().setString(u"dailyDateOncePerDay"_s, Util::getCurrentDate());
        // The same notification the quiz overlay posts when it closes, see quiz(). The tab
        // compares the stored day with today and drops its row before post() returns, so no wait
        // is needed and post 11 moves up to row 0.
        NotificationCenter::defaultCenter().post(u"NOTIFICATION_DAILY_QUESTION_UPDATE"_s);
        QCOMPARE(tab->questionPerDay(), 0);
        QCOMPARE(postCell(tab, 0)->feed()->feedId, 11);
    }

    void likeReplyAfterTheRowWasReused()
    {
        CommunityFixture f;
        QVERIFY(f.start());
        QList<int> fids;
        // Thirty posts are more than the screen shows, so that scrolling to the end takes the
        // first one out of sight.
        for (int fid = 100; fid < 130; ++fid)
            fids << fid;
        auto *tab = openTab(f, feedPage(u"-1"_s, fids));
        QVERIFY(tab);
        CommunityTableViewCell *cell = postCell(tab, 0);
        f.service.enqueueReply(u"feed_praise"_s, TestService::Reply::json(QJsonObject{{"code", 1}}).held());
        FINGER_TAP(cell->card()->goodBtn());
        // The tapped row's cell goes back to the pool and shows another post before the reply.
        tab->tableView()->setContentOffset(tab->tableView()->contentLength() - tab->tableView()->height());
        QCoreApplication::processEvents();
        QVERIFY(f.waitFor(u"feed_praise"_s));
        f.service.sendDelayedNow();
        // The record of the liked post is what must change, although no cell shows that post at
        // this moment.
        QTRY_COMPARE(tab->posts().first()->me, u"1"_s);
        // If the reply were written into the cell that was tapped, the post now shown by that cell
        // would appear liked. The number in the failure message names that post.
        for (TableViewCell *visible : tab->tableView()->visibleCells()) {
            auto *shown = qobject_cast<CommunityTableViewCell *>(visible);
            if (shown && shown->feed())
                QVERIFY2(!shown->card()->goodBtn()->isChecked(), qPrintable(QString::number(shown->feed()->feedId)));
        }
        tab->tableView()->setContentOffset(0);
        QCoreApplication::processEvents();
        // The row is filled again from the record, so the like that arrived out of sight shows as
        // soon as the post comes back.
        QVERIFY(postCell(tab, 0)->card()->goodBtn()->isChecked());
        QCOMPARE(postCell(tab, 0)->card()->goodLabel()->text(), u"1"_s);
    }

    // A pull-down while a like is on its way brings the posts again, as new records in another
    // order: the reply lands on the liked post's record now and whichever cell shows it, on
    // either list of posts.
    void aLikeAnsweredAfterAReloadLandsOnItsRow_data()
    {
        QTest::addColumn<bool>("personal");
        QTest::newRow("community tab") << false;
        QTest::newRow("personal page") << true;
    }
    // Runs the same steps on both screens that share the feed list. A like has to find its post by
    // id, as after the reload neither the row nor the record it was tapped on is the right one.
    void aLikeAnsweredAfterAReloadLandsOnItsRow()
    {
        QFETCH(bool, personal);
        CommunityFixture f;
        QVERIFY(f.start());
        FeedListViewController *screen = nullptr;
        if (personal) {
            f.reply(u"every_day_pace"_s, QJsonObject{{"rule", 0}, {"info", QJsonObject{}}});
            f.reply(u"feed_list"_s, feedPage(u"-1"_s, {11, 12}));
            auto *page = new PersonalNoveltyViewController;
            page->setUserID(7);
            f.open(page);
            QVERIFY(f.waitFor(u"feed_list"_s) && f.waitFor(u"every_day_pace"_s) && settled(page));
            screen = page;
        } else {
            screen = openTab(f, feedPage(u"-1"_s, {11, 12}));
            // The pull-down further down sends the quiz check again on the community tab, so that
            // request gets its own reply. The personal page has no such check in this test.
            f.reply(u"day_answer"_s, QJsonObject{{"rule", 0}});
        }
        QVERIFY(screen);
        f.service.enqueueReply(u"feed_praise"_s, TestService::Reply::json(QJsonObject{{"code", 1}}).held());
        postCell(screen, 0)->card()->goodBtn()->click();
        // The personal page shows its loading view until the like is answered.
        QTRY_COMPARE(f.sent("feed_praise").size(), 1);
        QCOMPARE(f.sent("feed_praise").first().field(u"fid"_s), u"11"_s);

        // The same two posts the other way round. Post 11 goes from row 0 to row 1, so a like put
        // on the old row would show up on post 12.
        f.reply(u"feed_list"_s, feedPage(u"-1"_s, {12, 11}));
        screen->headerRereshing();
        QTRY_COMPARE(feedIds(screen), (QList<int>{12, 11}));
        f.service.sendDelayedNow();
        QTRY_COMPARE(screen->posts().last()->me, u"1"_s);
        QCOMPARE(screen->posts().last()->goodAtCount, 1);
        // The neighbour is checked as well, in its record here and on its button below. A like
        // landing on the old position would leave the list with one like too, only on the wrong
        // post.
        QCOMPARE(screen->posts().first()->me, u"0"_s);
        QVERIFY(postCell(screen, 1)->card()->goodBtn()->isChecked());
        QCOMPARE(postCell(screen, 1)->card()->goodLabel()->text(), u"1"_s);
        QVERIFY(!postCell(screen, 0)->card()->goodBtn()->isChecked());
    }

    // The post detail opened from the list tells its like and comment by the post's id: a
    // pull-down while it was open replaced the record it was opened with.
    void theDetailsAnswersLandOnTheListsRecordAfterAReload()
    {
        CommunityFixture f;
        QVERIFY(f.start());
        FeedListViewController *screen = openTab(f, feedPage(u"-1"_s, {11, 12}));
        QVERIFY(screen);
        f.reply(u"day_answer"_s, QJsonObject{{"rule", 0}});
        f.reply(u"feed_detail "_s, QJsonObject{{"rule", 0}, {"info", QJsonObject{{"list", post(11)}}}});
        f.reply(u"feed_comment_list"_s, QJsonObject{{"rule", 0}, {"info", QJsonObject{{"next", "-1"}, {"list", QJsonArray{}}}}});
        // Emits the table's own signal in place of a tap, which opens the detail over the list
        // without depending on where the row stands.
        Q_EMIT screen->tableView()->didSelectRow({0, 0});
        QVERIFY(f.waitFor(u"feed_detail "_s) && f.waitFor(u"feed_comment_list"_s));
        auto *detail = f.window.findChild<TopicDetailViewController *>();
        QVERIFY(detail);
        QTRY_VERIFY(detail->headerFeed());

        f.reply(u"feed_list"_s, feedPage(u"-1"_s, {12, 11}));
        // Refreshes the list underneath while the detail stays open, which replaces the record the
        // detail was opened with.
        screen->headerRereshing();
        QTRY_COMPARE(feedIds(screen), (QList<int>{12, 11}));

        f.reply(u"feed_praise"_s, QJsonObject{{"code", 1}});
        FINGER_TAP(detail->findChild<QPushButton *>(u"bottomGoodAtBtn"_s));
        // Post 11 is the last one after the reload. The detail reports the id, and the list looks
        // up the record that now carries it.
        QTRY_COMPARE(screen->posts().last()->me, u"1"_s);
        QCOMPARE(screen->posts().last()->goodAtCount, 1);
        f.reply(u"feed_comment"_s, QJsonObject{{"code", 1}});
        FINGER_TAP(detail->findChild<QPushButton *>(u"showCommentBtn"_s));
        // Text is put in after the comment bar was opened and before the send button is tapped;
        // the reply was set earlier, so it is there when the tap sends the request.
        detail->findChild<QLineEdit *>(u"commentTextField"_s)->setText(u"好"_s);
        FINGER_TAP(detail->findChild<QPushButton *>(u"sendBtn"_s));
        QTRY_COMPARE(screen->posts().last()->commentCount, 1);
        QCOMPARE(screen->posts().first()->me, u"0"_s);
        QCOMPARE(screen->posts().first()->goodAtCount, 0);
        QCOMPARE(screen->posts().first()->commentCount, 0);
    }

    void noQuizCheckWhenAnsweredToday()
    {
        CommunityFixture f;
        QVERIFY(f.start());
        // Has to be written before the tab opens, as the check is made or left out at that moment.
        // openTab() still sets a reply for it, which then goes unused.
        Settings::standard().setString(u"dailyDateOncePerDay"_s, Util::getCurrentDate());
        auto *tab = openTab(f, feedPage(u"-1"_s, {11}));
        QVERIFY(tab);
        QVERIFY(f.service.waitForAnswers());
        QVERIFY(f.sent("day_answer").isEmpty());
        QCOMPARE(tab->questionPerDay(), 0);
    }

    void banner_data()
    {
        QTest::addColumn<QString>("icon");
        QTest::addColumn<bool>("shown");
        QTest::newRow("99 percent") << "a.gif" << true; // no picture: 80
        QTest::newRow("100 percent") << "a.jpg" << false;
    }
    void banner()
    {
        QFETCH(QString, icon);
        QFETCH(bool, shown);
        CommunityFixture f;
        QVERIFY(f.start(QSize(320, 568)));
        // Works on a copy of the signed-in record and signs that in, so the tab meets a complete
        // new record when it opens.
        auto member = std::make_shared<UserInfo>(*AppDelegate::instance().userInfo());
        completeProfile(*member);
        member->setIcon(icon);
        AppDelegate::instance().setUserInfo(member);
        auto *tab = openTab(f, feedPage(u"-1"_s, {11}));
        QVERIFY(tab);
        QCOMPARE(tab->findChild<QWidget *>(u"userDataView"_s)->isVisible(), shown);
        // The banner takes 28 points between the top area and the table, which starts at 92
        // instead of 64 when it shows. Without the shift it would cover the first row.
        QCOMPARE(tab->tableView()->y(), shown ? 92 : 64);
        grabForEyes(&f.window, shown ? u"community-320-banner"_s : u"community-320"_s);
    }

    void deleteOwnPost()
    {
        CommunityFixture f;
        QVERIFY(f.start());
        auto *tab = openTab(f, feedPage(u"-1"_s, {11, 12}, 42));
        QVERIFY(tab);
        // Row 1 is post 12, as there is no quiz row, and the request must name that id.
        CommunityTableViewCell *cell = postCell(tab, 1);
        QVERIFY(cell->card()->deleteBtn()->isVisible());
        FINGER_TAP(cell->card()->deleteBtn());
        QCOMPARE(ZRTWaitingView::onKeyWindow().size(), 1);
        f.reply(u"feed_del"_s, QJsonObject{{"code", 1}});
        // The tap brought up a view that asks again; this call is the step its confirmation leads
        // to. The reply is set before it because it sends the request, and the view is dismissed
        // by hand as the test skipped its button.
        tab->finishDeleteBtnClicked();
        ZRTWaitingView::dissmiss();
        QVERIFY(f.waitFor(u"feed_del"_s));
        QCOMPARE(f.sent("feed_del").first().field(u"fid"_s), u"12"_s);
        QTRY_COMPARE(tab->posts().size(), 1);
        QCOMPARE(f.toast(), u"删除成功!"_s);
    }

    // A pull-down while the delete is on its way brings the posts again as new records: the
    // confirmed delete still takes the post off the list.
    void aDeleteAnsweredAfterAReloadRemovesItsPost()
    {
        CommunityFixture f;
        QVERIFY(f.start());
        auto *tab = openTab(f, feedPage(u"-1"_s, {11, 12}, 42));
        QVERIFY(tab);
        FINGER_TAP(postCell(tab, 1)->card()->deleteBtn());
        // Held so that the pull-down can finish first. The request has to be seen before the new
        // page is asked for, so it is certain that the delete belongs to the old list.
        f.service.enqueueReply(u"feed_del"_s, TestService::Reply::json(QJsonObject{{"code", 1}}).held());
        tab->finishDeleteBtnClicked();
        ZRTWaitingView::dissmiss();
        QTRY_COMPARE(f.sent("feed_del").size(), 1);
        QCOMPARE(f.sent("feed_del").first().field(u"fid"_s), u"12"_s);

        f.reply(u"day_answer"_s, QJsonObject{{"rule", 0}});
        f.reply(u"feed_list"_s, feedPage(u"-1"_s, {12, 11}, 42));
        tab->headerRereshing();
        QTRY_COMPARE(feedIds(tab), (QList<int>{12, 11}));
        f.service.sendDelayedNow();
        // Post 12 was in row 1 when it was deleted and is in row 0 now. Removing by the old row
        // would take 11 away, and looking for the old record would take nothing.
        QTRY_COMPARE(feedIds(tab), QList<int>{11});
        QCOMPARE(postCell(tab, 0)->feed()->feedId, 11);
    }

    // The highest day gets a bar of 40 and the others their share: 5000 of 123456 steps give 5000
    // * 40 / 123456, about 1.62. Steps may come as a number or as text. A count such as 123456 is
    // written in units of ten thousand, 12.3万, while 10000 is still written out.
    void personalChart_data()
    {
        QTest::addColumn<QJsonObject>("days");
        QTest::addColumn<QList<qreal>>("bars"); // 12-8 to 12-14
        QTest::addColumn<QStringList>("counts");
        QTest::newRow("three days") << QJsonObject{{"2026-12-08", 5000}, {"2026-12-10", "10000"}, {"2026-12-14", 123456}}
                                    << QList<qreal>{5000 * 40 / 123456.0, 0, 10000 * 40 / 123456.0, 0, 0, 0, 40}
                                    << QStringList{"5000", "0", "10000", "0", "0", "0", "12.3万"};
        // The scale is taken from the whole reply and not just from the seven days shown: with
        // 246912 steps in November the 123456 of today reach half the height, 20, although no
        // visible bar is higher.
        QTest::newRow("larger value outside the week")
            << QJsonObject{{"2026-11-01", 246912}, {"2026-12-14", 123456}} << QList<qreal>{0, 0, 0, 0, 0, 0, 20}
            << QStringList{"0", "0", "0", "0", "0", "0", "12.3万"};
        QTest::newRow("no steps") << QJsonObject{} << QList<qreal>{0, 0, 0, 0, 0, 0, 0}
                                  << QStringList{"0", "0", "0", "0", "0", "0", "0"};
    }
    void personalChart()
    {
        QFETCH(QJsonObject, days);
        QFETCH(QList<qreal>, bars);
        QFETCH(QStringList, counts);
        CommunityFixture f;
        QVERIFY(f.start(QSize(320, 568)));
        // The chart ends with today, so the date has to be fixed for the seven columns to be 12-8
        // to 12-14. Column 0 is the oldest day and column 6 today.
        ScopedManualClock clock(QDateTime(QDate(2026, 12, 14), QTime(9, 0), QTimeZone("Asia/Shanghai")));
        f.reply(u"every_day_pace"_s, QJsonObject{{"rule", 0}, {"info", days}});
        f.reply(u"feed_list"_s, feedPage(u"-1"_s, {}, 9));
        auto *page = new PersonalNoveltyViewController;
        page->setUserID(9);
        f.open(page);
        QVERIFY(f.waitFor(u"feed_list"_s) && f.waitFor(u"every_day_pace"_s) && settled(page));
        SevenDayChartView *chart = page->chartView();
        QTRY_COMPARE(chart->countText(6), counts.last());
        QCOMPARE(chart->dateText(0), u"12-8"_s);
        QCOMPARE(chart->barFill(), QColor(0xff, 0xf0, 0xc4));
        for (int i = 0; i < 7; ++i) {
            QCOMPARE(chart->countText(i), counts.at(i));
            // Compared with a small tolerance, since the heights come from a division and need not
            // be equal to the last bit.
            QVERIFY2(qAbs(chart->barRect(i).height() - bars.at(i)) < 1e-6, qPrintable(QString::number(i)));
        }
        // The empty page: the notice under the header.
        QVERIFY(page->findChild<QLabel *>(u"toastView"_s));
        grabForEyes(&f.window, u"personal-320"_s);
    }

    void personalPage()
    {
        CommunityFixture f;
        QVERIFY(f.start());
        f.reply(u"every_day_pace"_s, QJsonObject{{"rule", 0}, {"info", QJsonObject{{"2026-12-14", 100}}}});
        QJsonObject first = feedPage(u"2"_s, {51, 52}, 9);
        // Objects taken out of a QJsonObject are copies. The inner one is changed and then put
        // back, otherwise the reply would go out without the member's details.
        QJsonObject info = first["info"].toObject();
        info["uinfo"] = QJsonObject{{"name", "李四"}, {"icon", "l.png"}, {"cname", "示例公司"}, {"gname", "二组"}};
        first["info"] = info;
        f.reply(u"feed_list"_s, first);
        auto *page = new PersonalNoveltyViewController;
        page->setUserID(9);
        f.open(page);
        QVERIFY(f.waitFor(u"feed_list"_s) && f.waitFor(u"every_day_pace"_s) && settled(page));
        const auto list = f.sent("feed_list").first();
        // The id of the member being looked at travels in a field of its own, see_uid for the
        // posts and check_id for the steps.
        QCOMPARE(list.field(u"see_uid"_s), u"9"_s);
        const auto pace = f.sent("every_day_pace").first();
        QCOMPARE(pace.field(u"check_id"_s), u"9"_s);
        QCOMPARE(pace.field(u"type"_s), u"1"_s);
        QCOMPARE(page->findChild<QLabel *>(u"name"_s)->text(), u"李四"_s);
        QCOMPARE(page->findChild<QLabel *>(u"company"_s)->text(), u"示例公司"_s);
        // The posts belong to member 9 and member 42 is signed in, so there is nothing here to
        // delete.
        QVERIFY(!postCell(page, 0)->card()->deleteBtn()->isVisible());
        grabForEyes(&f.window, u"personal-375"_s);

        // A later page leaves the header.
        QJsonObject second = feedPage(u"-1"_s, {53}, 9);
        info = second["info"].toObject();
        // The second page names another person on purpose. Had the header been filled from later
        // pages too, the name would change while the member scrolls.
        info["uinfo"] = QJsonObject{{"name", "王五"}};
        second["info"] = info;
        f.reply(u"feed_list"_s, second);
        pullUp(page->tableView(), &f.window);
        QVERIFY(f.waitFor(u"feed_list"_s, 2) && settled(page));
        QCOMPARE(f.sent("feed_list").last().field(u"next"_s), u"2"_s);
        QCOMPARE(page->posts().size(), 3);
        QCOMPARE(page->findChild<QLabel *>(u"name"_s)->text(), u"李四"_s);

        // The title bar shows past 114 points.
        auto *nav = page->findChild<QWidget *>(u"navContentView"_s);
        // 120 lies beyond the limit and 100 below it, so the bar must appear and also go away
        // again. The offset is set directly, and the bar follows without a wait.
        page->tableView()->setContentOffset(120);
        QVERIFY(nav->isVisible());
        page->tableView()->setContentOffset(100);
        QVERIFY(!nav->isVisible());
    }

    void detailRequestsAndComments()
    {
        CommunityFixture f;
        QVERIFY(f.start());
        // This record plays the part of the one in the opener's list. It is kept by the test to
        // see at the end that the detail does not write to it.
        auto feed = ZRTFeed::initWithDict(ReplyValue::fromJson(post(11)));
        f.reply(u"feed_detail "_s, QJsonObject{{"rule", 0}, {"info", QJsonObject{{"list", post(11, 7, u"2"_s)}}}});
        f.reply(u"feed_comment_list"_s,
                QJsonObject{{"rule", 0},
                            {"info", QJsonObject{{"next", "-1"},
                                                 {"list", QJsonArray{QJsonObject{{"user_id", 35}, {"name", "跑者"},
                                                                                 {"content", "好"}, {"time", 1797206700}}}}}}});
        auto *detail = new TopicDetailViewController;
        detail->setFid(11);
        // The post's id, the record and the delegate are all set before the screen is opened,
        // since opening starts the requests.
        detail->setFeed(feed);
        RecordingDetailOpener opener;
        detail->setDelegate(&opener);
        f.open(detail);
        QVERIFY(f.waitFor(u"feed_comment_list"_s) && f.waitFor(u"feed_detail "_s));
        QTRY_VERIFY(detail->headerFeed());
        QTRY_COMPARE(detail->comments().size(), 1);
        // The order of the two requests is part of the check: first the post, then its comments
        // from the cursor "0".
        const auto requests = f.service.requests();
        QCOMPARE(requests.at(0).func(), u"feed_detail "_s); // with its trailing blank, first
        QCOMPARE(requests.at(1).func(), u"feed_comment_list"_s);
        QCOMPARE(requests.at(1).field(u"next"_s), u"0"_s);
        grabForEyes(&f.window, u"detail-375"_s);

        // A reply to another member's comment.
        detail->tableView()->selectRow({0, 0});
        // Selecting the comment of another member turns the next comment into a reply: the
        // member's id is kept and the prompt names him.
        Q_EMIT detail->tableView()->didSelectRow({0, 0});
        QCOMPARE(detail->atUserID(), u"35"_s);
        auto *field = detail->findChild<QLineEdit *>(u"commentTextField"_s);
        QCOMPARE(field->placeholderText(), u"回复跑者:"_s);
        // 140 units, the emoji kept whole.
        field->setText(u"a"_s.repeated(139) + u"😀"_s);
        // The limit counts UTF-16 units. 139 letters and an emoji of two units make 141, one more
        // than the field takes; cutting at 140 would leave half a character, so the emoji is
        // dropped whole and 139 remain.
        QCOMPARE(field->text(), u"a"_s.repeated(139));
        field->setText(u"谢谢"_s);
        f.reply(u"feed_comment"_s, QJsonObject{{"code", 1}});
        FINGER_TAP(detail->findChild<QPushButton *>(u"sendBtn"_s));
        QVERIFY(f.waitFor(u"feed_comment"_s));
        const auto comment = f.sent("feed_comment").first();
        QCOMPARE(comment.field(u"fid"_s), u"11"_s);
        QCOMPARE(comment.field(u"params"_s), u"0"_s);
        QCOMPARE(comment.field(u"comment"_s), u"谢谢"_s);
        QCOMPARE(comment.field(u"at_user"_s), u"35"_s);
        // The sent comment joins the list without another page being asked for, and it stands
        // first. The text shown is put together from the name and the content, while the request
        // carried just the content.
        QTRY_COMPARE(detail->comments().size(), 2);
        QCOMPARE(CommentCell::displayText(*detail->comments().first()), u"回复跑者:谢谢"_s);
        QCOMPARE(opener.calls, QStringList{u"comment 11"_s});
        // The target of the reply is cleared once it was sent, so the next comment is not
        // addressed to the same member by mistake.
        QCOMPARE(detail->atUserID(), QString());

        // A like is told to the opener with the post's id; the opener's record is the opener's.
        f.reply(u"feed_praise"_s, QJsonObject{{"code", 1}});
        FINGER_TAP(detail->findChild<QPushButton *>(u"bottomGoodAtBtn"_s));
        QVERIFY(f.waitFor(u"feed_praise"_s));
        QCOMPARE(f.sent("feed_praise").first().field(u"type"_s), u"0"_s);
        // Waits for the list of calls and not for the button, because the opener is told after the
        // answer has come. The 1 says that the post is now liked.
        QTRY_COMPARE(opener.calls, (QStringList{u"comment 11"_s, u"like 11 1"_s}));
        // The detail changes its own record and tells the opener the id. If it wrote to this
        // record as well, an opener that counts for itself would count the like twice.
        QCOMPARE(feed->me, u"0"_s);

        // The keyboard lifts the bottom bar.
        auto *bar = detail->findChild<QWidget *>(u"bottomContentView"_s);
        detail->keyboardWillShow(216);
        // QRect::bottom() is one less than the edge, hence the 1 added. With a keyboard 216 high
        // the bar's lower edge lies exactly on the keyboard's upper one, and at the end of the
        // screen again after it is gone.
        QCOMPARE(bar->geometry().bottom() + 1, detail->height() - 216);
        detail->keyboardWillHide();
        QCOMPARE(bar->geometry().bottom() + 1, detail->height());
    }

    void detailCommentsPageByFinger()
    {
        CommunityFixture f;
        QVERIFY(f.start(QSize(320, 568)));
        auto *detail = openDetail(f, commentPage(u"5"_s, {35}));
        QVERIFY(detail);
        f.reply(u"feed_comment_list"_s, commentPage(u"-1"_s, {36}));
        // A pull on the comment list asks for the next page with the cursor of the first reply,
        // "5", and puts the new comment after the one already there.
        pullUp(detail->tableView(), &f.window);
        QVERIFY(f.waitFor(u"feed_comment_list"_s, 2));
        QCOMPARE(f.sent("feed_comment_list").last().field(u"next"_s), u"5"_s);
        QTRY_COMPARE(detail->comments().size(), 2);
        QCOMPARE(detail->comments().last()->userId, 36);
        QVERIFY(!detail->loading());
        // "-1": nothing more is asked for.
        pullUp(detail->tableView(), &f.window);
        // Pulling at the end must send nothing. Waiting for open answers first gives a request
        // that should not exist the chance to be counted.
        QVERIFY(f.service.waitForAnswers());
        QCOMPARE(f.sent("feed_comment_list").size(), 2);
    }

    void detailTapsBesideTheCommentsPutTheKeyboardAway()
    {
        CommunityFixture f;
        QVERIFY(f.start(QSize(320, 568)));
        auto *detail = openDetail(f, commentPage(u"-1"_s, {35}));
        QVERIFY(detail);
        auto *commentView = detail->findChild<QWidget *>(u"commentView"_s);
        auto *showComment = detail->findChild<QPushButton *>(u"showCommentBtn"_s);
        TableView *table = detail->tableView();
        // Gives the middle of a widget in window coordinates, so the taps go through the window
        // like a finger and reach whatever lies on top there.
        const auto at = [&](QWidget *w) { return w->mapTo(&f.window, w->rect().center()); };
        // The rectangle of the one comment marks where the list's content ends; 40 points below it
        // the table has no row.
        const QRect lastRow = table->rectForRow({0, 0});
        const QList<QPair<const char *, QPoint>> taps{
            {"the post's text", at(detail->findChild<QLabel *>(u"contentLabel"_s))},
            {"the post's author", at(detail->findChild<QLabel *>(u"nameLabel"_s))},
            {"the empty list", table->mapTo(&f.window, QPoint(table->width() / 2, lastRow.bottom() + 40))},
        };
        for (const auto &[where, point] : taps) {
            // The comment bar is opened again for each place, because the tap before it closed the
            // bar. Otherwise the later places would pass without being tested.
            FINGER_TAP(showComment);
            QVERIFY2(commentView->isVisible(), where);
            FINGER_TAP(&f.window, point);
            QVERIFY2(!commentView->isVisible(), where);
        }
        // A tap on another member's comment starts a reply and keeps the bar up.
        FINGER_TAP(showComment);
        // Row rectangles are measured from the start of the content, so the scroll offset is taken
        // off to find the row on the screen. The point lies 2 from the left edge, beside the
        // comment's texts.
        FINGER_TAP(&f.window, table->mapTo(&f.window, QPoint(2, lastRow.center().y() - int(table->contentOffset()))));
        QVERIFY(commentView->isVisible());
        QCOMPARE(detail->atUserID(), u"35"_s);
    }

    void outsideTextsAreCutInRowsAndTheDetail()
    {
        // One letter carrying 100,000 combining marks froze each screen for seconds a layout,
        // and the rows measured it whole: the lines after it made them taller than what they show.
        const QString stacked = u"e"_s + QString(100000, QChar(0x0301)) + u"\nline"_s.repeated(40);
        // What must remain of that text: the letter, as many marks as are allowed on one
        // character, and an ellipsis. The forty lines after the marks go as well, as the cut ends
        // the text.
        const QString shown = u"e"_s + QString(OutsideText::kMaxMarksPerCharacter, QChar(0x0301)) + QChar(0x2026);
        CommunityFixture f;
        QVERIFY(f.start());
        QJsonObject hostile = post(11);
        hostile["name"] = stacked;
        hostile["group_name"] = stacked;
        hostile["content"] = stacked;
        auto *tab = openTab(f, QJsonObject{{"rule", 0}, {"info", QJsonObject{{"next", "-1"}, {"list", QJsonArray{hostile}}}}});
        QVERIFY(tab);
        const auto labelsOf = [](QWidget *row) {
            QStringList texts;
            for (const char *name : {"nameLabel", "departmentLabel", "contentLabel"})
                texts << row->findChild<QLabel *>(QLatin1StringView(name))->text();
            return texts;
        };
        QCOMPARE(labelsOf(postCell(tab, 0)->card()), QStringList({shown, shown, shown}));
        // A copy of the record with the cut text serves as the measure. If the row were still
        // measured with the original, the forty lines would make it taller than this copy, even
        // though the label shows the short text.
        ZRTFeed honest = *postCell(tab, 0)->feed();
        honest.content = shown;
        QCOMPARE(postCell(tab, 0)->card()->contentLabel()->height(), qCeil(CommunityTableViewCell::contentHeight(honest)));
        QCOMPARE(postCell(tab, 0)->height(), qCeil(CommunityTableViewCell::getCellHeightWithModel(honest)));

        f.reply(u"feed_detail "_s, QJsonObject{{"rule", 0}, {"info", QJsonObject{{"list", hostile}}}});
        f.reply(u"feed_comment_list"_s,
                QJsonObject{{"rule", 0},
                            {"info", QJsonObject{{"next", "-1"},
                                                 {"list", QJsonArray{QJsonObject{{"user_id", 35}, {"name", stacked},
                                                                                 {"group_name", stacked},
                                                                                 {"content", stacked}, {"time", 1797206700}}}}}}});
        auto *detail = new TopicDetailViewController;
        detail->setFid(11);
        f.open(detail);
        QTRY_VERIFY(detail->headerFeed());
        QTRY_COMPARE(detail->comments().size(), 1);
        // The card in the detail has the same labels as the row in the feed, so the same helper
        // reads both.
        QCOMPARE(labelsOf(detail->findChild<PostCardView *>()), QStringList({shown, shown, shown}));
        auto *comment = qobject_cast<CommentCell *>(detail->tableView()->cellForRow({0, 0}));
        QVERIFY(comment);
        QCOMPARE(comment->findChild<QLabel *>(u"nameLabel"_s)->text(), shown);
        QCOMPARE(comment->findChild<QLabel *>(u"fromLabel"_s)->text(), shown);
        QCOMPARE(comment->findChild<QLabel *>(u"contentLabel"_s)->text(), shown);
        // The same comparison for comments: the height must belong to the text that is shown and
        // not to the one that came from the service.
        ZRTComment honestComment = *detail->comments().first();
        honestComment.content = shown;
        QCOMPARE(comment->height(), qCeil(CommentCell::getCellHeightWithModel(honestComment)));
    }

    void sampleRepliesOfStackedMarksAreShownCut()
    {
        // Each human text of the sample replies as one letter and 800,000 marks: the feed's
        // rows, the post's detail with its comments, and the poster's personal page show
        // every one of them cut, each in a label that cuts whatever it is given.
        CommunityFixture f;
        QVERIFY(f.start());
        const QJsonObject feed = stackedFixture(u"feed_list-0.json"_s);
        // Guards against a sample that could not be read: an empty reply would leave the screens
        // without texts to check.
        QVERIFY(!feed.isEmpty());
        auto *tab = openTab(f, feed);
        QVERIFY(tab);
        for (int row = 0; row < 3; ++row) {
            QVERIFY(postCell(tab, row));
            QVERIFY(shownCutTexts(postCell(tab, row)) >= 2); // the name and the group; the post when it has text
        }

        const QJsonObject detailReply = stackedFixture(u"feed_detail .json"_s);
        f.reply(u"feed_detail "_s, detailReply);
        f.reply(u"feed_comment_list"_s, stackedFixture(u"feed_comment_list-301.json"_s));
        auto *detail = new TopicDetailViewController;
        // The id comes out of the sample itself, so that the screen asks for the post which the
        // reply describes.
        detail->setFid(detailReply["info"]["list"]["fid"].toInt());
        f.open(detail);
        QTRY_VERIFY(detail->headerFeed());
        QTRY_COMPARE(detail->comments().size(), 2);
        QCoreApplication::processEvents();
        QCOMPARE(shownCutTexts(detail->findChild<PostCardView *>()), 3);
        for (int row = 0; row < 2; ++row) {
            auto *comment = qobject_cast<CommentCell *>(detail->tableView()->cellForRow({0, row}));
            QVERIFY(comment);
            QCOMPARE(shownCutTexts(comment), 3); // the name, the group and the comment (a reply names whom)
        }
        grabForEyes(&f.window, u"stacked-marks-detail"_s);

        f.reply(u"every_day_pace"_s, QJsonObject{{"rule", 0}, {"info", QJsonObject{}}});
        f.reply(u"feed_list"_s, stackedFixture(u"feed_list_see.json"_s));
        auto *page = new PersonalNoveltyViewController;
        page->setUserID(10002);
        f.open(page);
        QVERIFY(f.waitFor(u"feed_list"_s) && f.waitFor(u"every_day_pace"_s) && settled(page));
        QCoreApplication::processEvents();
        // The three header labels share a parent, so counting from the parent of the name covers
        // the whole header and leaves the posts below out.
        QCOMPARE(shownCutTexts(page->findChild<QLabel *>(u"name"_s)->parentWidget()), 3); // name, company, group
        for (int row = 0; row < 2; ++row) {
            QVERIFY(postCell(page, row));
            QCOMPARE(shownCutTexts(postCell(page, row)), 3); // the name, the group and the post
        }
        grabForEyes(&f.window, u"stacked-marks-personal"_s);
    }

    // The feed's sample reply with a post's likes or comments replaced by what no count
    // is: the post shows every count as digits in range, and the bad one not at all.
    void feedCountsOfTheSampleReply_data()
    {
        // Pairs both count fields with the values of the shared list, so the names of the rows
        // tell which field and which value failed.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QJsonValue>("value");
        for (const char *field : {"comment_count", "praise_count"})
            for (const auto &[name, value] : hostileFigures())
                QTest::addRow("%s, %s", field, name) << QString::fromLatin1(field) << value;
    }
    void feedCountsOfTheSampleReply()
    {
        QFETCH(QString, field);
        QFETCH(QJsonValue, value);
        CommunityFixture f;
        QVERIFY(f.start(QSize(320, 568)));
        // Two copies of one sample post, of which the first gets the bad value. What the two rows
        // show differently can then be due to nothing but that value.
        QJsonObject reply = QJsonDocument::fromJson(DevFixture::withCopiesOfFirstRow(u"feed_list-0.json"_s, 2)).object();
        QJsonObject info = reply["info"].toObject();
        QJsonArray list = info["list"].toArray();
        QVERIFY(list.size() == 2);
        QJsonObject first = list[0].toObject();
        // The changed post is written back level by level, post into list, list into info, info
        // into reply, because each level was taken out as a copy.
        first[field] = value;
        list[0] = first;
        info["list"] = list;
        reply["info"] = info;
        auto *tab = openTab(f, reply);
        QVERIFY(tab && postCell(tab, 0) && postCell(tab, 1));
        for (int row = 0; row < 2; ++row) {
            const PostCardView *card = postCell(tab, row)->card();
            // A label passes when it is hidden or when its text reads as a count. Both labels of
            // both posts are looked at, so a bad like count that disturbs the comment count is
            // found too.
            for (const QLabel *label : {card->goodLabel(), card->commentLabel()})
                QVERIFY2(label->isHidden() || readsAsCount(label->text()), qPrintable(label->text().left(20)));
        }
        const PostCardView *card = postCell(tab, 0)->card();
        // The bad value's own label has to be hidden and not filled with a substitute, as a 0 or a
        // clipped number would look like a real count.
        QVERIFY((field == "praise_count"_L1 ? card->goodLabel() : card->commentLabel())->isHidden());
        // The honest copy beside it keeps its count.
        QVERIFY(!postCell(tab, 1)->card()->goodLabel()->isHidden());
    }

    // A long name, and a name broken over two lines, are drawn on one line and end in an
    // ellipsis after whole glyphs inside their label: a post's author and group in the feed
    // and on the poster's own page, a comment's author short of its time, and the personal
    // page's header and title short of 返回.
    void longNamesKeepToOneLine_data()
    {
        addLongNameRows();
        for (const int width : {320, 414})
            QTest::addRow("a line break, %d", width) << width << QStringLiteral("张三丰\n研发一组第二小队的成员们");
    }
    void longNamesKeepToOneLine()
    {
        QFETCH(int, width);
        QFETCH(QString, name);
        // Whether a name fits depends on the face it is drawn in, so the widths are checked with
        // the app's own font.
        const AppFontForTheTest appFont;
        CommunityFixture f;
        QVERIFY(f.start(QSize(width, 568)));
        // A line break in the name is expected as a blank, which keeps the name on one line while
        // its second part stays readable.
        QString oneLine = name;
        oneLine.replace(u'\n', u' ');
        // Passes when the label draws the whole name or a beginning of it followed by an ellipsis.
        // For a drawn text "张三丰 研…" the ellipsis is taken off, and "张三丰 研" must be how the name
        // starts. The text must also fit the label's width, its line may be up to 4 higher than
        // the label, and the label must end within the screen.
        const auto drawnWithin = [&oneLine, width](QWidget *parent, const char *label) {
            auto *shown = parent->findChild<ShownLabel *>(QLatin1StringView(label));
            if (!shown)
                return false;
            // The drawn text is read after the label has painted itself, so the label is painted
            // into a picture first.
            shown->grab(); // drawn, as on screen
            const QString drawn = shown->drawnText();
            const bool whole = drawn == oneLine || (drawn.endsWith(QChar(0x2026)) && oneLine.startsWith(drawn.chopped(1)));
            return whole && shown->fontMetrics().horizontalAdvance(drawn) <= shown->width()
                   && shown->fontMetrics().height() <= shown->height() + 4
                   && shown->mapTo(shown->window(), QPoint(shown->width(), 0)).x() <= width;
        };
        QJsonObject named = post(11, 7);
        named["name"] = name;
        named["group_name"] = name;
        auto *tab = openTab(f, QJsonObject{{"rule", 0}, {"info", QJsonObject{{"next", "-1"}, {"list", QJsonArray{named}}}}});
        QVERIFY(tab && postCell(tab, 0));
        QVERIFY2(drawnWithin(postCell(tab, 0), "nameLabel"), "the post's author");
        QVERIFY2(drawnWithin(postCell(tab, 0), "departmentLabel"), "the post's group");

        QJsonObject comments = commentPage(u"-1"_s, {35});
        QJsonObject info = comments["info"].toObject();
        QJsonArray list = info["list"].toArray();
        QJsonObject comment = list[0].toObject();
        comment["name"] = name;
        comment["group_name"] = name;
        list[0] = comment;
        info["list"] = list;
        comments["info"] = info;
        TopicDetailViewController *detail = openDetail(f, comments);
        QVERIFY(detail);
        auto *cell = qobject_cast<CommentCell *>(detail->tableView()->cellForRow({0, 0}));
        QVERIFY(cell);
        QVERIFY2(drawnWithin(cell, "nameLabel"), "the comment's author");
        QVERIFY2(drawnWithin(cell, "fromLabel"), "the comment's group");
        // The author's label must end before the time begins, or a long name would run under the
        // time.
        QVERIFY(cell->findChild<QLabel *>(u"nameLabel"_s)->geometry().right()
                < cell->findChild<QLabel *>(u"timeLabel"_s)->geometry().left());

        f.reply(u"every_day_pace"_s, QJsonObject{{"rule", 0}, {"info", QJsonObject{}}});
        QJsonObject own = post(12, 10002);
        own["name"] = name;
        own["group_name"] = name;
        f.reply(u"feed_list"_s, QJsonObject{{"rule", 0},
                                            {"info", QJsonObject{{"next", "-1"},
                                                                 {"list", QJsonArray{own}},
                                                                 {"uinfo", QJsonObject{{"name", name}, {"cname", name}, {"gname", name}}}}}});
        auto *page = new PersonalNoveltyViewController;
        page->setUserID(10002);
        f.open(page);
        // The second feed request counted by this fixture: the first was sent by the community tab
        // opened above.
        QVERIFY(f.waitFor(u"feed_list"_s, 2) && f.waitFor(u"every_day_pace"_s) && settled(page));
        QCoreApplication::processEvents();
        QVERIFY(postCell(page, 0));
        QVERIFY2(drawnWithin(postCell(page, 0), "nameLabel"), "the own post's author");
        // The header and the title bar are held to the same rule as the rows, though the title bar
        // is not in sight until the page is scrolled.
        for (const char *label : {"name", "company", "department", "nameTitleLabel"})
            QVERIFY2(drawnWithin(page, label), label);
        auto *title = page->findChild<QLabel *>(u"nameTitleLabel"_s);
        // The title may not start before the right edge of the back button, where a long centred
        // name would otherwise reach over it.
        QVERIFY(title->x() >= page->findChild<QPushButton *>(u"backBtn"_s)->geometry().right());
        grabForEyes(&f.window, u"long-names-personal-%1"_s.arg(width));
    }

    void emojiInRowsCommentsAndTheFieldAreInColour()
    {
        // The rows, the comments and the comment field draw these in colour, as the new
        // post's text view does, never as the Latin face's grey outlines.
        const AppFontForTheTest appFont;
        CommunityFixture f;
        QVERIFY(f.start(QSize(320, 568)));
        QJsonObject withEmoji = post(11);
        withEmoji["name"] = u"李四😀"_s;
        withEmoji["content"] = u"走了一万步😀❤️☺️☀️"_s;
        auto *tab = openTab(f, QJsonObject{{"rule", 0},
                                           {"info", QJsonObject{{"next", "-1"}, {"list", QJsonArray{withEmoji, post(12)}}}}});
        QVERIFY(tab);
        PostCardView *card = postCell(tab, 0)->card();
        // The limits are low on purpose: they separate coloured emoji from grey outlines and do
        // not depend on the exact drawing. The post holds four emoji and must give more than 40
        // coloured pixels, the name holds one and must give more than 10.
        QVERIFY(DrawnColours::colouredPixels(card->contentLabel()) > 40);
        QVERIFY(DrawnColours::colouredPixels(card->findChild<QLabel *>(u"nameLabel"_s)) > 10);
        // The honest neighbour: a post of text alone is drawn in its grey.
        QCOMPARE(DrawnColours::colouredPixels(postCell(tab, 1)->card()->contentLabel()), 0);

        f.reply(u"feed_detail "_s, QJsonObject{{"rule", 0}, {"info", QJsonObject{{"list", withEmoji}}}});
        f.reply(u"feed_comment_list"_s,
                QJsonObject{{"rule", 0},
                            {"info", QJsonObject{{"next", "-1"},
                                                 {"list", QJsonArray{QJsonObject{{"user_id", 35}, {"name", u"王五"_s},
                                                                                 {"content", u"好呀😀"_s},
                                                                                 {"time", 1797206700}},
                                                                     QJsonObject{{"user_id", 36}, {"name", u"赵六😀"_s},
                                                                                 {"content", u"同去"_s},
                                                                                 {"time", 1797206800}}}}}}});
        auto *detail = new TopicDetailViewController;
        detail->setFid(11);
        f.open(detail);
        QTRY_COMPARE(detail->comments().size(), 2);
        QCoreApplication::processEvents();
        auto *comment = qobject_cast<CommentCell *>(detail->tableView()->cellForRow({0, 0}));
        QVERIFY(comment);
        QVERIFY(DrawnColours::colouredPixels(comment->findChild<QLabel *>(u"contentLabel"_s)) > 10);
        QCOMPARE(DrawnColours::colouredPixels(comment->findChild<QLabel *>(u"nameLabel"_s)), 0);

        auto *field = detail->findChild<QLineEdit *>(u"commentTextField"_s);
        QVERIFY(field);
        // The field is inside the comment bar, which is hidden until a comment is written, so it
        // is shown before the field can take the focus and be drawn.
        detail->findChild<QWidget *>(u"commentView"_s)->show();
        field->setFocus();
        typeText(field, u"好😀"_s);
        QCOMPARE(field->text(), u"好😀"_s);
        // Inside the frame, which the focus colours.
        const QRect inside = field->rect().adjusted(3, 3, -3, -3);
        QVERIFY(DrawnColours::colouredPixels(field, inside) > 10);
        grabForEyes(&f.window, u"comment-emoji-320"_s);

        // The prompt of a reply names the member as the rows do, emoji in colour; the plain
        // prompt is still drawn, in grey alone.
        field->clear();
        // Choosing the second comment makes its author's name, with the emoji, part of the prompt.
        // The field was emptied just before, because a prompt is not drawn over typed text.
        Q_EMIT detail->tableView()->didSelectRow({0, 1});
        QCOMPARE(field->placeholderText(), u"回复赵六😀:"_s);
        QVERIFY(DrawnColours::colouredPixels(field, inside) > 10);
        grabForEyes(&f.window, u"comment-prompt-emoji-320"_s);
        // Opens the bar for a plain comment, which puts the general prompt in place of the one
        // naming a member.
        detail->showCommentView();
        QCOMPARE(field->placeholderText(), u"请输入评论（不超过140字）"_s);
        QCOMPARE(DrawnColours::colouredPixels(field, inside), 0);
        // No coloured pixels alone would also be true of an empty field. Something darker than
        // white proves that the prompt is drawn.
        QVERIFY(DrawnColours::darkestGrey(field, inside) < 255);

        // The comment field has the look of every other field: prompt and typed text inside
        // its margin, the caret clear of the first character.
        const QStringList faults = FieldLook::faults(field, true);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u"; "_s)));
        field->setFocus();
        grabForEyes(&f.window, u"comment-field-look-320"_s);
    }

    void aFeedOfHugePhotosDecodesThemAtTheRowsSize()
    {
        CommunityFixture f;
        QVERIFY(f.start());
        // Virtual time: a loaded machine's slow decode is not given up.
        ScopedManualClock clock;
        ImageLoader loader{QString()};
        ImageLoader::setShared(&loader);
        // Runs when the test is left, also through a failed check. It is declared after the loader
        // and therefore runs before the loader is destroyed, so the shared pointer does not
        // outlast the object it points to.
        const auto restore = qScopeGuard([] { ImageLoader::setShared(nullptr); });
        TestPictures::serve(f.service);
        QJsonObject withPhoto = post(11, 7, u"0"_s, f.service.baseUrl() + TestPictures::kLargePngPath);
        auto *tab = openTab(f, QJsonObject{{"rule", 0}, {"info", QJsonObject{{"next", "-1"}, {"list", QJsonArray{withPhoto}}}}});
        QVERIFY(tab);
        const QString address = f.service.baseUrl() + TestPictures::kLargePngPath;
        // A large screen's row shows its photo in 128 x 128.
        QTRY_VERIFY_WITH_TIMEOUT(!loader.cachedImage(address, QSize(128, 128)).isNull(), 120000);
        // The picture is asked for by address and size, so the entry found is the one made for the
        // row and not a larger one scaled on demand.
        QCOMPARE(loader.cachedImage(address, QSize(128, 128)).size(), QSize(128, 128));
        // The photo's 64 KiB and at most an avatar's few: not the 64 MiB of the whole picture.
        QVERIFY(loader.memoryCost() < 2 * 128 * 128 * 4);
    }

    void detailOfAPostGone()
    {
        CommunityFixture f;
        QVERIFY(f.start());
        // An empty array stands where the post would be. The screen has to take that as no post
        // and keep its header empty.
        f.reply(u"feed_detail "_s, QJsonObject{{"rule", 0}, {"info", QJsonObject{{"list", QJsonArray{}}}}});
        f.reply(u"feed_comment_list"_s, QJsonObject{{"rule", 0}, {"info", QJsonObject{{"next", "-1"}, {"list", QJsonArray{}}}}});
        auto *detail = new TopicDetailViewController;
        detail->setFid(11);
        // Asks the screen to open with the comment bar ready, a wish that must be dropped once it
        // is known that there is no post to comment on.
        detail->setIsComment(true);
        f.open(detail);
        QVERIFY(f.waitFor(u"feed_detail "_s) && f.waitFor(u"feed_comment_list"_s));
        QTRY_VERIFY(!detail->isComment());
        QVERIFY(!detail->findChild<QWidget *>(u"bottomContentView"_s)->isVisible());
        QVERIFY(!detail->headerFeed());
        // No post: a comment sends nothing and the button works again.
        auto *field = detail->findChild<QLineEdit *>(u"commentTextField"_s);
        field->setText(u"x"_s);
        auto *send = detail->findChild<QPushButton *>(u"sendBtn"_s);
        // Created after the opening requests are answered, so it counts from zero and sees just
        // what the click causes.
        RequestWatch watch;
        send->click();
        QCOMPARE(watch.begun(), 0);
        // The button must not stay disabled when nothing is sent, since no answer will come to
        // enable it again.
        QVERIFY(send->isEnabled());
    }

    void newPostValidation_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("photo");
        QTest::addColumn<QString>("notice"); // empty: sent
        // The limit is checked after trimming. 141 characters are one too many, while 138 with
        // twelve blanks behind them are 150 as typed and go through. Blanks alone are refused, yet
        // with a photo they are enough.
        QTest::newRow("blanks only") << " \n  " << false << "请输入新鲜事内容或图片";
        QTest::newRow("blanks with a photo") << "  " << true << "";
        QTest::newRow("141 after trimming") << QString(u"字"_s.repeated(141)) << false << "亲，内容太长了哦";
        QTest::newRow("138 after trimming") << QString(u"字"_s.repeated(138) + u" "_s.repeated(12)) << false << "";
    }
    void newPostValidation()
    {
        QFETCH(QString, text);
        QFETCH(bool, photo);
        QFETCH(QString, notice);
        CommunityFixture f;
        QVERIFY(f.start());
        auto *screen = new NewTopicViewController;
        f.open(screen);
        screen->findChild<FQPlaceHolderTextView *>(u"textView"_s)->setText(text);
        if (photo) {
            QImage picture(40, 30, QImage::Format_RGB32);
            picture.fill(Qt::red);
            screen->setPhoto(picture);
        }
        // The reply is set for the refused texts too. Should one of them be sent by mistake, the
        // request would be answered and counted.
        f.reply(u"feed"_s, QJsonObject{{"code", 1}});
        RequestWatch watch;
        screen->postAction();
        if (!notice.isEmpty()) {
            // A refused text gives its notice at once and begins no request, so this run ends
            // here; the rest of the test is about the request.
            QCOMPARE(f.toast(), notice);
            QCOMPARE(watch.begun(), 0);
            return;
        }
        QVERIFY(f.waitFor(u"feed"_s));
        const auto request = f.sent("feed").first();
        QStringList names;
        for (const auto &part : request.parts)
            names << part.name;
        QStringList expected{u"content"_s, u"func"_s, u"params"_s, u"user_id"_s, u"vcode"_s};
        if (photo)
            expected << u"image"_s;
        // The text parts may come in whatever order and are sorted before the comparison, but the
        // photo has to be the last part. It is therefore cut off first and put back after the
        // sorting.
        QStringList textNames = names.mid(0, photo ? names.size() - 1 : names.size());
        textNames.sort();
        QCOMPARE(textNames + (photo ? QStringList{names.last()} : QStringList{}), expected);
        // The text goes out trimmed, so a photo with blanks alone is sent with an empty content.
        QCOMPARE(request.field(u"content"_s), text.trimmed());
        QCOMPARE(request.field(u"user_id"_s), u"42"_s);
        QCOMPARE(request.field(u"params"_s), QString());
        if (photo) {
            QCOMPARE(request.parts.last().fileName, u"avatar.jpg"_s);
            QCOMPARE(request.parts.last().contentType, QByteArray("image/jpg"));
        }
    }

    void newPostColours()
    {
        // The placeholder in its grey, never black, and a typed emoji in colour, never as an outline.
        const AppFontForTheTest appFont;
        CommunityFixture f;
        QVERIFY(f.start(QSize(320, 568)));
        auto *screen = new NewTopicViewController;
        f.open(screen);
        auto *text = screen->findChild<FQPlaceHolderTextView *>(u"textView"_s);
        text->clearFocus(); // the caret stands where the placeholder starts, and is not it
        text->repaint();
        QVERIFY(text->isPlaceholderShown());
        QCOMPARE(text->placeHolderLabel()->text(), u"请输入动态（不超过140字）"_s);
        // The label's position is relative to the viewport, while the picture is taken of the
        // whole text view. Adding the viewport's own position makes the two agree.
        const QRect placeholder = text->placeHolderLabel()->geometry().translated(text->viewport()->pos());
        // Placeholder grey 0.8, typed text grey 0.2, as drawn.
        QCOMPARE(DrawnColours::darkestGrey(text, placeholder), qRound(0.8 * 255));
        text->setFocus();
        typeText(text, u"走了一万步"_s);
        QVERIFY(!text->isPlaceholderShown());
        text->clearFocus(); // the blinking caret is not the text
        QCOMPARE(DrawnColours::darkestGrey(text), qRound(0.2 * 255));
        // Plain text must give no coloured pixel at all, which makes the count after the emoji a
        // sign of the emoji and of nothing else.
        QCOMPARE(DrawnColours::colouredPixels(text), 0);
        text->setFocus();
        typeText(text, u"😀"_s);
        QVERIFY(DrawnColours::colouredPixels(text) > 20);
        QCOMPARE(text->toPlainText(), u"走了一万步😀"_s);
        grabForEyes(&f.window, u"new-post-emoji-320"_s);
    }

    // The placeholder's first character and the same character typed are drawn in one place,
    // and the box has the one-line fields' look: the empty box's caret stands just left of
    // the placeholder and on its line, not against its first character and above its ink.
    void newPostTextStartsWhereThePlaceholderStood_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::newRow("320x480") << QSize(320, 480);
        QTest::newRow("320") << QSize(320, 667);
        QTest::newRow("375") << QSize(375, 667);
        QTest::newRow("414") << QSize(414, 667);
    }
    void newPostTextStartsWhereThePlaceholderStood()
    {
        QFETCH(QSize, screen);
        CommunityFixture f;
        QVERIFY(f.start(screen));
        auto *newPost = new NewTopicViewController;
        f.open(newPost);
        auto *text = newPost->findChild<FQPlaceHolderTextView *>(u"textView"_s);
        // The shared look check is written for different kinds of field, so it is handed the
        // prompt and a function that puts text into this one.
        const QStringList faults =
            FieldLook::faults(text, text->placeholder(), [text](const QString &typed) { text->setText(typed); }, true);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u"; "_s)));
        if (screen.width() == 375) {
            text->setFocus();
            grabForEyes(&f.window, u"new-post-caret-375"_s);
        }
        text->clearFocus(); // the caret is not the text
        text->repaint();
        QVERIFY(text->isPlaceholderShown());
        // The character typed is the first one of the placeholder, so both pictures start with the
        // same glyph. Another character could have its ink elsewhere and differ without the text
        // being moved.
        const QString first = text->placeHolderLabel()->text().left(1);
        const QRect placeholder = inkBounds(text);
        QVERIFY(!placeholder.isEmpty());
        text->setFocus();
        typeText(text, first);
        text->clearFocus();
        QVERIFY(!text->isPlaceholderShown());
        const QRect typed = inkBounds(text);
        // The left and upper edges are compared and may differ by one pixel. Right edges would say
        // nothing, as the placeholder goes on after its first character.
        QVERIFY2(std::abs(typed.left() - placeholder.left()) <= 1,
                 qPrintable(u"typed at %1, placeholder at %2"_s.arg(typed.left()).arg(placeholder.left())));
        QVERIFY(std::abs(typed.top() - placeholder.top()) <= 1);
    }

    // The add-photo tile and the preview's delete button are the app's, not desktop buttons.
    void newPostButtonsAreDrawnTheAppsWay()
    {
        CommunityFixture f;
        QVERIFY(f.start(QSize(320, 568)));
        auto *screen = new NewTopicViewController;
        f.open(screen);
        QCOMPARE(PhoneScreen::unstyledButtons(screen), QStringList());
        QVERIFY(!screen->findChild<QLabel *>(u"openAlbumPicture"_s)->pixmap().isNull());
        QImage picture(40, 30, QImage::Format_RGB32);
        picture.fill(Qt::red);
        // A photo brings out the preview with its delete button, which does not show on the empty
        // form. The look of the buttons is checked a second time for that reason.
        screen->setPhoto(picture);
        QVERIFY(screen->findChild<QPushButton *>(u"deletePhotoBtn"_s)->isVisibleTo(screen));
        QCOMPARE(PhoneScreen::unstyledButtons(screen), QStringList());
    }

    // A 48 MP camera photo from the album is taken under the progress overlay, shown on the
    // form and sent, at the size the app's decode bound allows.
    void newPostTakesACameraPhoto()
    {
        CommunityFixture f;
        QVERIFY(f.start(QSize(320, 568)));
        auto *screen = new NewTopicViewController;
        f.open(screen);
        const CameraPhoto chosen;
        FINGER_TAP(screen->findChild<QPushButton *>(u"openAlbumBtn"_s));
        auto *sheet = f.window.findChild<ActionSheet *>();
        QVERIFY(sheet);
        // The first entry of the sheet opens the album. The overlay must be there as soon as this
        // call returns, before the photo has been read.
        sheet->clickButton(0);
        QVERIFY(ProgressHUD::HUDForView(screen));
        grabForEyes(&f.window, u"new-post-reading-photo-320"_s);
        // Reading a picture of this size can take long on a busy machine, so the wait is longer
        // than usual. The delete button appearing means that the photo has arrived on the form.
        QTRY_VERIFY_WITH_TIMEOUT(screen->findChild<QPushButton *>(u"deletePhotoBtn"_s)->isVisibleTo(screen), 30000);
        QVERIFY(!ProgressHUD::HUDForView(screen));
        QVERIFY(f.toast().isEmpty());
        grabForEyes(&f.window, u"new-post-camera-photo-320"_s);

        f.reply(u"feed"_s, QJsonObject{{"code", 1}});
        screen->postAction();
        QVERIFY(f.waitFor(u"feed"_s));
        // The photo is the last part of the request. Decoding what was really sent shows its size
        // after the whole way through form and encoder.
        const QImage sent = QImage::fromData(f.sent("feed").first().parts.last().data, "JPEG");
        QCOMPARE(sent.size(), CameraPhoto::kTaken);
    }

    void newPostTapOnTheBackgroundEndsEditing()
    {
        CommunityFixture f;
        QVERIFY(f.start(QSize(320, 568)));
        auto *screen = new NewTopicViewController;
        f.open(screen);
        // A widget can only have the focus in an active window, so the checks on hasFocus() below
        // would fail for the wrong reason without this wait.
        QVERIFY(QTest::qWaitForWindowActive(&f.window, int(TestWait::kTimeout.count())));
        auto *text = screen->findChild<FQPlaceHolderTextView *>(u"textView"_s);
        QTRY_VERIFY(text->hasFocus());
        auto *title = screen->findChild<QLabel *>(u"titleLabel"_s);
        const QList<QPair<const char *, QPoint>> taps{
            {"below the photo button", QPoint(screen->width() / 2, screen->height() - 40)},
            {"beside the photo button", QPoint(screen->width() - 20, 64 + 200)},
            {"the title", title->mapTo(screen, title->rect().center())},
        };
        for (const auto &[where, point] : taps) {
            // The focus is given back before each tap, because the one before took it away and the
            // next place would otherwise pass without effect.
            text->setFocus();
            FINGER_TAP(&f.window, screen->mapTo(&f.window, point));
            QVERIFY2(!text->hasFocus(), where);
        }
        // A tap in the text gives it the keyboard again.
        FINGER_TAP(&f.window, text->mapTo(&f.window, text->rect().center()));
        QVERIFY(text->hasFocus());
    }

    void newPostBadge_data()
    {
        QTest::addColumn<int>("typed");
        QTest::addColumn<QString>("shown"); // empty: hidden
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("red");
        // The badge shows 140 minus the length once ten or fewer are left: 129 leaves 11 and stays
        // hidden, 130 shows 10, 141 shows -1. 300 characters are cut to 240, which gives -100. The
        // width grows by 6 with each sign: 12 for "9", 18 for "10" and "-1", 24 for "-10", 30 for
        // "-100".
        QTest::newRow("129") << 129 << "" << 0 << false;
        QTest::newRow("130") << 130 << "10" << 18 << false;
        QTest::newRow("131") << 131 << "9" << 12 << false;
        QTest::newRow("141") << 141 << "-1" << 18 << true;
        QTest::newRow("150") << 150 << "-10" << 24 << true;
        QTest::newRow("300 cut to 240") << 300 << "-100" << 30 << true;
    }
    void newPostBadge()
    {
        QFETCH(int, typed);
        QFETCH(QString, shown);
        QFETCH(int, width);
        QFETCH(bool, red);
        CommunityFixture f;
        QVERIFY(f.start(QSize(320, 568)));
        auto *screen = new NewTopicViewController;
        f.open(screen);
        auto *text = screen->findChild<FQPlaceHolderTextView *>(u"textView"_s);
        text->setText(u"字"_s.repeated(typed));
        // More than 140 characters may be typed, so the member sees by how many the text is too
        // long, but the box itself stops at 240.
        QCOMPARE(text->toPlainText().size(), std::min(typed, 240));
        auto *badge = screen->findChild<QLabel *>(u"textCountLabel"_s);
        QCOMPARE(badge->isVisible(), !shown.isEmpty());
        if (shown.isEmpty())
            return;
        QCOMPARE(badge->text(), shown);
        QCOMPARE(badge->width(), width);
        // The badge keeps its right edge 12 points from the edge of the screen, so a wider number
        // grows to the left.
        QCOMPARE(badge->geometry().right() + 1, 320 - 12);
        // The red is looked up in the style sheet and must be there exactly when the number is
        // below zero.
        QCOMPARE(badge->styleSheet().contains(u"e9595f"_s), red);
    }

    // The day's question and options are read off the UI thread, under the loading view.
    void quizRowsAreBuiltOffTheUiThread()
    {
        WorkProbe probe;
        // Has to be set before the quiz starts: it stops the work that builds the rows when it
        // begins, so the state in between can be looked at for as long as needed.
        probe.hold(QuestionView::kRowsLabel);
        CommunityFixture f;
        QVERIFY(f.start());
        f.open(new FQBaseViewController);
        f.reply(u"day_answer"_s, QJsonObject{{"info", QJsonObject{{"question", "q"}, {"id", 1},
                                                                 {"options", QJsonArray{"a", "b", "c"}}}}});
        auto *quiz = new QuestionView;
        f.window.addOverlay(quiz);
        quiz->start();
        auto *table = quiz->findChild<TableView *>(u"tableView"_s);
        QTRY_COMPARE_WITH_TIMEOUT(probe.waiting(), 1, 20000);
        QCoreApplication::processEvents();
        // The work is known to be waiting and the events have been run, so the empty table and the
        // loading view are the real state and not one that is about to change.
        QCOMPARE(table->numberOfRows(0), 0);
        QVERIFY(quiz->findChild<LoadingView *>());
        probe.release();
        QTRY_COMPARE_WITH_TIMEOUT(table->numberOfRows(0), 3, 20000);
        QVERIFY(!quiz->findChild<LoadingView *>());
        // One build off the UI thread and none on it. Both are checked, as a second build on the
        // UI thread would not show in the first number.
        QCOMPARE(probe.offMain(QuestionView::kRowsBuiltLabel), 1);
        QCOMPARE(probe.onMain(QuestionView::kRowsBuiltLabel), 0);
    }

    void quiz()
    {
        CommunityFixture f;
        QVERIFY(f.start(QSize(320, 480)));
        const auto [quiz, table] = openQuiz(f, QJsonObject{{"question", "每天走几步?"}, {"id", 17},
                                                           {"options", QJsonArray{"一千", "五千", "一万", "两万"}}});
        QVERIFY(table);
        auto *row = qobject_cast<QuestionDailyTableViewCell *>(table->cellForRow({0, 3}));
        // The letter is put before the option by its row: row 3 is D.
        QCOMPARE(row->titleLabel()->text(), u"D.两万"_s);
        grabForEyes(&f.window, u"quiz-320"_s);

        f.reply(u"answer"_s, QJsonObject{{"info", QJsonObject{{"score", 120}, {"right", "B"}}}});
        Q_EMIT table->didSelectRow({0, 2});
        Q_EMIT table->didSelectRow({0, 1}); // a second choice sends nothing
        QVERIFY(f.waitFor(u"answer"_s));
        const auto answer = f.sent("answer").first();
        // Row 2 was chosen first and is sent as its letter, C, together with the question's id.
        // The choice of row 1 right after it must leave no trace.
        QCOMPARE(answer.field(u"answer"_s), u"C"_s);
        QCOMPARE(answer.field(u"id"_s), u"17"_s);
        QTRY_COMPARE(quiz->findChild<QLabel *>(u"toastLabel"_s)->text(), u"答错啦!~正确答案:B"_s);
        // The chosen row carries the mark of a wrong answer, while the text names the right letter
        // from the reply.
        QCOMPARE(qobject_cast<QuestionDailyTableViewCell *>(table->cellForRow({0, 2}))->questionstate(),
                 int(QuestionDailyTableViewCell::Wrong));
        // The member's points become the total from the reply, 120; they are not added up here.
        // The day is stored as well, which later keeps the tab from asking again.
        QCOMPARE(AppDelegate::instance().userInfo()->score(), 120);
        QCOMPARE(Settings::standard().stringValue(u"dailyDateOncePerDay"_s), Util::getCurrentDate());
        QVERIFY(f.service.waitForAnswers());
        QCOMPARE(f.sent("answer").size(), 1);

        int posted = 0;
        QObject observer;
        NotificationCenter::defaultCenter().addObserver(&observer, u"NOTIFICATION_DAILY_QUESTION_UPDATE"_s,
                                                        [&](const Notification &) { ++posted; });
        // A QPointer turns null when its object is destroyed. goBack() leaves the deletion to the
        // event loop, so the deferred delete is sent before the pointer is looked at.
        QPointer<QuestionView> alive(quiz);
        quiz->goBack();
        QCOMPARE(posted, 1);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!alive);
    }

    // The white title stands on a band of its own over the dimmed quiz row, which says 每日一题
    // too: it looks the same whatever lies under it.
    void quizTitleHidesWhatIsUnderIt_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::newRow("320 x 480") << QSize(320, 480);
        QTest::newRow("375 x 667") << QSize(375, 667);
        QTest::newRow("414 x 736") << QSize(414, 736);
    }
    void quizTitleHidesWhatIsUnderIt()
    {
        QFETCH(QSize, screen);
        CommunityFixture f;
        QVERIFY(f.start(screen));
        const QJsonObject quiz{{"info", QJsonObject{{"question", "每天走几步?"}, {"id", 3},
                                                    {"options", QJsonArray{"一千", "五千"}}}}};
        CommunityViewController *tab = openTab(f, feedPage(u"-1"_s, {11, 12}), quiz);
        QVERIFY(tab);
        QTRY_COMPARE(tab->questionPerDay(), 1);
        // The overlay asks for the quiz by itself when it opens, after the tab has used up its own
        // check, so the same question is set a second time.
        f.reply(u"day_answer"_s, quiz);
        FINGER_TAP(tab->tableView()->cellForRow({0, 0}));
        auto *view = f.window.findChild<QuestionView *>();
        QVERIFY(view);
        auto *table = view->findChild<TableView *>(u"tableView"_s);
        QTRY_COMPARE(table->numberOfRows(0), 2);
        // The backdrop's fade has ended: the grabs below see it at rest.
        const QWidget *backdrop = view->findChild<QWidget *>(u"backView"_s);
        QVERIFY(backdrop);
        // The fade is an animation owned by the backdrop and removed when it ends. While it ran,
        // two pictures taken one after the other would differ even with nothing under them
        // changed.
        QTRY_VERIFY(backdrop->findChildren<QVariantAnimation *>(Qt::FindDirectChildrenOnly).isEmpty());
        grabForEyes(&f.window, u"quiz-over-the-feed-%1x%2"_s.arg(screen.width()).arg(screen.height()));
        const QLabel *title = view->findChild<QLabel *>(u"showTop"_s);
        QCOMPARE(title->text(), u"每日一题"_s);
        // Below its rounded top corners.
        const QRect band = QRect(title->mapTo(&f.window, QPoint(0, 0)), title->size()).adjusted(0, 5, 0, 0);
        // The band is taken once with the feed beneath it and once with the tab hidden. Equal
        // pictures mean that nothing from below reaches the title.
        const QImage overFeed = f.window.grab(band).toImage();
        tab->hide();
        QCOMPARE(f.window.grab(band).toImage(), overFeed);
        // The card goes on right under the band.
        const QWidget *card = view->findChild<QWidget *>(u"showIView"_s);
        // The title's last row of pixels reaches at least the card's first, so no strip of the
        // dimmed feed can be seen between them.
        QVERIFY(title->geometry().bottom() >= card->y());
    }

    // The question and its options reached the labels and the measures whole.
    void quizTextsAreCut()
    {
        const QString stacked = u"e"_s + QString(100000, QChar(0x0301)) + u"\nline"_s.repeated(40);
        const QString shown = u"e"_s + QString(OutsideText::kMaxMarksPerCharacter, QChar(0x0301)) + QChar(0x2026);
        CommunityFixture f;
        QVERIFY(f.start(QSize(320, 568)));
        const auto [quiz, table] = openQuiz(f, QJsonObject{{"question", stacked}, {"id", 1},
                                                           {"options", QJsonArray{stacked, u"五千"_s}}});
        QVERIFY(table);
        auto *title = quiz->findChild<QLabel *>(u"questionTitle"_s);
        QCOMPARE(title->text(), shown);
        // The height is worked out from the cut text at the label's real width, which shows that
        // the title is measured by what it displays.
        QCOMPARE(title->height(), int(Util::getHeightWithText(shown, 13, title->width())));
        auto *row = qobject_cast<QuestionDailyTableViewCell *>(table->cellForRow({0, 0}));
        QCOMPARE(row->titleLabel()->text(), u"A."_s + shown);
        // The letter and its dot are part of the measured text, as they take room on the first
        // line.
        QCOMPARE(table->rectForRow({0, 0}).height(), qCeil(QuestionDailyTableViewCell::getHeight(u"A."_s + shown)));

        f.reply(u"answer"_s, QJsonObject{{"info", QJsonObject{{"score", 1}, {"right", stacked}}}});
        Q_EMIT table->didSelectRow({0, 1});
        QVERIFY(f.waitFor(u"answer"_s));
        // The right answer in the reply is a text from outside as well, so it is cut before it
        // goes into the verdict.
        QTRY_COMPARE(quiz->findChild<QLabel *>(u"toastLabel"_s)->text(), u"答错啦!~正确答案:"_s + shown);
    }

    // Seven options can be answered (A to G). A reply with more, up to a million of them as
    // a broken service sent, shows the first seven; the rest are never read, measured or built.
    void quizShowsTheOptionsThatCanBeAnswered_data()
    {
        QTest::addColumn<int>("options");
        QTest::addColumn<int>("shown");
        QTest::newRow("three") << 3 << 3;
        QTest::newRow("seven") << 7 << 7;
        QTest::newRow("eight") << 8 << 7;
        QTest::newRow("a million") << 1'000'000 << 7;
    }
    void quizShowsTheOptionsThatCanBeAnswered()
    {
        QFETCH(int, options);
        QFETCH(int, shown);
        // The reply is written as bytes by hand, so a million options need not first be built as a
        // JSON tree in the test.
        QByteArray reply = R"({"info":{"question":"选哪个?","id":3,"options":[)";
        // The longest option, ,"o999999", takes ten bytes, so ten for each option and a few for
        // the closing brackets are enough and the array is not moved while it grows.
        reply.reserve(reply.size() + qsizetype(options) * 10 + 8);
        for (int i = 0; i < options; ++i)
            reply += (i ? ",\"o" : "\"o") + QByteArray::number(i) + '"';
        reply += "]}}";
        CommunityFixture f;
        QVERIFY(f.start(QSize(320, 568)));
        const auto [quiz, table] = openQuiz(f, reply, shown);
        QVERIFY(table);
        // Counts the cells that exist and not the rows reported, so cells built for options nobody
        // sees would be found. The same count is taken again after the answer.
        QCOMPARE(table->findChildren<QuestionDailyTableViewCell *>().size(), shown);
        for (int row = 0; row < shown; ++row) {
            auto *cell = qobject_cast<QuestionDailyTableViewCell *>(table->cellForRow({0, row}));
            QVERIFY(cell);
            // Row 0 reads A.o0 and row 6 reads G.o6, which shows that the first options are kept
            // and in their order.
            QCOMPARE(cell->titleLabel()->text(), QString(QChar(u'A' + row)) + u".o"_s + QString::number(row));
        }
        // The last one shown answers with its letter.
        const QString letter(QChar(u'A' + shown - 1));
        f.reply(u"answer"_s, QJsonObject{{"info", QJsonObject{{"score", 10}, {"right", letter}}}});
        // With seven rows the index 7 is one past the last. It must not count as the member's
        // choice, or the valid one after it would be ignored.
        Q_EMIT table->didSelectRow({0, shown}); // no such row: nothing is sent
        Q_EMIT table->didSelectRow({0, shown - 1});
        QVERIFY(f.waitFor(u"answer"_s));
        QCOMPARE(f.sent("answer").size(), 1);
        QCOMPARE(f.sent("answer").first().field(u"answer"_s), letter);
        QTRY_COMPARE(quiz->findChild<QLabel *>(u"toastLabel"_s)->text(), u"答对啦!~加5分"_s);
        QCOMPARE(qobject_cast<QuestionDailyTableViewCell *>(table->cellForRow({0, shown - 1}))->questionstate(),
                 int(QuestionDailyTableViewCell::Right));
        QCOMPARE(table->findChildren<QuestionDailyTableViewCell *>().size(), shown);
        grabForEyes(&f.window, u"quiz-options-"_s + QString::number(options));
    }

    void quizRefusalKeepsTheRow()
    {
        CommunityFixture f;
        QVERIFY(f.start());
        const auto [quiz, table] = openQuiz(f, QJsonObject{{"question", "q"}, {"id", "x7"},
                                                           {"options", QJsonArray{"a", "b"}}});
        QVERIFY(table);
        f.reply(u"answer"_s, QJsonObject{{"code", 0}, {"msg", "今天已经答过了"}});
        Q_EMIT table->didSelectRow({0, 0});
        QVERIFY(f.waitFor(u"answer"_s));
        // The id is a text here and has to go back as it came; turned into a number it would be
        // lost.
        QCOMPARE(f.sent("answer").first().field(u"id"_s), u"x7"_s);
        // A refusal has no verdict to show, so the service's message takes the place of the
        // question and the verdict label stays hidden.
        QTRY_COMPARE(quiz->findChild<QLabel *>(u"questionTitle"_s)->text(), u"今天已经答过了"_s);
        // The day is not stored after a refusal, so the quiz does not count as answered on this
        // phone.
        QVERIFY(!Settings::standard().contains(u"dailyDateOncePerDay"_s));
        QVERIFY(quiz->findChild<QLabel *>(u"toastLabel"_s)->isHidden());
    }

    void pendingUploadOnlyWhenTextsDiffer()
    {
        m_env.resetData(); // no upload remembered from the real clock of earlier tests
        CommunityFixture f;
        QVERIFY(f.start(QSize(320, 568)));
        // Steps are kept by time, so the clock is fixed before one is stored and the text made
        // from the store stays the same until the test moves on.
        ScopedManualClock clock(QDateTime(QDate(2026, 12, 14), QTime(9, 0), QTimeZone("Asia/Shanghai")));
        // A step waits in the store: an empty day map is never sent.
        const QString now = Clock::current()->now().toString(u"yyyy-MM-dd HH:mm:ss"_s);
        serviceHoldsNothing();
        UtilDevice::sharedUtilDevice().addStepPeriodWithStartTime(now, now, 1, u"ZRT-1"_s);
        // The remembered text is set to exactly what the store gives now, as though it had just
        // been uploaded. With nothing new to send, passing through the home screen must cause no
        // upload.
        AppDelegate::instance().setUpDataString(UtilDevice::sharedUtilDevice().getPedometerDataForServer());
        f.service.setReply(u"feed_list"_s, TestService::Reply::json(feedPage(u"-1"_s, {11})));
        ShellFixture shell(f.window);
        shell.tabs->setSelectedIndex(GWTabBarController::kCommunityTab);
        QVERIFY(f.waitFor(u"feed_list"_s));
        QVERIFY(f.service.waitForAnswers());
        QVERIFY(f.sent("upload_pace").isEmpty());
        // A text that differs from the day map's: the home screen uploads.
        AppDelegate::instance().setUpDataString({});
        // With the remembered text emptied it no longer equals the store's, so going through the
        // home screen again must lead to one upload.
        shell.tabs->setSelectedIndex(0);
        clock->advanceSeconds(2);
        shell.tabs->setSelectedIndex(GWTabBarController::kCommunityTab);
        QTRY_COMPARE(f.sent("upload_pace").size(), 1);
        // The application object outlives this test, so the remembered text is emptied for those
        // that follow.
        AppDelegate::instance().setUpDataString({});
    }

    void quizRightAnswer()
    {
        CommunityFixture f;
        QVERIFY(f.start());
        const auto [quiz, table] = openQuiz(f, QJsonObject{{"question", "q"}, {"id", 1}, {"options", QJsonArray{"a", "b"}}});
        QVERIFY(table);
        // The verdict text is fixed; the points are whatever total the service gives.
        f.reply(u"answer"_s, QJsonObject{{"info", QJsonObject{{"score", 999}, {"right", "B"}}}});
        Q_EMIT table->didSelectRow({0, 1});
        QVERIFY(f.waitFor(u"answer"_s));
        QTRY_COMPARE(quiz->findChild<QLabel *>(u"toastLabel"_s)->text(), u"答对啦!~加5分"_s);
        QCOMPARE(qobject_cast<QuestionDailyTableViewCell *>(table->cellForRow({0, 1}))->questionstate(),
                 int(QuestionDailyTableViewCell::Right));
        // The row not chosen stays without a mark: a right answer is shown on its own row alone.
        QCOMPARE(qobject_cast<QuestionDailyTableViewCell *>(table->cellForRow({0, 0}))->questionstate(),
                 int(QuestionDailyTableViewCell::NoVerdict));
        QCOMPARE(AppDelegate::instance().userInfo()->score(), 999);
    }

    // The total an answer brings becomes the member's points only as a balance the record
    // holds; any other keeps the points the member had.
    void quizTotalIsABalanceOrNothing_data()
    {
        // The member starts with 70 points, so 70 as the expected value means that the total was
        // refused. Numbers and texts of digits are taken; 3000000000 is refused because an int
        // ends at 2147483647, and 2.5 because points are whole.
        QTest::addColumn<QJsonValue>("total");
        QTest::addColumn<int>("points");
        QTest::newRow("number") << QJsonValue(150) << 150;
        QTest::newRow("text of digits") << QJsonValue("150") << 150;
        QTest::newRow("zero") << QJsonValue(0) << 0;
        QTest::newRow("negative") << QJsonValue(-999) << 70;
        QTest::newRow("past int") << QJsonValue(3000000000.0) << 70;
        QTest::newRow("huge") << QJsonValue(1e300) << 70;
        QTest::newRow("fraction") << QJsonValue(2.5) << 70;
        QTest::newRow("letters") << QJsonValue("abc") << 70;
        QTest::newRow("digits then letters") << QJsonValue("12abc") << 70;
        QTest::newRow("bool") << QJsonValue(true) << 70;
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << 70;
    }
    void quizTotalIsABalanceOrNothing()
    {
        QFETCH(QJsonValue, total);
        QFETCH(int, points);
        CommunityFixture f;
        QVERIFY(f.start());
        AppDelegate::instance().userInfo()->setScore(70);
        const auto [quiz, table] = openQuiz(f, QJsonObject{{"question", "q"}, {"id", 1}, {"options", QJsonArray{"a", "b"}}});
        QVERIFY(table);
        QJsonObject info{{"right", "B"}};
        // For the row without a total the key is left out altogether, which is how a reply without
        // a score arrives.
        if (!total.isUndefined())
            info.insert(u"score"_s, total);
        f.reply(u"answer"_s, QJsonObject{{"info", info}});
        // The refused rows are those that expect the old 70. An ignored message must also appear,
        // or Qt Test fails the run, so this checks that a refusal is logged and keeps the log
        // clean.
        if (points == 70)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^answer reply: 1 figure\\(s\\) refused, the first score being "_s));
        Q_EMIT table->didSelectRow({0, 1});
        QVERIFY(f.waitFor(u"answer"_s));
        // The verdict does not depend on the total: the answer is right even when the points in
        // the reply cannot be used.
        QTRY_COMPARE(quiz->findChild<QLabel *>(u"toastLabel"_s)->text(), u"答对啦!~加5分"_s);
        QCOMPARE(AppDelegate::instance().userInfo()->score(), points);
    }

    void quizReplyAfterSignOutTouchesNoRecord()
    {
        CommunityFixture f;
        QVERIFY(f.start());
        const auto [quiz, table] = openQuiz(f, QJsonObject{{"question", "q"}, {"id", 1}, {"options", QJsonArray{"a"}}});
        QVERIFY(table);
        f.service.enqueueReply(u"answer"_s, TestService::Reply::json(QJsonObject{{"info", QJsonObject{{"score", 50}, {"right", "A"}}}})
                                                .held());
        Q_EMIT table->didSelectRow({0, 0});
        // The answer must be on its way under the first member before the record is exchanged, so
        // that the reply belongs to someone who has gone.
        QVERIFY(TestWait::until([&] { return !f.sent("answer").isEmpty(); }));
        auto other = std::make_shared<UserInfo>();
        other->setUserId(43);
        other->setScore(7);
        AppDelegate::instance().setUserInfo(other);
        f.service.sendDelayedNow();
        QTRY_VERIFY(!f.loading());
        QVERIFY(f.service.waitForAnswersAndTheirWork());
        // The late total of 50 must not reach member 43, who keeps 7 points. The day is not stored
        // either, so the quiz does not count as answered for the new member.
        QCOMPARE(other->score(), 7);
        QVERIFY(!Settings::standard().contains(u"dailyDateOncePerDay"_s));
    }

    void progressBarFromTheFirstReport()
    {
        CommunityFixture f;
        QVERIFY(f.start(QSize(320, 568)));
        ImageLoader loader{QString()};
        ImageLoader::setShared(&loader);
        QImage picture(16, 12, QImage::Format_RGB32);
        picture.fill(Qt::darkBlue);
        QByteArray png;
        // The picture is encoded in memory, since the test needs its bytes to send them piece by
        // piece.
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
        // Held first and then sent slowly: while it is held there is nothing to report, and the
        // slow sending leaves time in which the bar can be seen before the picture is complete.
        f.service.setPathReply(u"/p/slow.png"_s, TestService::Reply::text(png, "image/png").held().dripped(2ms));
        auto *viewer = new PhotoShowViewController;
        viewer->setPhotoUrl(f.service.baseUrl() + u"/p/slow.png"_s);
        f.openStack({viewer});
        QVERIFY(!viewer->progressView()->isVisible()); // nothing reported yet
        QTRY_COMPARE(f.service.requestsTo(u"/p/slow.png"_s).size(), 1);
        f.service.sendDelayedNow();
        QTRY_VERIFY(viewer->progressView()->isVisible());
        // The bar shows while there is no picture yet; afterwards the picture takes its place and
        // the bar is hidden.
        QVERIFY(!viewer->zoomView());
        QTRY_VERIFY(viewer->zoomView());
        QVERIFY(!viewer->progressView()->isVisible());
        // The loader is a local object, so it is taken out of use as the shared one before it is
        // destroyed.
        ImageLoader::setShared(nullptr);
    }

    void photoViewer()
    {
        CommunityFixture f;
        QVERIFY(f.start(QSize(320, 568)));
        ImageLoader loader{QString()};
        ImageLoader::setShared(&loader);
        QImage picture(640, 480, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        f.service.setPicture(u"/p/bx2.png"_s, picture);
        auto *viewer = new PhotoShowViewController;
        viewer->setPhotoUrl(f.service.baseUrl() + u"/p/bx2.png"_s);
        // A second picture, given directly, differs in size from the one at the address. The size
        // found below, 640 x 480, tells which of the two was used.
        QImage other(10, 10, QImage::Format_RGB32);
        viewer->setPhotoImage(other); // the address wins
        f.openStack({viewer});
        QTRY_VERIFY(viewer->zoomView());
        QVERIFY(!viewer->progressView()->isVisible());
        // The viewer's one picture is decoded whole, not at the screen's size.
        QCOMPARE(loader.cachedImage(f.service.baseUrl() + u"/p/bx2.png"_s, ImageLoader::fullSize()).size(), QSize(640, 480));
        // The picture fits the width of 320 and is then 320 x 240. The largest zoom lets it fill
        // the height of 568, which is 568 / 240, about 2.37.
        QVERIFY(qAbs(viewer->zoomView()->maximumZoomScale() - 568.0 / 240.0) < 1e-4);
        QCOMPARE(viewer->zoomView()->zoomScale(), 1.0);
        grabForEyes(&f.window, u"photo-320"_s);
        // A double click zooms in, a second one back out.
        QTest::mouseDClick(viewer->zoomView()->viewport(), Qt::LeftButton, {}, QPoint(100, 200));
        QVERIFY(qAbs(viewer->zoomView()->zoomScale() - 568.0 / 240.0) < 1e-4);
        grabForEyes(&f.window, u"photo-320-zoomed"_s);
        QTest::mouseDClick(viewer->zoomView()->viewport(), Qt::LeftButton, {}, QPoint(100, 200));
        QCOMPARE(viewer->zoomView()->zoomScale(), 1.0);
        // A single click closes.
        QSignalSpy tapped(viewer->zoomView(), &PhotoZoomView::singleTapped);
        QTest::mouseClick(viewer->zoomView()->viewport(), Qt::LeftButton, {}, QPoint(100, 200));
        QVERIFY(tapped.wait(int(TestWait::kTimeout.count())));
        QTRY_VERIFY(f.top() != viewer);
        ImageLoader::setShared(nullptr);
    }

    void photoViewerPansAZoomedPictureWithoutClosing()
    {
        CommunityFixture f;
        QVERIFY(f.start());
        // The wait that tells a single tap from a double one runs on this clock, so the test
        // decides when it is over.
        ScopedManualClock clock;
        QImage picture(640, 480, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        auto *viewer = new PhotoShowViewController;
        viewer->setPhotoImage(picture);
        f.openStack({viewer});
        PhotoZoomView *zoom = viewer->zoomView();
        QVERIFY(zoom);
        const auto onScreen = [&](QPoint p) { return zoom->viewport()->mapTo(&f.window, p); };
        QTest::mouseDClick(zoom->viewport(), Qt::LeftButton, {}, QPoint(180, 330));
        QVERIFY2(zoom->zoomScale() > 2, qPrintable(QString::number(zoom->zoomScale()) + u" "_s + QString::number(zoom->maximumZoomScale())));
        // Lets the time for a single tap pass. If the double click had also counted as one, the
        // viewer would close now.
        clock->advance(1s);
        QCOMPARE(f.top(), viewer);

        // Looking around: the picture moves under the finger and the viewer stays.
        const int before = zoom->horizontalScrollBar()->value();
        fingerDrag(&f.window, onScreen(QPoint(200, 330)), onScreen(QPoint(100, 310)));
        clock->advance(1s);
        QCOMPARE(f.top(), viewer);
        // The finger goes 100 points to the left, so the picture follows and the scroll bar's
        // value grows by the same 100.
        QCOMPARE(zoom->horizontalScrollBar()->value(), before + 100);
        // Moves by exactly the distance at which a drag begins. It already counts as looking
        // around, so the viewer must stay open after the tap time has passed.
        fingerDrag(&f.window, onScreen(QPoint(100, 330)), onScreen(QPoint(100 + QApplication::startDragDistance(), 330)), 1);
        clock->advance(1s);
        QCOMPARE(f.top(), viewer);

        // A tap, still or with a slip under the drag distance, closes it.
        fingerDrag(&f.window, onScreen(QPoint(100, 330)), onScreen(QPoint(102, 331)), 1);
        clock->advance(1s);
        QTRY_VERIFY(f.top() != viewer);
    }

    void photoViewerClosesAfterAFailedDownload()
    {
        CommunityFixture f;
        QVERIFY(f.start());
        ImageLoader loader{QString()};
        ImageLoader::setShared(&loader);
        f.service.setPathReply(u"/p/missing.png"_s, TestService::Reply::httpError(404));
        auto *viewer = new PhotoShowViewController;
        viewer->setPhotoUrl(f.service.baseUrl() + u"/p/missing.png"_s);
        f.openStack({viewer});
        // Waits for the loader to have nothing left to do, which is when the failure is known.
        // There is no picture and so no zoom view whose tap could close the screen; the key has to
        // do it.
        QTRY_VERIFY(loader.pendingCount() == 0);
        QVERIFY(!viewer->zoomView());
        QTest::keyClick(viewer, Qt::Key_Escape);
        QTRY_VERIFY(f.top() != viewer);
        ImageLoader::setShared(nullptr);
    }
};

KORVANE_TEST_MAIN(TestCommunityScreens)
#include "tst_communityscreens.moc"
