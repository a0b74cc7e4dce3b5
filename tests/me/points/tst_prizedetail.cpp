/*
 * Drives the prize detail screen against a scripted service and checks what the member would see.
 * A test starts a PointsFixture with a number of points, builds a model with prize(), opens the
 * screen, queues the reply to "lottery" and only then taps the draw button. The model is a shared
 * pointer, so what the screen does to the stock or price can be read back from the test's own copy
 * of it. ShareKit and SystemServices are reached through replaceable instances, which the tests
 * that swap them put back. cleanup() clears the waiting view, the member and pending deletions
 * between tests.
 */
#include "me/points/prizesuccessview.h"
#include "me/points/scoreprizedetailviewcontroller.h"
#include "platform/applifecycle.h"
#include "platform/config.h"
#include "platform/kits/sharekit.h"
#include "platform/system/systemservices.h"
#include "platform/ui/outsidetext.h"
#include "support/fingertap.h"
#include "support/testenv.h"
#include "support/testmain.h"

#include "pointsfixture.h"

#include <QFile>
#include <QPushButton>
#include <QTest>

#include <algorithm>

namespace {

/// Counts the grid's redraws.
class GridProbe final : public QObject, public ScorePrizeDetailViewControllerDelegate
{
public:
    // A count, not a flag, so that a grid told twice for one draw fails the comparison with 1.
    void finishPrize() override { ++told; }
    int told = 0;
};

// Takes the figures as texts so that a row can also give an empty or unreadable one. For example,
// a stock of "3" and a cost of "" give 3 in stock and no cost.
ScorePrizeRef prize(const QString &stock, const QString &cost, const QString &price = QStringLiteral("10"))
{
    auto p = std::make_shared<ScorePrizeModel>();
    p->prize_id = QStringLiteral("9");
    p->competion_id = QStringLiteral("4");
    // The figures as a reply's reading keeps them: a whole number from 0, else none.
    bool whole = false;
    // toInt() returns 0 for an unreadable text, which would look like a free prize; the flag tells
    // that apart from a real "0".
    const int points = cost.toInt(&whole);
    // An unreadable stock becomes 0 through toInt(), and a negative one is raised to 0, so both
    // mean sold out.
    p->lastPrizeNum = std::max(stock.toInt(), 0);
    p->score = whole && points >= 0 ? std::optional<int>(points) : std::nullopt;
    p->price = price;
    p->name = QStringLiteral("水杯");
    p->desc = QStringLiteral("杯子");
    p->desc_link = QStringLiteral("http://127.0.0.1:1/cup.html");
    return p;
}

/// Holds the share panel open until the test ends it as the member would.
class RecordingShareKit final : public ShareKit
{
public:
    // Records the call and returns without drawing anything. The test later plays the member's
    // part by calling the kept delegate.
    void presentSharePanel(QWidget *, const QString &appKey, const QString &shareText, const QImage &image,
                           const QList<Target> &shareTargets, ShareKitDelegate *shareDelegate) override
    {
        ++presented;
        // Only whether a key came is kept, as the tests ask no more than that.
        keyGiven = !appKey.isEmpty();
        text = shareText;
        picture = image;
        targets = shareTargets;
        delegate = shareDelegate;
    }
    int presented = 0;
    bool keyGiven = false;
    QString text;
    QImage picture;
    QList<Target> targets;
    // Not owned: it points at the screen that asked for the panel, so it may be used only while
    // that screen lives.
    ShareKitDelegate *delegate = nullptr;
};

} // namespace

/// The prize detail: the draw and what each reply does to the points, the stock and the button.
class TestPrizeDetail : public QObject
{
    Q_OBJECT
private:
    TestEnv m_env;

