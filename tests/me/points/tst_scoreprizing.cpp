/*
 * Opens the prize grid on canned "lottery_list" replies and checks what a member sees there and
 * where a tap leads. The tests start a PointsFixture with a point balance, and openGrid queues the
 * reply, opens the controller and waits until the loading view is gone. Cells are then fetched by
 * section and row, and their labels and buttons are found by object name. The signed-in member is
 * state of the whole process, so cleanup signs out after each test. The reply must be queued
 * before the grid opens, and a null grid or cell has to be ruled out before it is used.
 */
#include "me/points/pointsmodels.h"
#include "me/points/prizesuccessview.h"
#include "me/points/scoreprizedetailviewcontroller.h"
#include "me/points/scoreprizingviewcontroller.h"
#include "me/points/prizelistviewcontroller.h"
#include "me/points/scorehistoryviewcontroller.h"
#include "me/points/prizeruleviewcontroller.h"
#include "platform/notificationcenter.h"
#include "platform/ui/images.h"
#include "shell/ui/shellimages.h"
#include "support/devfixture.h"
#include "support/fingertap.h"
#include "support/hostilefigures.h"
#include "support/grab.h"
#include "support/stackedmarks.h"
#include "support/testenv.h"
#include "support/testmain.h"
#include "support/workprobe.h"

#include "pointsfixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>

#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace {

using Prize = std::tuple<int, QString, QString>;

// A dead draw button is told by the attribute that lets mouse events pass through it, not by
// isEnabled(). With that attribute set, Qt hands a press to the widget beneath, so a tap on a dead
// button still reaches the cell.
bool isLive(const QWidget *button)
{
    return !button->testAttribute(Qt::WA_TransparentForMouseEvents);
}

} // namespace

/// The prize grid as the member meets it: sections, cells, the draw buttons and the openings.
class TestScorePrizing : public QObject
{
    Q_OBJECT
private:
    // Built with the test object, so it stands before the first slot runs and lasts until the last
    // one is done.
    TestEnv m_env;

    // Gives back the opened grid, or null if the request does not arrive or the loading view is
    // still up after 20 seconds. Callers check the result with QVERIFY before they touch it.
    ScorePrizingViewController *openGrid(PointsFixture &f, const QByteArray &reply)
    {
        // Queued before f.open(), as opening the grid is what sends the request.
        f.reply(QStringLiteral("lottery_list"), reply);
        auto *grid = new ScorePrizingViewController;
        f.open(grid);
        // The prizes are shown once built, when the loading view goes.
        if (!f.waitFor(QStringLiteral("lottery_list")) || !QTest::qWaitFor([&f] { return !f.loading(); }, 20000))
            return nullptr;
        return grid;
    }
    // A row holds two prizes, so prize n of a section sits in row n / 2 as item n % 2: the third
    // prize (n = 2) is item 0 of row 1. Null comes back when there is no such cell or it is of
    // another class.
    ScorePrizingRowCell *row(ScorePrizingViewController *grid, int section, int r)
    {
        return qobject_cast<ScorePrizingRowCell *>(grid->collectionView()->cellForRow({section, r}));
    }

private Q_SLOTS:
    // Qt Test runs this after each data row too, when the row's fixture is already destroyed.
    // Objects given to deleteLater() go only when their DeferredDelete event is delivered, so it
    // is sent here by hand; otherwise they could live on into the next row.
    void cleanup()
    {
        AppDelegate::instance().setUserInfo(nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The names are lookup keys, so they are spelled as the pictures are stored, "noEnouth"
    // included.
    void picturesTheAreaNamesExist_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("draw button without enough points") << "noEnouth_score.png";
        QTest::newRow("win overlay banner on 480") << "prizeHeader480_icon.png";
        QTest::newRow("prize picture placeholder") << "shopping_placehandle.png";
    }
    void picturesTheAreaNamesExist()
    {
        QFETCH(QString, name);
        // Comes before both lookups, which ask for pictures of the shell by name.
        ensureShellImages();
        QVERIFY(Images::exists(name));
        QVERIFY(!Images::named(name).isNull());
    }

    // Three replies of valid JSON that hold no usable prize: no competitions, competitions with an
    // empty or absent list, and entries of the wrong type (a number for a competition, an object
    // for the list, a number for a prize). All must end in the same empty grid.
    void requestAndEmptyReply_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::newRow("empty info") << QByteArray(R"({"rule":0,"info":[]})");
        QTest::newRow("competitions without prizes")
            << QByteArray(R"({"rule":0,"info":[{"match_name":"a","prizes":[]},{"match_name":"b"}]})");
        QTest::newRow("wrong shapes") << QByteArray(R"({"rule":0,"info":[3,{"prizes":{"a":1}},{"prizes":[7]}]})");
    }
    void requestAndEmptyReply()
    {
        QFETCH(QByteArray, reply);
        PointsFixture f;
        QVERIFY(f.start(321));
        ScorePrizingViewController *grid = openGrid(f, reply);
        QVERIFY(grid);
        const auto sent = f.service.requestsFor(QStringLiteral("lottery_list")).first();
        QCOMPARE(sent.field(QStringLiteral("user_id")), QStringLiteral("42"));
        QCOMPARE(sent.field(QStringLiteral("is_new")), QStringLiteral("1"));
        // An absent field could read as an empty text just like an empty one, so its presence is
        // checked apart from its value.
        QVERIFY(sent.hasField(QStringLiteral("next")));
        QCOMPARE(sent.field(QStringLiteral("next")), QString());
        // One section remains without any prize, because the header with the member's points (321
        // here) belongs to section 0.
        QCOMPARE(grid->collectionView()->numberOfSections(), 1);
        QVERIFY(grid->headerView());
        QCOMPARE(grid->headerView()->scoreLabel()->text(), QStringLiteral("321"));
        QVERIFY(grid->headerView()->hiddenView()->isVisible());
        QVERIFY(grid->remindView()->isVisible());
    }

