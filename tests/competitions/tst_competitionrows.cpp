/*
 * Fills competition cards and ranking rows with hand-made models, then looks up their child
 * widgets by name and checks text, geometry, visibility, colour and taps. Qt Test runs a slot that
 * has a _data partner once per table row, with init() and cleanup() around each run, so the
 * signed-in member is the shared state that own-row tinting is measured against. Cases that depend
 * on time put a ScopedManualClock in place before the code under test reads the time. The widgets
 * are never shown, so visibility is asked through isHidden() or relative to the card or row.
 * makeRow() picks a row class by name, which lets one test body cover several classes.
 */
#include "competitionsfixture.h"

#include "competitions/list/competitionscell.h"
#include "competitions/models/matchinfo.h"
#include "competitions/models/rankinfo.h"
#include "competitions/models/todayrankmodel.h"
#include "competitions/rows/rankentrycell.h"
#include "competitions/rows/todayrankcell.h"
#include "support/manualclock.h"
#include "shell/app/appdelegate.h"
#include "shell/models/userinfo.h"
#include "shell/util/util.h"
#include "support/fingertap.h"
#include "support/testenv.h"
#include "support/testmain.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <cmath>
#include <limits>

namespace {

/// A screen that records the entries its rows report.
class RecordingScreen final : public RankCellDelegate
{
public:
    void photoClickedWithModel(const std::shared_ptr<RankInfo> &entry) override { tapped << entry; }
    // Holds shared pointers, so an entry recorded here stays alive until the list is cleared.
    QList<std::shared_ptr<RankInfo>> tapped;
};

// Maps the class names used in the data tables to a new row, since a table column can carry a
// string but not a widget type. A name that matches no branch, "Rank" included, gives a RankCell.
std::unique_ptr<RankEntryCell> makeRow(const QString &cls)
{
    if (cls == u"PersonGoal")
        return std::make_unique<PersonGoalTableViewCell>();
    if (cls == u"PersonMileage")
        return std::make_unique<PersonMileageTableViewCell>();
    if (cls == u"TeamMileage")
        return std::make_unique<TeamMileageTableViewCell>();
    if (cls == u"NewRank")
        return std::make_unique<NewRankTableViewCell>();
    if (cls == u"TeamGoal")
        return std::make_unique<TeamGoalTableViewCell>();
    return std::make_unique<RankCell>();
}

} // namespace