    // The delegate and the model are set before the screen is opened, so it has both when it first
    // shows. The grid is held by plain address and must outlive the screen's use of it.
    ScorePrizeDetailViewController *openDetail(PointsFixture &f, const ScorePrizeRef &model, GridProbe &grid)
    {
        auto *detail = new ScorePrizeDetailViewController;
        detail->setDelegate(&grid);
        detail->setScoreModel(model);
        f.open(detail);
        f.pageLoads();
        return detail;
    }

private Q_SLOTS:
    // Runs after every test function and data row, also after a failed one, so that a panel or a
    // signed-in member left by one row cannot affect the next.
    void cleanup()
    {
        ZRTWaitingView::dissmiss();
        AppDelegate::instance().setUserInfo(nullptr);
        // Objects given to deleteLater() would otherwise wait for an event loop; this deletes them
        // now, before the next row starts.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // After each reply the button is live only if stock is left and the points still cover the
    // cost of 100. A lost draw tells the grid only when the points fall short: 20 left tells it,
    // 300 left does not.
    void drawReplies_data()
    {
        QTest::addColumn<QString>("stock");
        QTest::addColumn<int>("points");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("stockAfter");
        QTest::addColumn<int>("pointsAfter");
        QTest::addColumn<bool>("live");
        QTest::addColumn<bool>("told");
        QTest::addColumn<int>("panel"); // the waiting view's panel; 0 for the win overlay
        // Cost 100 in every row.
        QTest::newRow("win, stock 1") << "1" << 300 << QByteArray(R"({"code":1,"score":200})") << "0" << 200 << false << true << 0;
        // Code and score come as texts here and must count like numbers. Stock goes from 5 to 4,
        // and 150 points still cover 100, so the button stays live.
        QTest::newRow("win, stock 5, 150 left") << "5" << 250 << QByteArray(R"({"code":"1","score":"150"})") << "4" << 150 << true << true << 0;
        // Four prizes are left, but 50 points do not cover 100: the points alone switch the button
        // off.
        QTest::newRow("win leaving too few points") << "5" << 150 << QByteArray(R"({"code":1,"score":50})") << "4" << 50 << false << true << 0;
        QTest::newRow("not won, 20 left") << "3" << 120 << QByteArray(R"({"code":0,"rule":2,"score":20})") << "3" << 20 << false << true << 2;
        QTest::newRow("not won, 300 left") << "3" << 400 << QByteArray(R"({"code":0,"rule":2,"score":300})") << "3" << 300 << true << false << 2;
        QTest::newRow("refused: not enough points") << "3" << 400 << QByteArray(R"({"code":0,"msg":"积分不足","score":40})") << "3" << 40 << false << true << 4;
        // The reply has no stock figure, so the message is what sets the stock to 0. The 400
        // points would have been enough, yet the button goes off.
        QTest::newRow("refused: drawn out") << "3" << 400 << QByteArray(R"({"code":0,"msg":"此奖品被抽完了","score":400})") << "0" << 400 << false << true << 4;
        // The grid is told although neither stock nor points change, and the button stays live.
        QTest::newRow("rule 1 only shows msg") << "3" << 400 << QByteArray(R"({"code":0,"rule":1,"msg":"请重新登录","score":400})") << "3" << 400 << true << true << 4;
        // From here on the score is missing or unusable. The member keeps 400 points, and the rest
        // of the reply is still handled as a lost draw.
        QTest::newRow("no score keeps the points") << "3" << 400 << QByteArray(R"({"code":0,"rule":2})") << "3" << 400 << true << false << 2;
        QTest::newRow("score not a number keeps the points") << "3" << 400 << QByteArray(R"({"code":0,"rule":2,"score":"abc"})") << "3" << 400 << true << false << 2;
        QTest::newRow("a negative score keeps the points") << "3" << 400 << QByteArray(R"({"code":0,"rule":2,"score":-999})") << "3" << 400 << true << false << 2;
        // 10^15 does not fit an int; cutting it down to one would give the member a made-up
        // figure.
        QTest::newRow("a score past int keeps the points") << "3" << 400 << QByteArray(R"({"code":0,"rule":2,"score":1000000000000000})") << "3" << 400 << true << false << 2;
        QTest::newRow("a score of 1e300 keeps the points") << "3" << 400 << QByteArray(R"({"code":0,"rule":2,"score":1e300})") << "3" << 400 << true << false << 2;
        QTest::newRow("a score of 12abc keeps the points") << "3" << 400 << QByteArray(R"({"code":0,"rule":2,"score":"12abc"})") << "3" << 400 << true << false << 2;
    }
    void drawReplies()
    {
        QFETCH(QString, stock);
        QFETCH(int, points);
        QFETCH(QByteArray, reply);
        QFETCH(QString, stockAfter);
        QFETCH(int, pointsAfter);
        QFETCH(bool, live);
        QFETCH(bool, told);
        QFETCH(int, panel);
        PointsFixture f;
        QVERIFY(f.start(points));
        GridProbe grid;
        const ScorePrizeRef model = prize(stock, QStringLiteral("100"));
        ScorePrizeDetailViewController *detail = openDetail(f, model, grid);
        // Every row starts with stock and at least 100 points, so a button that is off later was
        // switched off by the reply.
        QVERIFY(detail->isPrizeBtnLive());
        // Queued before the tap, since the tap sends the request at once.
        f.reply(QStringLiteral("lottery"), reply);
        FINGER_TAP(detail->prizeBtn());
        // The waiting view is up as soon as the tap returns, before any reply can have been
        // handled.
        QCOMPARE(ZRTWaitingView::onKeyWindow().size(), 1);
        QVERIFY(TestWait::until([&] { return f.service.requestsFor(QStringLiteral("lottery")).size() == 1; }));
        const auto sent = f.service.requestsFor(QStringLiteral("lottery")).first();
        // These are the ids prize() put in the model, so the draw is sent for the prize on screen.
        QCOMPARE(sent.field(QStringLiteral("prize_id")), QStringLiteral("9"));
        QCOMPARE(sent.field(QStringLiteral("mid")), QStringLiteral("4"));
        QCOMPARE(sent.field(QStringLiteral("params")), QString());
        // A win adds an overlay to the screen; any other outcome shows a waiting view whose type
        // is the expected panel. Waiting for either also means the reply has been handled before
        // the checks below.
        QTRY_VERIFY(panel == 0 ? !detail->findChildren<PrizeSuccessView *>().isEmpty()
                               : !ZRTWaitingView::onKeyWindow().isEmpty() && ZRTWaitingView::onKeyWindow().last()->type() == panel);
        // The model was handed over as a shared pointer, so this reads the stock as the screen
        // left it.
        QCOMPARE(QString::number(model->lastPrizeNum), stockAfter);
        QCOMPARE(PointsFixture::points(), pointsAfter);
        QCOMPARE(detail->isPrizeBtnLive(), live);
        QCOMPARE(grid.told, told ? 1 : 0);
        QVERIFY(AppDelegate::instance().userInfo()); // "rule" 1 signs nobody out here
    }

    void drawAgain_data()
    {
        QTest::addColumn<int>("score");
        QTest::addColumn<QString>("notice");
        QTest::newRow("20 points left") << 20 << QStringLiteral("积分不足！");
        QTest::newRow("300 points left draws at once") << 300 << QString();
    }
    void drawAgain()
    {
        QFETCH(int, score);
        QFETCH(QString, notice);
        PointsFixture f;
        QVERIFY(f.start(500));
        GridProbe grid;
        ScorePrizeDetailViewController *detail = openDetail(f, prize(QStringLiteral("3"), QStringLiteral("100")), grid);
        // Two replies are queued: the first sets the points left after the lost draw, the second
        // answers a repeat draw if one is sent.
        f.reply(QStringLiteral("lottery"), QByteArray(R"({"code":0,"rule":2,"score":)") + QByteArray::number(score) + "}");
        f.reply(QStringLiteral("lottery"), R"({"code":0,"rule":2,"score":300})");
        FINGER_TAP(detail->prizeBtn());
        QTRY_VERIFY(!ZRTWaitingView::onKeyWindow().isEmpty() && ZRTWaitingView::onKeyWindow().last()->type() == 2);
        // Calls the handler directly instead of tapping the panel's button, so the panel's own
        // layout plays no part here.
        detail->finishPrizeAgainBtnClicked();
        if (notice.isEmpty()) {
            // 300 points cover the cost of 100, so a second request goes out without any further
            // question.
            QTRY_COMPARE(f.service.requestsFor(QStringLiteral("lottery")).size(), 2);
        } else {
            // 20 points do not cover 100, so the draw is stopped on the device with a notice.
            QCOMPARE(f.toast(), notice);
            QVERIFY(f.service.waitForAnswers()); // a draw sent all the same would have come
            QCOMPARE(f.service.requestsFor(QStringLiteral("lottery")).size(), 1);
        }
    }

    void transportFailureChangesNothing()
    {
        PointsFixture f;
        QVERIFY(f.start(500));
        GridProbe grid;
        const ScorePrizeRef model = prize(QStringLiteral("3"), QStringLiteral("100"));
        ScorePrizeDetailViewController *detail = openDetail(f, model, grid);
        // The connection is dropped without an answer, so the service's outcome is unknown and
        // nothing may be counted as drawn.
        f.service.enqueueReply(QStringLiteral("lottery"), TestService::Reply::drop());
        FINGER_TAP(detail->prizeBtn());
        QTRY_COMPARE(f.toast(), QStringLiteral("网络连接失败，请检查网络稍后重试"));
        // The waiting view has to end on failure too, or it would stay over the screen with no
        // reply left to close it.
        QVERIFY(ZRTWaitingView::onKeyWindow().isEmpty());
        QCOMPARE(model->lastPrizeNum, 3);
        QCOMPARE(PointsFixture::points(), 500);
        QVERIFY(detail->isPrizeBtnLive());
        QCOMPARE(grid.told, 0);
    }

    void replyAfterSignOutChangesNoMember()
    {
        PointsFixture f;
        QVERIFY(f.start(500));
        GridProbe grid;
        ScorePrizeDetailViewController *detail = openDetail(f, prize(QStringLiteral("3"), QStringLiteral("100")), grid);
        // The delay of 200 ms leaves time to switch the member below while the draw is still under
        // way.
        f.service.enqueueReply(QStringLiteral("lottery"),
                               TestService::Reply::text(R"({"code":0,"rule":2,"score":1})", "application/json").delayed(std::chrono::milliseconds(200)));
        FINGER_TAP(detail->prizeBtn());
        auto other = std::make_shared<UserInfo>();
        other->setUserId(77);
        other->setScore(900);
        AppDelegate::instance().setUserInfo(other);
        // The draw was the first member's: its outcome is not shown to the next, and the waiting view ends.
        QTRY_VERIFY(ZRTWaitingView::onKeyWindow().isEmpty());
        QVERIFY(f.service.waitForAnswersAndTheirWork()); // the draw's late reply has come
        QVERIFY(ZRTWaitingView::onKeyWindow().isEmpty());
        QCOMPARE(AppDelegate::instance().userInfo()->userId(), 77);
        // The late reply carries a score of 1; applied to whoever is signed in, it would turn the
        // second member's 900 points into 1.
        QCOMPARE(PointsFixture::points(), 900);
    }

    // Two widths, because the picture's height follows the width while the description's limit of
    // 60 does not.
    void emptyTextsAndPlacement_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("320") << 320;
        QTest::newRow("414") << 414;
    }
    void emptyTextsAndPlacement()
    {
        QFETCH(int, width);
        PointsFixture f;
        QVERIFY(f.start(500, QSize(width, 568)));
        GridProbe grid;
        // Cost and price are both empty, the case in which the labels have to show "--".
        const ScorePrizeRef model = prize(QStringLiteral("3"), QString(), QString());
        // Six characters repeated 60 times make 360, enough to run past the height limit at both
        // widths.
        model->desc = QStringLiteral("很长的描述。").repeated(60);
        ScorePrizeDetailViewController *detail = openDetail(f, model, grid);
        QVERIFY(!model->score);
        // The dashes are written into the model itself, not just the label, so other holders of
        // this prize see them too.
        QCOMPARE(model->price, QStringLiteral("--"));
        QCOMPARE(detail->findChild<QLabel *>(QStringLiteral("scoreLabel"))->text(), QStringLiteral("--"));
        QCOMPARE(detail->findChild<QLabel *>(QStringLiteral("moneyLabel"))->text(), QStringLiteral("价值--元"));
        QCOMPARE(detail->findChild<QLabel *>(QStringLiteral("desLabel"))->height(), 60);
        // The limit of 60 is a maximum: a single character takes less, so short descriptions leave
        // no gap.
        QCOMPARE(ScorePrizeDetailViewController::descriptionHeight(QStringLiteral("短"), width) < 60, true);
        // The height scales from 178 at a width of 320; at 414 it is 230.29, rounded to 230.
        QCOMPARE(detail->findChild<QLabel *>(QStringLiteral("imageView"))->height(), qRound(width / 320.0 * 178));
        QCOMPARE(f.engine.loaded, QList<QUrl>{QUrl(QStringLiteral("http://127.0.0.1:1/cup.html"))});
        // A page that fails still gets its place below the heading.
        Q_EMIT detail->findChild<WebView *>()->loadFinished(false);
        QWidget *web = detail->findChild<WebView *>();
        // QRect's bottom() is the last row inside the rectangle, so the next free row is one
        // further down.
        QCOMPARE(web->y(), detail->findChild<QLabel *>(QStringLiteral("desContentView"))->geometry().bottom() + 1);
        grabForEyes(&f.window, QStringLiteral("prize-detail-%1").arg(width));
    }