    // A button is live when the stock is above 0, the cost is a known figure and the points reach
    // it: 99 points against 100 is dead, 100 against 100 is live. Sold out depends on the stock
    // alone, so an empty or negative stock counts as none, while a member short of points, or an
    // unreadable cost, leaves the sold-out mark off.
    void drawButtonTable_data()
    {
        QTest::addColumn<QString>("stock");
        QTest::addColumn<QString>("cost");
        QTest::addColumn<int>("points");
        QTest::addColumn<bool>("live");
        QTest::addColumn<bool>("soldOut");
        QTest::newRow("stock 0, rich member") << "0" << "10" << 5000 << false << true;
        QTest::newRow("no stock text") << "" << "10" << 5000 << false << true;
        QTest::newRow("stock 2, cost 100, 99 points") << "2" << "100" << 99 << false << false;
        QTest::newRow("stock 2, cost 100, 100 points") << "2" << "100" << 100 << true << false;
        QTest::newRow("stock as text 3") << "3" << "100" << 150 << true << false;
        // A cost that is no whole figure from 0 to int's largest is unknown: "--", never drawable.
        QTest::newRow("cost abc") << "3" << "abc" << 120 << false << false;
        // Digits at the start are not enough: the text is read whole or not at all, so this is not
        // a cost of 12.
        QTest::newRow("cost 12abc") << "3" << "12abc" << 120 << false << false;
        QTest::newRow("cost -5") << "3" << "-5" << 120 << false << false;
        QTest::newRow("cost 1e+300") << "3" << "1e+300" << 120 << false << false;
        // A proper whole number, but above int's largest value, 2147483647, and so unknown like
        // the rest.
        QTest::newRow("cost 10^15") << "3" << "1000000000000000" << 120 << false << false;
        // 10 << 20 is 10,485,760, the count of nines in the text. It must end as "--" and not be
        // laid out on the label.
        QTest::newRow("cost a 10 MB text") << "3" << QString(10 << 20, u'9') << 120 << false << false;
        QTest::newRow("stock -5") << "-5" << "10" << 5000 << false << true;
    }
    void drawButtonTable()
    {
        QFETCH(QString, stock);
        QFETCH(QString, cost);
        QFETCH(int, points);
        QFETCH(bool, live);
        QFETCH(bool, soldOut);
        PointsFixture f;
        QVERIFY(f.start(points));
        ScorePrizingViewController *grid = openGrid(f, lotteryList({{"赛", {Prize{1, stock, cost}}}}));
        QVERIFY(grid);
        ScorePrizingRowCell *cell = row(grid, 0, 0);
        QVERIFY(cell);
        QWidget *button = cell->item(0)->findChild<QPushButton *>(QStringLiteral("prizeBtn"));
        QCOMPARE(isLive(button), live);
        // The "selected" state mirrors isLive: a dead button wears it, a live one does not.
        QCOMPARE(button->property("selected").toBool(), !live);
        QCOMPARE(cell->item(0)->findChild<QLabel *>(QStringLiteral("prizeEndImageView"))->isVisible(), soldOut);
        // Works out the expected label from the row. toInt() clears the flag for "abc", "12abc",
        // "1e+300" and 10^15, while "-5" parses well and is turned away by value >= 0. A known
        // cost is shown just as it was sent.
        bool whole = false;
        const int value = cost.toInt(&whole);
        QCOMPARE(cell->item(0)->findChild<QLabel *>(QStringLiteral("scoreLabel"))->text(),
                 whole && value >= 0 ? cost : QStringLiteral("--"));
        // A single prize leaves the second half of the row unused, and that half must be hidden.
        QVERIFY(!cell->item(1)->isVisible());

        // The cell itself opens the detail, also when its button is dead.
        QTest::mouseClick(cell, Qt::LeftButton, {}, cell->item(0)->geometry().center());
        auto *detail = qobject_cast<ScorePrizeDetailViewController *>(f.top());
        QVERIFY(detail);
        // The detail holds the very prize object of the grid's section, not one built anew from
        // the reply.
        QCOMPARE(detail->scoreModel(), grid->sections().first().prizes.first());
    }