/// The competition card and every ranking row: what they show, where, and what a reused one keeps.
class TestCompetitionRows : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs before each test function and each data row. The three ids differ, so a row that
    // compares an entry with the wrong one shows the wrong tint: ranking rows of type 2 must match
    // group 5, today's rank rows user 9.
    void init()
    {
        auto member = std::make_shared<UserInfo>();
        member->setUserId(9);
        member->setGroupId(5);
        member->setCompanyId(7);
        AppDelegate::instance().setUserInfo(member);
    }

    // Qt Test calls this after a failed check too, so the member set for one run is not left over
    // for the next.
    void cleanup() { AppDelegate::instance().setUserInfo(nullptr); }

    // endOffset is in seconds from kNow, and fractionMs moves the clock past kNow. Under a day the
    // expected figure is the whole hours plus one: 1800 s gives 0 + 1, 84600 s gives 23 + 1. From
    // a day on, nothing is added: 88200 s is one day and 1800 s, shown as 0 hours.
    void timeLeft_data()
    {
        QTest::addColumn<int>("fractionMs");
        QTest::addColumn<int>("endOffset");
        QTest::addColumn<QString>("shown");
        QTest::newRow("30 min") << 0 << 1800 << u"1小时"_qs;
        QTest::newRow("23 h 30 min") << 0 << 84600 << u"24小时"_qs;
        QTest::newRow("24 h 30 min") << 0 << 88200 << u"1天0小时"_qs;
        QTest::newRow("49 h") << 0 << 176400 << u"2天1小时"_qs;
        // With the clock 400 ms on, 176399.6 s are left: two days and 3599.6 s, just short of the
        // extra hour. Ignoring the clock's milliseconds would show 1 hour here.
        QTest::newRow("49 h less a fraction") << 400 << 176400 << u"2天0小时"_qs;
        // Exactly zero left still counts as running, while 0.4 s past the end is over. The next
        // row catches a cut of -0.4 to 0, which would make an ended match look open.
        QTest::newRow("ends now") << 0 << 0 << u"1小时"_qs;
        QTest::newRow("ended within the second") << 400 << 0 << u"已结束"_qs;
        QTest::newRow("10 s ago") << 0 << -10 << u"已结束"_qs;
    }

    void timeLeft()
    {
        QFETCH(int, fractionMs);
        QFETCH(int, endOffset);
        QFETCH(QString, shown);
        // kNow is in seconds, so it is scaled to milliseconds before the fraction is added. The
        // match's own end time is a whole second; only the clock carries a fraction.
        ScopedManualClock clock(QDateTime::fromMSecsSinceEpoch(kNow * 1000 + fractionMs));
        MatchInfo match;
        match.setEndTime(int(kNow + endOffset));
        QCOMPARE(CompetitionsCell::getRemainedTimeWithModel(match), shown);
    }

    // The clock stands 0.4 s past kNow, so offset 0 has already started and offset 1 is still 0.6
    // s away. The third row began 10 s ago but has status 2 instead of 3, and its footer must stay
    // closed: a past start time alone is not enough.
    void cardFooterRankAndCup_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("rank");
        QTest::addColumn<int>("startOffset");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("open");
        QTest::newRow("320, rank 0, open") << 320 << 0 << 0 << 3 << true;
        QTest::newRow("414, rank 12345, open") << 414 << 12345 << -10 << 3 << true;
        QTest::newRow("started, status 2") << 320 << 1 << -10 << 2 << false;
        QTest::newRow("starts next second") << 320 << 1 << 1 << 3 << false;
    }

    void cardFooterRankAndCup()
    {
        QFETCH(int, width);
        QFETCH(int, rank);
        QFETCH(int, startOffset);
        QFETCH(int, status);
        QFETCH(bool, open);
        ScopedManualClock clock(QDateTime::fromMSecsSinceEpoch(kNow * 1000 + 400));
        CompetitionsCell card;
        // The height follows the width at 2.6 to 1 and is cut to a whole number: 320 gives 123,
        // 414 gives 159.
        card.resize(width, int(width / 2.6));
        MatchInfo match;
        match.setMatchRank(rank);
        match.setMatchCount(120);
        match.setStartTime(int(kNow + startOffset));
        match.setEndTime(int(kNow + 3 * 86400));
        match.setStatus(status);
        card.updateUIWithModel(match, {0, 0}, 1);
        QCOMPARE(text(&card, "rankLabel"), QString::number(rank));
        QCOMPARE(text(&card, "memberCountLabel"), u"120人"_qs);
        // The label's text is checked for open matches too, so it must be filled even when the
        // view around it is hidden. Both dates are worked out in Asia/Shanghai, which keeps the
        // expected text independent of the machine's time zone.
        QCOMPARE(text(&card, "willBeginLabel"),
                 QStringLiteral("待开启（%1-%2）")
                     .arg(QDateTime::fromSecsSinceEpoch(kNow + startOffset, QTimeZone("Asia/Shanghai"))
                              .toString(u"yyyy/MM/dd"),
                          QDateTime::fromSecsSinceEpoch(kNow + 3 * 86400, QTimeZone("Asia/Shanghai"))
                              .toString(u"yyyy/MM/dd")));
        const QRect cup = child<QLabel>(&card, "cupImage")->geometry();
        // The rank's text width is rounded up to a whole pixel, and the cup's right edge must lie
        // that far left of kCupRight. A longer rank such as 12345 therefore pushes the cup further
        // left than 0 does.
        const int rankWidth = int(std::ceil(Util::getWidthWithText(QString::number(rank), 16, 21)));
        QCOMPARE(cup.x() + cup.width(), CompetitionsCell::kCupRight - rankWidth);
        // isVisible() would be false for both views because the card itself is not shown.
        // isVisibleTo() tells whether a view would appear if the card did, and exactly one of the
        // two must.
        QCOMPARE(child<QWidget>(&card, "beginBottomView")->isVisibleTo(&card), open);
        QCOMPARE(child<QWidget>(&card, "noBeginBottomView")->isVisibleTo(&card), !open);
        // The people icon 19 points after the time left, the count 5 after the icon.
        const QRect left = child<QLabel>(&card, "startEndLabel")->geometry();
        const QRect icon = child<QLabel>(&card, "competitionImageView")->geometry();
        QCOMPARE(icon.x(), left.x() + left.width() + 19);
        QCOMPARE(child<QLabel>(&card, "memberCountLabel")->x(), icon.x() + icon.width() + 5);
    }

    void reusedCardResetsTitleAndIcon()
    {
        ScopedManualClock clock(QDateTime::fromMSecsSinceEpoch(kNow * 1000));
        CompetitionsCell card;
        MatchInfo first;
        first.setType(1);
        first.setMatchName(u"<b>春季赛</b>"_qs);
        // A second name switches the card to two lines: nameLabel is hidden and the match name
        // moves to secondNameTop, above this one.
        first.setMatchSecondName(u"第二季"_qs);
        card.updateUIWithModel(first, {0, 0}, 2);
        QVERIFY(!child<QLabel>(&card, "typeImageView")->pixmap().isNull());
        QVERIFY(child<QLabel>(&card, "nameLabel")->isHidden());
        QCOMPARE(text(&card, "secondNameTop"), u"<b>春季赛</b>"_qs);
        // The text check alone cannot catch markup, as QLabel returns its text unchanged either
        // way. Under the default automatic format the label would draw the name in bold and
        // swallow the tags.
        QCOMPARE(child<QLabel>(&card, "secondNameTop")->textFormat(), Qt::PlainText);
        QCOMPARE(text(&card, "secondNameBottom"), u"第二季"_qs);
        QVERIFY(child<QLabel>(&card, "secondNameTop")->graphicsEffect());

        // Kind 4 is outside the table: its icon is cleared all the same.
        MatchInfo second;
        // No second name is set on this match, so the reused card must also go back from the
        // two-line layout to nameLabel.
        second.setType(4);
        second.setMatchName(u"秋季赛"_qs);
        card.updateUIWithModel(second, {1, 0}, 2);
        QVERIFY(child<QLabel>(&card, "typeImageView")->pixmap().isNull());
        QVERIFY(!child<QLabel>(&card, "nameLabel")->isHidden());
        QVERIFY(child<QLabel>(&card, "secondNameTop")->isHidden());
        QCOMPARE(text(&card, "nameLabel"), u"秋季赛"_qs);

        // A name from outside is cut before it is laid out.
        second.setMatchName(QString(1000000, QChar(u'长')));
        card.updateUIWithModel(second, {1, 0}, 2);
        QVERIFY(text(&card, "nameLabel").size() <= 200);
    }

    // The long form changes to 万 (10000) at 100000 with two rounded decimals, so 123456 gives
    // 12.35 and 999999 rounds up to 100.00. From 10000000 on it drops the decimals and cuts:
    // 12345678 gives 1234, not 1235. The short form changes later, at 1000000, and cuts
    // throughout: 9999999 gives 999万 where the long form gives 1000.00. The qint64 casts are
    // needed because Qt Test checks each value's type against its column.
    void formatters_data()
    {
        QTest::addColumn<qint64>("pace"); // -1: none
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("shortSteps");
        QTest::newRow("99999") << qint64(99999) << u"99999"_qs << u"步"_qs << u"99999"_qs;
        QTest::newRow("100000") << qint64(100000) << u"10.00"_qs << u"万"_qs << u"100000"_qs;
        QTest::newRow("123456") << qint64(123456) << u"12.35"_qs << u"万"_qs << u"123456"_qs;
        QTest::newRow("999999") << qint64(999999) << u"100.00"_qs << u"万"_qs << u"999999"_qs;
        QTest::newRow("1000000") << qint64(1000000) << u"100.00"_qs << u"万"_qs << u"100万"_qs;
        QTest::newRow("1234567") << qint64(1234567) << u"123.46"_qs << u"万"_qs << u"123万"_qs;
        QTest::newRow("9999999") << qint64(9999999) << u"1000.00"_qs << u"万"_qs << u"999万"_qs;
        QTest::newRow("10000000") << qint64(10000000) << u"1000"_qs << u"万"_qs << u"1000万"_qs;
        QTest::newRow("12345678") << qint64(12345678) << u"1234"_qs << u"万"_qs << u"1234万"_qs;
        QTest::newRow("the largest") << RankFigures::kMaxSteps << u"10000000"_qs << u"万"_qs << u"10000000万"_qs;
        QTest::newRow("none") << qint64(-1) << u"--"_qs << QString() << u"--"_qs;
    }

    void formatters()
    {
        QFETCH(qint64, pace);
        QFETCH(QString, steps);
        QFETCH(QString, unit);
        QFETCH(QString, shortSteps);
        // The table's -1 becomes an empty optional, the form in which the formatters receive a
        // missing figure.
        const std::optional<qint64> figure = pace < 0 ? std::nullopt : std::optional<qint64>(pace);
        QCOMPARE(RankRowCell::stepsWithUnit(figure), std::make_pair(steps, unit));
        QCOMPARE(RankRowCell::shortSteps(figure), shortSteps);
    }

    // Each rate is a piece of JSON, so a quoted value arrives as a string and a bare one as a
    // number; both forms must give one rounded decimal. The upper bound belongs to the range: 100
    // is shown as 100.0.
    void rates_data()
    {
        QTest::addColumn<QByteArray>("rate");
        QTest::addColumn<QString>("shown");
        QTest::newRow("85.67") << QByteArray("\"85.67\"") << u"85.7"_qs;
        QTest::newRow("85.36") << QByteArray("85.36") << u"85.4"_qs;
        QTest::newRow("7.46") << QByteArray("\"7.46\"") << u"7.5"_qs;
        // The nearest single-precision value to 7.45 is about 7.4499998, which rounds down to 7.4.
        // Reading the rate another way could change this digit.
        QTest::newRow("7.45 in single precision") << QByteArray("\"7.45\"") << u"7.4"_qs;
        // No rate in range is no figure: the empty form, never 0.0 or the reply's text.
        QTest::newRow("not a number") << QByteArray("\"abc\"") << u"--"_qs;
        QTest::newRow("missing") << QByteArray("null") << u"--"_qs;
        QTest::newRow("negative") << QByteArray("\"-50.0\"") << u"--"_qs;
        QTest::newRow("above 100") << QByteArray("1e300") << u"--"_qs;
        QTest::newRow("100") << QByteArray("100") << u"100.0"_qs;
    }

    void rates()
    {
        QFETCH(QByteArray, rate);
        QFETCH(QString, shown);
        // The parse result is dereferenced at once, so every rate in the table has to be a valid
        // JSON value, even those that stand for no figure.
        const auto entry = std::make_shared<RankInfo>(
            RankInfo::initWithNewDict(*ReplyValue::parse(QByteArray("{\"rate\": " + rate + "}"))));
        // A new row is made for each class, so a figure left by one cannot satisfy the check of
        // the next. The two mileage classes are not in this list; their step figures are checked
        // in rowsOfEveryClass().
        for (const QString &cls : {u"PersonGoal"_qs, u"NewRank"_qs, u"TeamGoal"_qs, u"Rank"_qs}) {
            const std::unique_ptr<RankEntryCell> row = makeRow(cls);
            row->updateRankWithIndexPath({0, 0}, entry, 0);
            QCOMPARE(text(row.get(), "standardLabel"), shown);
        }
    }

    // An empty steps or unit means that label is not checked for the class. The 12.35 and 万 are
    // the long form of 123456, while the standard row shows the short form, which is still the
    // plain number below 1000000.
    void rowsOfEveryClass_data()
    {
        QTest::addColumn<QString>("cls");
        QTest::addColumn<bool>("groupLine");
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("unit");
        QTest::newRow("person attainment") << u"PersonGoal"_qs << true << QString() << QString();
        QTest::newRow("person mileage") << u"PersonMileage"_qs << true << u"12.35"_qs << u"万"_qs;
        QTest::newRow("team mileage") << u"TeamMileage"_qs << false << u"12.35"_qs << u"万"_qs;
        QTest::newRow("national organisation") << u"NewRank"_qs << false << QString() << QString();
        QTest::newRow("team attainment") << u"TeamGoal"_qs << false << QString() << QString();
        QTest::newRow("standard") << u"Rank"_qs << true << u"123456"_qs << QString();
    }

    void rowsOfEveryClass()
    {
        QFETCH(QString, cls);
        QFETCH(bool, groupLine);
        QFETCH(QString, steps);
        QFETCH(QString, unit);
        const std::unique_ptr<RankEntryCell> row = makeRow(cls);
        row->resize(320, RankRowCell::kRowHeight);
        RecordingScreen screen;
        row->setDelegate(&screen);
        row->setType(2);
        auto entries = std::vector<std::shared_ptr<RankInfo>>(6);
        for (int i = 0; i < 6; ++i) {
            entries[i] = std::make_shared<RankInfo>();
            entries[i]->setName(QStringLiteral("队%1").arg(i));
            entries[i]->setGroupName(u"一组"_qs);
            entries[i]->setPace(123456);
            entries[i]->setIdentifier(i == 2 ? 5 : 9); // 5 is the member's group, 9 the member's own id
            entries[i]->setCompetionType(2);
        }
        // The member at place 5: full-width separators under places 4 and 5 only.
        for (int i = 0; i < 6; ++i) {
            // One row object is refilled for all six entries, so each pass also checks that the
            // tint and separator of the pass before are gone. The last argument is the member's
            // place counted from 1, while the index path counts from 0.
            row->updateRankWithIndexPath({0, i}, entries[std::size_t(i)], 5);
            QCOMPARE(text(row.get(), "rankLabel"), QString::number(i + 1));
            QCOMPARE(text(row.get(), "userNameLabel"), QStringLiteral("队%1").arg(i));
            // Place 5 is index 4. Separators sit at the bottom of their rows, so those of indexes
            // 3 and 4 are the lines directly above and below the member's row.
            QCOMPARE(row->separatorFullWidth(), i == 3 || i == 4);
            const QRect sep = child<QLabel>(row.get(), "seprateImageView")->geometry();
            QCOMPARE(sep.x(), i == 3 || i == 4 ? 0 : 12);
            // An ordinary separator is inset by 12 on both sides: 320 - 2 * 12 = 296.
            QCOMPARE(sep.width(), i == 3 || i == 4 ? 320 : 296);
            // QRect::bottom() is y + height - 1, so one is added to compare it with the row's
            // height.
            QCOMPARE(sep.bottom() + 1, row->height());
            // Type 2 tints the member's group, not the member's own id.
            QCOMPARE(row->backgroundColor(), i == 2 ? QColor(0xe8f9fb) : QColor(Qt::white));
        }
        // Classes without a group line must not have the label at all; a hidden one would fail
        // here.
        QCOMPARE(child<QLabel>(row.get(), "groupNameLabel") != nullptr, groupLine);
        if (!steps.isEmpty())
            QCOMPARE(text(row.get(), "stepCountLabel"), steps);
        if (!unit.isEmpty())
            QCOMPARE(text(row.get(), "unitLabel"), unit);

        // Refilled with another entry, nothing stays: place 1 frames only the first row.
        auto small = std::make_shared<RankInfo>();
        // 99 is below the 万 limit, so a row that showed 万 for 123456 must change its unit back
        // along with the figure.
        small->setPace(99);
        row->updateRankWithIndexPath({0, 2}, small, 1);
        QCOMPARE(row->backgroundColor(), QColor(Qt::white));
        QVERIFY(!row->separatorFullWidth());
        QCOMPARE(text(row.get(), "userNameLabel"), QString());
        if (!unit.isEmpty())
            QCOMPARE(text(row.get(), "unitLabel"), u"步"_qs);
        row->updateRankWithIndexPath({0, 0}, small, 1);
        QVERIFY(row->separatorFullWidth());
        // Place 0 frames nothing. The same row was framed just before, so this also checks that
        // the full width is taken back.
        row->updateRankWithIndexPath({0, 0}, small, 0);
        QVERIFY(!row->separatorFullWidth());

        // A photo tap reports the entry; once the list drops it, nothing is sent.
        QTest::mouseClick(child<QPushButton>(row.get(), "photoButton"), Qt::LeftButton);
        QCOMPARE(screen.tapped.size(), 1);
        QCOMPARE(screen.tapped.first(), small);
        // Must come before the tap below: the recorded copy would otherwise keep the entry alive
        // after small.reset(). With both gone, the tap can stay silent only if the row does not
        // own its entry.
        screen.tapped.clear();
        small.reset();
        QTest::mouseClick(child<QPushButton>(row.get(), "photoButton"), Qt::LeftButton);
        QVERIFY(screen.tapped.isEmpty());
        // A screen that does not answer the tap is simply not told.
        RankCellDelegate silent;
        row->setDelegate(&silent);
        // The previous entry is gone, so the row is filled with one the vector still holds;
        // without that the tap would have nothing to report and the delegate would not be tried.
        // Not crashing is the whole check.
        row->updateRankWithIndexPath({0, 0}, entries[0], 0);
        QTest::mouseClick(child<QPushButton>(row.get(), "photoButton"), Qt::LeftButton);
    }

    void standardRowHidesAnEmptyGroupLine()
    {
        RankCell row;
        auto entry = std::make_shared<RankInfo>();
        entry->setName(u"甲"_qs);
        row.updateRankWithIndexPath({0, 0}, entry, 0);
        QVERIFY(child<QLabel>(&row, "groupNameLabel")->isHidden());
        // Without a group the name sits at 24; once the group line appears it moves up to 12 to
        // make room. The second fill uses the same row, so both the label and the position have to
        // follow.
        QCOMPARE(child<QLabel>(&row, "userNameLabel")->y(), 24);
        entry->setGroupName(u"一组"_qs);
        row.updateRankWithIndexPath({0, 0}, entry, 0);
        QVERIFY(!child<QLabel>(&row, "groupNameLabel")->isHidden());
        QCOMPARE(child<QLabel>(&row, "userNameLabel")->y(), 12);
    }

    // A step count of "0" shows -- in place of the rank, and an empty rank falls back to the row
    // index plus one, so row 4 shows 5. The member's place is 6 throughout, which gives rows 4 and
    // 5 the full separator in either section.
    void todayRankRow_data()
    {
        QTest::addColumn<int>("section");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("rank");
        QTest::addColumn<QString>("steps");
        QTest::addColumn<int>("likes");
        QTest::addColumn<QString>("userID");
        QTest::addColumn<QString>("position");
        QTest::addColumn<bool>("tinted");
        QTest::addColumn<bool>("fullSeparator");
        QTest::newRow("no steps") << 1 << 0 << u"3"_qs << u"0"_qs << 0 << u"1"_qs << u"--"_qs << false << false;
        QTest::newRow("no rank text") << 1 << 4 << u""_qs << u"800"_qs << 3 << u"1"_qs << u"5"_qs << false << true;
        QTest::newRow("own row in the list") << 1 << 5 << u"6"_qs << u"800"_qs << 0 << u"9"_qs << u"6"_qs << true
                                             << true;
        // The same member and row as above, but in section 0 the own row keeps the white
        // background; only its separator is still full width.
        QTest::newRow("own row in section 0") << 0 << 5 << u"6"_qs << u"800"_qs << 0 << u"9"_qs << u"6"_qs << false
                                              << true;
        // The id "9x" is expected to match the member's 9 and tint the row, so this is not a plain
        // comparison of strings.
        QTest::newRow("far from the member") << 1 << 1 << u"2"_qs << u"800"_qs << 1 << u"9x"_qs << u"2"_qs << true
                                             << false;
    }

    void todayRankRow()
    {
        QFETCH(int, section);
        QFETCH(int, row);
        QFETCH(QString, rank);
        QFETCH(QString, steps);
        QFETCH(int, likes);
        QFETCH(QString, userID);
        QFETCH(QString, position);
        QFETCH(bool, tinted);
        QFETCH(bool, fullSeparator);
        TodayRankCell cell;
        cell.resize(320, RankRowCell::kRowHeight);
        auto model = std::make_shared<TodayRankModel>();
        model->rank = rank;
        model->match_avg = steps;
        model->praiseCount = likes;
        model->userID = userID;
        // Forty full-width characters are far more than the line can hold, which puts the
        // kMaxGroupWidth limit checked below to use.
        model->groupName = QString(40, QChar(u'组'));
        cell.updateUIWithModel(model, {section, row}, 6);
        QCOMPARE(text(&cell, "rankLabel"), position);
        QCOMPARE(cell.backgroundColor(), tinted ? QColor(0xe8f9fb) : QColor(Qt::white));
        QCOMPARE(cell.separatorFullWidth(), fullSeparator);
        QCOMPARE(child<QLabel>(&cell, "goodLabel")->isHidden(), likes == 0);
        // With no likes the count is hidden and the button sits at 7; with a count to show it
        // moves up to 4.
        QCOMPARE(child<QPushButton>(&cell, "goodButton")->y(), likes ? 4 : 7);
        // Section 0 is where the button is disabled and moreView appears; in section 1 it is the
        // other way round.
        QCOMPARE(child<QPushButton>(&cell, "goodButton")->isEnabled(), section != 0);
        QCOMPARE(child<QLabel>(&cell, "seprateImageView")->y(), 61);
        QVERIFY(child<QLabel>(&cell, "departmentLabel")->width() <= TodayRankCell::kMaxGroupWidth);
        QCOMPARE(child<QWidget>(&cell, "moreView")->isVisibleTo(&cell), section == 0);
    }

    // The like count is drawn whole up to the largest count, on the row and clear of the steps
    // beside it, at the narrowest and widest screens.
    void todayRankLikeCountWhole_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<qint64>("likes");
        for (const int width : {320, 414}) {
            QTest::addRow("%d, 7", width) << width << qint64(7);
            QTest::addRow("%d, 1234567", width) << width << qint64(1234567);
            // The largest qint64 has 19 digits, the longest text the count label can be given.
            QTest::addRow("%d, largest", width) << width << std::numeric_limits<qint64>::max();
        }
    }

    void todayRankLikeCountWhole()
    {
        QFETCH(int, width);
        QFETCH(qint64, likes);
        TodayRankCell cell;
        cell.resize(width, RankRowCell::kRowHeight);
        auto model = std::make_shared<TodayRankModel>();
        model->rank = u"1"_qs;
        model->match_avg = u"480000"_qs;
        model->praiseCount = likes;
        model->userID = u"1"_qs;
        cell.updateUIWithModel(model, {1, 0}, 6);
        auto *count = child<QLabel>(&cell, "goodLabel");
        QCOMPARE(count->text(), QString::number(likes));
        // QLabel clips text that does not fit without changing text(), so the label's width has to
        // be measured against the font as well.
        QVERIFY(count->width() >= count->fontMetrics().horizontalAdvance(count->text()));
        // QRect::right() is the last pixel inside the rectangle, hence less than the width rather
        // than equal to it.
        QVERIFY(count->x() >= 0 && count->geometry().right() < width);
        auto *steps = child<QLabel>(&cell, "allSportLabel");
        // Guards against making room for a long like count by squeezing the steps label below the
        // size its own text needs.
        QVERIFY(steps->width() >= steps->sizeHint().width());
        QVERIFY(!steps->geometry().intersects(count->geometry()));
        QVERIFY(!child<QPushButton>(&cell, "goodButton")->geometry().intersects(count->geometry()));
    }

    // The 赞 stands on the row's own background, never in a desktop toggle's grey pressed
    // box: red once liked (as a liked post's), grey otherwise.
    void todayRankLikeButtonLooks_data()
    {
        QTest::addColumn<int>("section");
        QTest::addColumn<int>("isPraise");
        QTest::newRow("liked") << 1 << 1;
        QTest::newRow("not liked") << 1 << 0;
        // In section 0 the button is disabled, so this row checks that the disabled state draws no
        // box either.
        QTest::newRow("own row in section 0") << 0 << 0;
    }
    void todayRankLikeButtonLooks()
    {
        QFETCH(int, section);
        QFETCH(int, isPraise);
        TodayRankCell cell;
        cell.resize(375, RankRowCell::kRowHeight);
        auto model = std::make_shared<TodayRankModel>();
        model->match_avg = u"800"_qs;
        model->userID = u"1"_qs;
        model->praiseCount = 2;
        model->isPraise = isPraise;
        cell.updateUIWithModel(model, {section, 3}, 6);
        auto *button = child<QPushButton>(&cell, "goodButton");
        QCOMPARE(button->isChecked(), isPraise != 0);
        // Grabbing the area from the cell rather than from the button includes the row's
        // background behind it, and it works without showing the cell.
        const QImage drawn = cell.grab(button->geometry()).toImage();
        const QRgb background = cell.backgroundColor().rgb();
        // The button's corners are the row's background: no box, no bevel.
        for (const QPoint corner : {QPoint(1, 1), QPoint(drawn.width() - 2, drawn.height() - 2)})
            QCOMPARE(QColor(drawn.pixel(corner)), QColor(background));
        // Counts pixels in two ways: red ones, and any that differ from the background. The second
        // makes sure something was drawn, since an empty button would pass the corner checks and
        // the one for no red.
        int red = 0;
        int ink = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x) {
                const QColor c = drawn.pixelColor(x, y);
                // Greys have equal channels and score 0, while a pure red scores 255. The margin
                // of 60 keeps slightly tinted pixels from counting as red.
                red += c.red() - std::max(c.green(), c.blue()) > 60 ? 1 : 0;
                ink += c.rgb() != background ? 1 : 0;
            }
        QVERIFY(ink > 0); // the 赞 itself
        QCOMPARE(red > 0, isPraise != 0);
    }

private:
    // As a member it is built before the first init() and outlives the last cleanup().
    TestEnv m_env;
};

// The test class has Q_OBJECT in a .cpp file, so the moc output must be included after it, as
// below; without that its meta-object would be undefined and the slots could not be found.
KORVANE_TEST_MAIN(TestCompetitionRows)
#include "tst_competitionrows.moc"