    // The service's texts reached the labels and the description's measure whole: one letter
    // carrying 100,000 combining marks froze the screen for seconds a layout.
    void outsideTextsAreCut()
    {
        // Covers two ways of growing too large at once: 100,000 marks on one letter, and 40 extra
        // lines.
        const QString stacked = QStringLiteral("e") + QString(100000, QChar(0x0301)) + QStringLiteral("\nline").repeated(40);
        // What should be left: the letter with the permitted number of marks, then an ellipsis
        // (0x2026) for all that was cut, the lines included.
        const QString shown = QStringLiteral("e") + QString(OutsideText::kMaxMarksPerCharacter, QChar(0x0301)) + QChar(0x2026);
        PointsFixture f;
        QVERIFY(f.start(500, QSize(320, 568)));
        GridProbe grid;
        // The stock and the cost are unreadable as numbers, so prize() gives a stock of 0 and no
        // cost; only the price keeps the long text.
        const ScorePrizeRef model = prize(stacked, stacked, stacked);
        model->name = stacked;
        model->desc = stacked;
        ScorePrizeDetailViewController *detail = openDetail(f, model, grid);
        const auto text = [&](const char *name) { return detail->findChild<QLabel *>(QLatin1String(name))->text(); };
        QCOMPARE(text("titleLabe"), shown);
        QCOMPARE(text("desLabel"), shown);
        QCOMPARE(text("scoreLabel"), QStringLiteral("--")); // no figure
        QCOMPARE(text("moneyLabel"), QStringLiteral("价值%1元").arg(shown));
        // The label must be as high as the cut text needs. A height measured from the full text
        // would differ, and measuring it is the slow part.
        QCOMPARE(detail->findChild<QLabel *>(QStringLiteral("desLabel"))->height(),
                 ScorePrizeDetailViewController::descriptionHeight(shown, 320));
        // The win overlay takes its prize name from the same model, so it needs the same cut.
        PrizeSuccessView *overlay = PrizeSuccessView::showPrizeSuccessRemindViewWithScoreModel(model, detail);
        QCOMPARE(overlay->findChild<QLabel *>(QStringLiteral("prizeNameLabel"))->text(), shown);
        PrizeSuccessView::dismissPrizeSuccessRemindView();
    }