    // The prize grid's sample reply with a prize's stock or cost replaced by what no figure
    // is: every cost reads as digits in range or "--", and a prize of unknown cost or stock
    // is not drawable however many points the member has.
    void figuresOfTheSampleReply_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QJsonValue>("value");
        // Crosses the two fields with every hostile figure, since an unknown value in either one
        // must stop the draw. The row tag names the field first, then the figure.
        for (const char *field : {"num", "score"})
            for (const auto &[name, value] : hostileFigures())
                QTest::addRow("%s, %s", field, name) << QString::fromLatin1(field) << value;
    }
    void figuresOfTheSampleReply()
    {
        QFETCH(QString, field);
        QFETCH(QJsonValue, value);
        PointsFixture f;
        // With the largest int as balance no readable cost is out of reach, so a dead button can't
        // be put down to missing points.
        QVERIFY(f.start(std::numeric_limits<int>::max()));
        // Two copies of the first competition: a sold-out prize and one of stock 5 for 100
        // points; the second copy's is changed.
        QJsonObject reply = QJsonDocument::fromJson(DevFixture::withCopiesOfFirstRow(u"lottery_list.json"_s, 2)).object();
        // Qt's JSON arrays and objects are values, so each level is taken out as a copy. The
        // change has to be written back from the inside out: prize, prizes, competition, info,
        // reply. Skip one step and the sample goes out unchanged.
        QJsonArray info = reply["info"].toArray();
        QJsonObject competition = info[1].toObject();
        QJsonArray prizes = competition["prizes"].toArray();
        QJsonObject changed = prizes[1].toObject();
        changed[field] = value;
        prizes[1] = changed;
        competition["prizes"] = prizes;
        info[1] = competition;
        reply["info"] = info;
        ScorePrizingViewController *grid = openGrid(f, QJsonDocument(reply).toJson(QJsonDocument::Compact));
        QVERIFY(grid);
        QCOMPARE(grid->sections().size(), 2);
        for (int section = 0; section < 2; ++section) {
            ScorePrizingRowCell *cell = row(grid, section, 0);
            QVERIFY(cell);
            for (int i = 0; i < 2; ++i) {
                const QString cost = cell->item(i)->findChild<QLabel *>(QStringLiteral("scoreLabel"))->text();
                // The message shows just the first 20 characters, as a cost that fails here may be
                // very long.
                QVERIFY2(cost == "--"_L1 || readsAsCount(cost), qPrintable(cost.left(20)));
            }
        }
        const auto drawable = [&](int section) {
            return isLive(row(grid, section, 0)->item(1)->findChild<QPushButton *>(QStringLiteral("prizeBtn")));
        };
        // Serves as the control: this copy differs from the other in the changed field alone, so
        // its live button ties the dead one below to that field.
        QVERIFY(drawable(0)); // the honest copy
        QVERIFY(!drawable(1));
        // Applies to a changed cost only. With "num" changed the cost is still the sample's 100
        // and goes on being shown.
        if (field == "score"_L1)
            QCOMPARE(row(grid, 1, 0)->item(1)->findChild<QLabel *>(QStringLiteral("scoreLabel"))->text(), QStringLiteral("--"));
    }

    // Three gaps of 12 are taken off the width and the rest is halved: (320 - 36) / 2 = 142, (414
    // - 36) / 2 = 189, and (375 - 36) / 2 = 169.5, which rounds to 170. In all three rows the cell
    // is 45 higher than its picture, as in 120 and 75.
    void geometry_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QSize>("cell");
        QTest::addColumn<int>("picture");
        QTest::addColumn<int>("soldOutTop");
        QTest::newRow("320") << 320 << QSize(142, 120) << 75 << 7;
        QTest::newRow("375") << 375 << QSize(170, 135) << 90 << 14;
        QTest::newRow("414") << 414 << QSize(189, 145) << 100 << 19;
    }
    void geometry()
    {
        QFETCH(int, width);
        QFETCH(QSize, cell);
        QFETCH(int, picture);
        QFETCH(int, soldOutTop);
        // The sizes are first checked as plain figures, before rounding to whole pixels can hide a
        // difference, and further down on the widgets themselves.
        const PrizeGridGeometry g(width);
        QCOMPARE(qRound(g.itemWidth), cell.width());
        QCOMPARE(qRound(g.itemHeight), cell.height());
        if (width == 375) {
            QCOMPARE(g.itemWidth, 169.5f);
            QVERIFY(qAbs(g.itemHeight - 134.5f) < 0.1f);
            QVERIFY(qAbs(g.pictureHeight - 89.5f) < 0.1f);
        }
        PointsFixture f;
        QVERIFY(f.start(10, QSize(width, 667)));
        // Three prizes fill row 0 and begin row 1, which the row checks below need. The first has
        // no stock, so its sold-out mark is there to be measured.
        ScorePrizingViewController *grid =
            openGrid(f, lotteryList({{"赛", {Prize{1, "0", "5"}, Prize{2, "1", "5"}, Prize{3, "1", "5"}}}}));
        QVERIFY(grid);
        grabForEyes(&f.window, QStringLiteral("prize-grid-%1").arg(width));
        ScorePrizingRowCell *first = row(grid, 0, 0);
        QVERIFY(first && row(grid, 0, 1));
        QCOMPARE(first->item(0)->size(), cell);
        QCOMPARE(first->item(0)->x(), 12);
        // The left margin, the unrounded width and the gap are added before rounding: at 375 that
        // is 12 + 169.5 + 12 = 193.5, so x is 194. Rounding the parts first could shift the column
        // by a pixel.
        QCOMPARE(first->item(1)->x(), qRound(12 + g.itemWidth + 12));
        QVERIFY(first->item(1)->geometry().right() < width);
        QCOMPARE(first->item(0)->findChild<QLabel *>(QStringLiteral("imageView"))->height(), picture);
        QCOMPARE(first->item(0)->findChild<QLabel *>(QStringLiteral("prizeEndImageView"))->y(), soldOutTop);
        // The first header carries the points bar and is 77 high; the header of a later section is
        // 37.
        QCOMPARE(grid->collectionView()->rectForHeader(0).height(), 77);
        // The row includes the gap of 12 between rows: 135 + 12 = 147 at a width of 375.
        QCOMPARE(grid->collectionView()->rectForRow({0, 1}).height(), cell.height() + 12);
        // Every header part is on screen.
        for (QWidget *part : grid->headerView()->findChildren<QPushButton *>()) {
            // The buttons may sit in nested views, so their corner is mapped into the header
            // before it is compared with the header's own box.
            const QRect onHeader(part->mapTo(grid->headerView(), QPoint()), part->size());
            QVERIFY2(QRect(0, 0, width, 77).contains(onHeader), qPrintable(part->objectName()));
        }
        // The lucky plate's place is there, empty, and takes no room.
        QWidget *plate = grid->headerView()->prizePlateContentView();
        QVERIFY(plate);
        QVERIFY(plate->children().isEmpty());
        QCOMPARE(plate->height(), 0);
    }

    // The prizes are built off the UI thread, under the loading view.
    void prizesAreBuiltOffTheUiThread()
    {
        WorkProbe probe;
        // Set before the grid opens; otherwise the rows could be built before the hold takes
        // effect. openGrid can't be used here, as it waits for the loading view to go, which can't
        // happen while the work is held.
        probe.hold(ScorePrizingViewController::kRowsLabel);
        PointsFixture f;
        QVERIFY(f.start(10));
        QList<Prize> prizes;
        for (int id = 1; id <= 400; ++id)
            prizes << Prize{id, "1", "5"};
        f.reply(QStringLiteral("lottery_list"), lotteryList({{"赛", prizes}}));
        auto *grid = new ScorePrizingViewController;
        f.open(grid);
        QTRY_COMPARE_WITH_TIMEOUT(probe.waiting(), 1, 20000);
        // Gives the UI thread a turn while the worker is held, so anything shown too early would
        // show up in the two checks that follow.
        QCoreApplication::processEvents();
        QVERIFY(grid->sections().isEmpty());
        QVERIFY(f.loading());
        probe.release();
        QTRY_COMPARE_WITH_TIMEOUT(grid->sections().size(), 1, 20000);
        QCOMPARE(grid->sections().first().prizes.size(), 400);
        QVERIFY(!f.loading());
        // The label must be counted once off the main thread and not at all on it; a second build
        // would fail here as well.
        QCOMPARE(probe.offMain(kPrizeRowsBuiltLabel), 1);
        QCOMPARE(probe.onMain(kPrizeRowsBuiltLabel), 0);
    }

    // Sections go by position in the reply, not by name. Merged by name, these two competitions
    // would give one section of three prizes instead of two with one and two.
    void competitionsOfOneNameKeepTheirOwnPrizes()
    {
        PointsFixture f;
        QVERIFY(f.start(10));
        ScorePrizingViewController *grid =
            openGrid(f, lotteryList({{"同名", {Prize{1, "1", "5"}}}, {"同名", {Prize{2, "1", "5"}, Prize{3, "1", "5"}}}}));
        QVERIFY(grid);
        QCOMPARE(grid->collectionView()->numberOfSections(), 2);
        QCOMPARE(grid->sections()[0].prizes.first()->prize_id, QStringLiteral("1"));
        QCOMPARE(grid->sections()[1].prizes.size(), 2);
        QCOMPARE(grid->collectionView()->rectForHeader(1).height(), 37);

        // Each section's winners button opens the winners of its own first prize.
        grid->prizeListBtnClicked(1);
        QVERIFY(qobject_cast<PrizeListViewController *>(f.top()));
    }

    void headerOpeningsAndDeleteTimer()
    {
        PointsFixture f;
        QVERIFY(f.start(10));
        ScorePrizingViewController *grid = openGrid(f, lotteryList({{"赛", {Prize{1, "1", "5"}}}}));
        QVERIFY(grid);
        // Counts the "deleteTimer" posts. The count runs on through the test: each of the two
        // openings must add exactly one, so it reads 1 and then 2.
        int stops = 0;
        QObject observer;
        NotificationCenter::defaultCenter().addObserver(&observer, QStringLiteral("deleteTimer"),
                                                        [&stops](const Notification &) { ++stops; });
        f.reply(QStringLiteral("score_record"), R"({"rule":0,"info":{"next":"-1","list":[]}})");
        FINGER_TAP(grid->headerView()->scoreBtn());
        QVERIFY(qobject_cast<ScoreHistoryViewController *>(f.top()));
        QCOMPARE(stops, 1);
        // Brings the grid back on top, so the header's other button is on screen for the next
        // click.
        f.nav->popViewController(false);
        QTest::mouseClick(grid->headerView()->prizeBtn(), Qt::LeftButton);
        QVERIFY(qobject_cast<PrizeRuleViewController *>(f.top()));
        QCOMPARE(stops, 2);
    }

    // The member has 300 points and draws the only piece of the first prize; the reply sets the
    // balance to 200. Back on the grid the first prize is sold out, while the second stays
    // drawable with a stock of 5 and a cost of 100 against 200 points.
    void returnAfterWinShowsNewPointsAndSoldOut()
    {
        PointsFixture f;
        QVERIFY(f.start(300));
        ScorePrizingViewController *grid = openGrid(f, lotteryList({{"赛", {Prize{1, "1", "100"}, Prize{2, "5", "100"}}}}));
        QVERIFY(grid);
        FINGER_TAP(row(grid, 0, 0)->item(0)->findChild<QPushButton *>(QStringLiteral("prizeBtn")));
        auto *detail = qobject_cast<ScorePrizeDetailViewController *>(f.top());
        QVERIFY(detail);
        f.pageLoads();
        f.reply(QStringLiteral("lottery"), R"({"code":1,"score":200})");
        FINGER_TAP(detail->prizeBtn());
        QVERIFY(f.waitFor(QStringLiteral("lottery")));
        // waitFor ends once the service has the request. The new balance arrives later with the
        // reply, so it is polled before the detail is left.
        QTRY_COMPARE(PointsFixture::points(), 200);
        f.nav->popViewController(false);
        QCoreApplication::processEvents();
        QCOMPARE(grid->headerView()->scoreLabel()->text(), QStringLiteral("200"));
        ScorePrizingRowCell *cell = row(grid, 0, 0);
        QVERIFY(cell->item(0)->findChild<QLabel *>(QStringLiteral("prizeEndImageView"))->isVisible());
        QVERIFY(!isLive(cell->item(0)->findChild<QPushButton *>(QStringLiteral("prizeBtn"))));
        QVERIFY(isLive(cell->item(1)->findChild<QPushButton *>(QStringLiteral("prizeBtn"))));
    }

    void samplePrizesOfStackedMarksAreShownCut_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("320") << 320;
        QTest::newRow("375") << 375;
    }
    void samplePrizesOfStackedMarksAreShownCut()
    {
        // The sample prize list, and the member's name, as one letter carrying 800,000 marks
        // each: the grid, the prize's detail and the win overlay show every one of them cut.
        QFETCH(int, width);
        PointsFixture f;
        QVERIFY(f.start(500, QSize(width, 667)));
        // A copy is changed and then signed in, so the object that was current until now keeps its
        // name.
        auto member = std::make_shared<UserInfo>(*AppDelegate::instance().userInfo());
        member->setName(StackedMarks::stacked(member->name()));
        AppDelegate::instance().setUserInfo(member);
        // A competition of one prize: four such texts, near 7 MB, as the client takes no reply over 16 MB.
        const QJsonObject list = StackedMarks::stackedFixture(QStringLiteral("lottery_list.json"), 1);
        ScorePrizingViewController *grid = openGrid(f, QJsonDocument(list).toJson(QJsonDocument::Compact));
        QVERIFY(grid);
        QCOMPARE(grid->sections().size(), 1);
        QCOMPARE(StackedMarks::shownCutTexts(grid), 2); // the competition's name and the prize's
        grabForEyes(&f.window, QStringLiteral("prize-grid-stacked-%1").arg(width));

        ScorePrizingRowCell *cell = row(grid, 0, 0);
        QVERIFY(cell);
        QTest::mouseClick(cell, Qt::LeftButton, {}, cell->item(0)->geometry().center());
        auto *detail = qobject_cast<ScorePrizeDetailViewController *>(f.top());
        QVERIFY(detail);
        QCoreApplication::processEvents();
        QCOMPARE(StackedMarks::shownCutTexts(detail), 2); // the name and the description
        grabForEyes(&f.window, QStringLiteral("prize-detail-stacked-%1").arg(width));
        // Opened directly, without a draw, since only the texts on the overlay matter here.
        PrizeSuccessView *overlay = PrizeSuccessView::showPrizeSuccessRemindViewWithScoreModel(detail->scoreModel(), detail);
        QVERIFY(overlay);
        QCOMPARE(StackedMarks::shownCutTexts(overlay), 2); // the member's name and the prize's
        // The dismissal takes no argument, so the overlay is kept by the class itself; it is taken
        // down before the fixture goes.
        PrizeSuccessView::dismissPrizeSuccessRemindView();
    }
};

// The .moc include below belongs to this: the Q_OBJECT class is declared in a source file, and its
// meta-object code is compiled in through that include.
KORVANE_TEST_MAIN(TestScorePrizing)
#include "tst_scoreprizing.moc"