    // A run's first page loads the web engine, seconds on the UI thread: the loading view is
    // drawn before the page is asked for and stays until the page has loaded.
    void descriptionPageLoadsBehindTheLoadingView()
    {
        PointsFixture f;
        QVERIFY(f.start(500));
        GridProbe grid;
        // Opened by hand because openDetail() also calls pageLoads(); this test has to see the
        // state before the page has loaded.
        auto *detail = new ScorePrizeDetailViewController;
        detail->setDelegate(&grid);
        detail->setScoreModel(prize(QStringLiteral("3"), QStringLiteral("100")));
        f.open(detail);
        // The page is not asked for at once on opening, so the test waits for the request.
        QTRY_COMPARE(f.engine.loaded.size(), 1);
        // The engine notes how many loading views are up when it is asked to load. One here means
        // the view was there first.
        QCOMPARE(f.engine.loadingViewsAtLoad, QList<qsizetype>{1});
        // Still up after the request: only the loadFinished signal below may take it down.
        QCOMPARE(LoadingView::onWindow().size(), 1);
        Q_EMIT f.engine.last->loadFinished(true);
        QVERIFY(LoadingView::onWindow().isEmpty());
        QVERIFY(detail->isPrizeBtnLive());
    }

    void descriptionPage()
    {
        PointsFixture f;
        QVERIFY(f.start(500));
        // Notes the addresses it is asked to open, which lets the test compare them.
        RecordingSystemServices system;
        SystemServices::setInstance(&system);
        GridProbe grid;
        ScorePrizeDetailViewController *detail = openDetail(f, prize(QStringLiteral("3"), QStringLiteral("100")), grid);
        QVERIFY(f.engine.last);
        // The page must not scroll by itself, as it grows to its full height and the screen around
        // it scrolls.
        QVERIFY(!f.engine.scrollEnabled);
        QVERIFY(f.engine.linksHandedOut);
        // The page takes the height of its content, and the screen scrolls it with the rest.
        Q_EMIT f.engine.last->contentHeightChanged(420);
        auto *web = detail->findChild<WebView *>();
        QCOMPARE(web->height(), 420);
        // The container ends exactly where the page ends, so the screen can scroll to the last
        // line and no further.
        QCOMPARE(web->parentWidget()->height(), web->geometry().bottom() + 1);
        // Tapped links leave through the system opener, web addresses only.
        Q_EMIT f.engine.last->linkClicked(QUrl(QStringLiteral("https://example.invalid/more")));
        Q_EMIT f.engine.last->linkClicked(QUrl(QStringLiteral("file:///etc/passwd")));
        Q_EMIT f.engine.last->linkClicked(QUrl(QStringLiteral("mailto:a@example.invalid")));
        // Put back before the comparisons below: a failed one returns from the function, and the
        // instance would then point at a destroyed local.
        SystemServices::setInstance(nullptr);
        // Of three tapped links only the https one gets through; the file and mailto addresses are
        // dropped.
        QCOMPARE(system.opened(), QList<QUrl>{QUrl(QStringLiteral("https://example.invalid/more"))});
        // Still just the prize's own page: a tapped link is not loaded inside it.
        QCOMPARE(f.engine.loaded.size(), 1);
    }

    // Only a finished share closes the win overlay. A failure or a closed panel keeps it, so that
    // the member can try again, and only the failure brings a notice.
    void share_data()
    {
        QTest::addColumn<int>("outcome"); // 0 shared, 1 failed, 2 panel closed
        QTest::addColumn<bool>("overlayStays");
        QTest::addColumn<QString>("notice");
        QTest::newRow("shared") << 0 << false << QString();
        QTest::newRow("failed") << 1 << true << QStringLiteral("分享失败！");
        QTest::newRow("panel closed") << 2 << true << QString();
    }
    void share()
    {
        QFETCH(int, outcome);
        QFETCH(bool, overlayStays);
        QFETCH(QString, notice);
        PointsFixture f;
        QVERIFY(f.start(500));
        // Gives the screen a key to hand to the kit; keyGiven below checks that it arrives.
        Config::instance().setValue(QStringLiteral("kits/shareAppKey"), QStringLiteral("test-share-key"));
        RecordingShareKit kit;
        ShareKit::setInstance(&kit);
        GridProbe grid;
        ScorePrizeDetailViewController *detail = openDetail(f, prize(QStringLiteral("3"), QStringLiteral("100")), grid);
        // A winning reply, because the share button sits on the win overlay and cannot be reached
        // otherwise.
        f.reply(QStringLiteral("lottery"), R"({"code":1,"score":400})");
        FINGER_TAP(detail->prizeBtn());
        QTRY_VERIFY(!detail->findChildren<PrizeSuccessView *>().isEmpty());
        PrizeSuccessView *overlay = detail->findChildren<PrizeSuccessView *>().first();
        FINGER_TAP(overlay->findChild<QPushButton *>(QStringLiteral("shareBtn")));
        // The kit was only needed for the tap. It is taken out before the checks, which may return
        // early, while the local object itself stays usable.
        ShareKit::setInstance(nullptr);
        QCOMPARE(kit.presented, 1);
        QVERIFY(kit.keyGiven);
        QCOMPARE(kit.text, QString());
        // The picture covers the whole screen in device pixels: 320 by 568 at a ratio of 2 would
        // make 640 by 1136.
        QCOMPARE(kit.picture.size(), detail->size() * detail->devicePixelRatioF());
        QCOMPARE(kit.targets, (QList<ShareKit::Target>{ShareKit::Target::WeChatSession, ShareKit::Target::WeChatTimeline}));
        // While sharing, the overlay swaps its close button for the bottom view; the end of the
        // share has to swap them back.
        QVERIFY(overlay->part("bottomView")->isVisible());
        QVERIFY(!overlay->part("colseBtn")->isVisible());
        QCOMPARE(kit.delegate, static_cast<ShareKitDelegate *>(detail));
        // Three endings through two calls: closing has its own, while didFinishShare() takes an
        // error text, and an empty one means success.
        if (outcome == 2)
            kit.delegate->didCloseSharePanel();
        else
            kit.delegate->didFinishShare(outcome == 1 ? QStringLiteral("cancelled by the messaging app") : QString());
        // A closed overlay may still be waiting for its deletion, and findChildren() would go on
        // finding it; this carries the deletion out first.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(!detail->findChildren<PrizeSuccessView *>().isEmpty(), overlayStays);
        // The status bar is hidden exactly as long as the overlay is up, so both are checked
        // against the same value.
        QCOMPARE(AppLifecycle::instance().isStatusBarHidden(), overlayStays);
        if (overlayStays) {
            QVERIFY(overlay->part("colseBtn")->isVisible());
            QVERIFY(!overlay->part("bottomView")->isVisible());
        }
        QCOMPARE(f.toast(), notice);
    }

    // The kit this machine has: no messaging app, unless the dev switch gives a stand-in.
    void shareWithTheDefaultKit_data()
    {
        QTest::addColumn<bool>("devSharing");
        QTest::addColumn<QString>("tapped"); // on the kit's panel; "" = no panel
        QTest::addColumn<bool>("overlayStays");
        QTest::addColumn<QString>("notice");
        QTest::newRow("no sharing target") << false << "" << true << QStringLiteral("分享失败！");
        QTest::newRow("shared to a friend") << true << "shareToSession" << false << QString();
        QTest::newRow("shared to the timeline") << true << "shareToTimeline" << false << QString();
        QTest::newRow("panel cancelled") << true << "shareCancel" << true << QString();
    }
    void shareWithTheDefaultKit()
    {
        QFETCH(bool, devSharing);
        QFETCH(QString, tapped);
        QFETCH(bool, overlayStays);
        QFETCH(QString, notice);
        PointsFixture f;
        QVERIFY(f.start(500));
        // No kit of the test's own: instance() below then gives the default one.
        ShareKit::setInstance(nullptr);
        ShareKit::instance().setDevSharing(devSharing);
        GridProbe grid;
        ScorePrizeDetailViewController *detail = openDetail(f, prize(QStringLiteral("3"), QStringLiteral("100")), grid);
        f.reply(QStringLiteral("lottery"), R"({"code":1,"score":400})");
        FINGER_TAP(detail->prizeBtn());
        QTRY_VERIFY(!detail->findChildren<PrizeSuccessView *>().isEmpty());
        // A QPointer becomes null when the overlay is deleted, so it can still be asked about
        // after a share that closes it.
        QPointer<PrizeSuccessView> overlay = detail->findChildren<PrizeSuccessView *>().first();
        FINGER_TAP(overlay->findChild<QPushButton *>(QStringLiteral("shareBtn")));
        QWidget *panel = detail->findChild<QWidget *>(QStringLiteral("sharePanel"));
        // The panel exists only when there is something to share with; without a target the share
        // fails straight away.
        QCOMPARE(panel != nullptr, !tapped.isEmpty());
        if (panel) {
            QVERIFY(panel->isVisible());
            // The panel covers the whole screen, so a tap cannot reach the overlay beneath it.
            QCOMPARE(panel->geometry(), detail->rect());
            FINGER_TAP(panel->findChild<QPushButton *>(tapped));
        }
        // Gone or merely hidden both count as closed, as the deletion may come a little later.
        QTRY_COMPARE(overlay.isNull() || !overlay->isVisible(), !overlayStays);
        QTRY_COMPARE(f.toast(), notice);
        QTRY_VERIFY(!detail->findChild<QWidget *>(QStringLiteral("sharePanel")));
        if (overlayStays) {
            // Back in its own layout, to share again or close.
            QVERIFY(overlay->part("colseBtn")->isVisible());
            QVERIFY(!overlay->part("bottomView")->isVisible());
        } else {
            // The number in the file's name tells the targets apart: 0 for the friend, 1 for the
            // timeline.
            const int target = tapped == QLatin1String("shareToSession") ? 0 : 1;
            QVERIFY(QFile::exists(m_env.root() + QStringLiteral("/shared/share-%1.png").arg(target)));
        }
        // Switched back because the default kit is shared, and a later row or test would find
        // sharing still on.
        ShareKit::instance().setDevSharing(false);
    }

    void winOverlayLayout_data()
    {
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("bannerHeight");
        QTest::addColumn<int>("yellowHeight");
        QTest::addColumn<bool>("boldSixteen"); // the name and the prize name
        QTest::newRow("480") << 480 << 131 << 160 << false;
        QTest::newRow("568 keeps the base") << 568 << 160 << 180 << false;
        // The banner keeps its proportions: 351 * 160 / 316 is 177.72, rounded to 178. Only this
        // height gets the larger bold text.
        QTest::newRow("667") << 667 << qRound(351 * 160.0 / 316) << 200 << true;
    }
    void winOverlayLayout()
    {
        QFETCH(int, height);
        QFETCH(int, bannerHeight);
        QFETCH(int, yellowHeight);
        PointsFixture f;
        QVERIFY(f.start(500, QSize(320, height)));
        GridProbe grid;
        ScorePrizeDetailViewController *detail = openDetail(f, prize(QStringLiteral("3"), QStringLiteral("100")), grid);
        // Shown directly, without a draw, since only the layout matters here.
        PrizeSuccessView *overlay = PrizeSuccessView::showPrizeSuccessRemindViewWithScoreModel(detail->scoreModel(), detail);
        QVERIFY(AppLifecycle::instance().isStatusBarHidden());
        // The title bar's 返回 and 奖品详情 are hidden, not shown through the gaps in the banner.
        const QList<QWidget *> bar{detail->findChild<QWidget *>(QStringLiteral("backButton"), Qt::FindDirectChildrenOnly),
                                   detail->findChild<QWidget *>(QStringLiteral("titleLabel"), Qt::FindDirectChildrenOnly)};
        // Each part must exist as well as be hidden; the null check keeps a renamed widget from
        // passing or crashing the test.
        for (const QWidget *part : bar)
            QVERIFY(part && !part->isVisible());
        // Sized by hand and then laid out for the same height, so the figures depend on the row
        // and not on the window. The 667 row is also wider, 355 against 320.
        overlay->resize(height == 667 ? 355 : 320, height);
        overlay->layoutForHeight(height);
        QCOMPARE(overlay->part("headerImageView")->height(), bannerHeight);
        // The banner is a picture drawn at the banner's size, not a block of colour.
        const QPixmap banner = qobject_cast<QLabel *>(overlay->part("headerImageView"))->pixmap();
        QVERIFY(!banner.isNull());
        // The 480 row is left out: there only the presence of a picture is checked, not its size.
        if (height != 480)
            QCOMPARE(banner.size(), overlay->part("headerImageView")->size());
        QVERIFY(!qobject_cast<QLabel *>(overlay->part("starImageView"))->pixmap().isNull());
        const QImage avatar = qobject_cast<QLabel *>(overlay->part("photoImageView"))->pixmap().toImage();
        QCOMPARE(avatar.pixelColor(0, 0).alpha(), 0); // a circle: its corners stay clear
        QVERIFY(avatar.pixelColor(avatar.width() / 2, avatar.height() / 2).alpha() > 0);
        QCOMPARE(overlay->part("yellowBgView")->height(), yellowHeight);
        const QWidget *red = overlay->part("redBgView");
        // The red part ends 24 above the bottom edge, so at a height of 568 its first free row is
        // 544.
        QCOMPARE(red->geometry().bottom() + 1, height - 24);
        QCOMPARE(overlay->findChild<QLabel *>(QStringLiteral("nameLabel"))->text(), QStringLiteral("张三抽中了"));
        QFETCH(bool, boldSixteen);
        for (const char *name : {"nameLabel", "prizeNameLabel"}) {
            auto *label = overlay->findChild<QLabel *>(QLatin1String(name));
            // A style sheet's font is applied when a widget is polished; without this the font
            // read below could still be the default.
            label->ensurePolished();
            QCOMPARE(label->font().pixelSize(), boldSixteen ? 16 : 15);
            QCOMPARE(label->font().bold(), boldSixteen);
        }
        grabForEyes(&f.window, QStringLiteral("prize-win-%1").arg(height));

        // Closing removes it; the screen may already be gone.
        QTest::mouseClick(overlay->findChild<QPushButton *>(QStringLiteral("colseBtn")), Qt::LeftButton);
        QTRY_VERIFY(detail->findChildren<PrizeSuccessView *>().isEmpty());
        // Closing has to undo everything that opening changed: the status bar here, the title
        // bar's two parts next.
        QVERIFY(!AppLifecycle::instance().isStatusBarHidden());
        for (const QWidget *part : bar)
            QVERIFY(part->isVisible());
        // Shown a second time and left open, so that the screen under it is replaced while the
        // overlay is still up.
        PrizeSuccessView::showPrizeSuccessRemindViewWithScoreModel(detail->scoreModel(), detail);
        f.open(new FQBaseViewController);
        // Carries out the old screen's pending deletion, if there is one, so the overlay's host
        // really goes away.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QTRY_VERIFY(!PrizeSuccessView::hostView());
        // With no host left there is nothing to remove, and the call must return quietly, without
        // touching the deleted screen.
        PrizeSuccessView::dismissPrizeSuccessRemindView();
    }
};

KORVANE_TEST_MAIN(TestPrizeDetail)
#include "tst_prizedetail.moc"
