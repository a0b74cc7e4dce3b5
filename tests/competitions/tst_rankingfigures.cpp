/*
 * Feeds ranking screens and competition cards damaged or extreme figures and overlong names, then
 * checks what their labels show. The tests patch fields of a sample reply, let a screen fetch it
 * from the test service or parse it directly for a card, and read the finished widgets back by
 * object name. figureFault is the shared judge of figures: an empty result means the label passed,
 * anything else becomes the failure message. Clock, member and window are made afresh for each
 * data row, while the service runs for the whole class.
 */
#include "competitionsfixture.h"

#include "competitions/list/competitionscell.h"
#include "competitions/models/matchinfo.h"
#include "competitions/models/rankinfo.h"
#include "competitions/ranking/rankingscreen.h"
#include "competitions/ranking/rankingscreens.h"
#include "competitions/rows/rankentrycell.h"
#include "platform/ui/navigationcontroller.h"
#include "platform/ui/shownlabel.h"
#include "platform/ui/window.h"
#include "shell/app/appdelegate.h"
#include "shell/client/nullreplace.h"
#include "shell/models/userinfo.h"
#include "support/devfixture.h"
#include "support/grab.h"
#include "support/longnames.h"
#include "support/manualclock.h"
#include "support/testconfig.h"
#include "support/testenv.h"
#include "support/testmain.h"
#include "support/testservice.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

/// What a service may put where a figure belongs.
void addHostileValues(const char *prefix, const std::function<void(const QString &, const QJsonValue &)> &row)
{
    // That is 10,485,760 sevens, one byte each in the JSON reply. The text is a well-formed run of
    // digits, so only its size sets it apart from a real figure.
    const QString tenMegabytes(10 * 1024 * 1024, u'7');
    const std::pair<const char *, QJsonValue> values[] = {
        {"negative", -5},
        {"10^15", 1e15},
        {"1e300", 1e300},
        {"a word", u"abc"_s},
        {"leading digits", u"12abc"_s},
        {"a 10 MB text", tenMegabytes},
        {"a wrong type", QJsonArray{1}},
    };
    // The callback runs inside this call, so callers may capture their loop variables by
    // reference. The prefix "card" and the name "negative" give the row name "card, negative".
    for (const auto &[name, value] : values)
        row(QString::fromLatin1(prefix) + u", "_s + QLatin1String(name), value);
}

/// A shown figure: "--", or digits (a decimal point and 万 where the figure takes them)
/// whose value lies in [0, @p max] and which the label draws whole.
QString figureFault(QLabel *label, double max, const QString &unit = QString())
{
    label->ensurePolished(); // measured in its style sheet's font
    QString text = label->text();
    // The unit is cut only from the copy that is parsed: "25人" is judged as "25", while the width
    // check below still measures the label's whole text.
    if (!unit.isEmpty() && text.endsWith(unit))
        text.chop(unit.size());
    // The placeholder passes at once, with no range or width check.
    if (text == u"--")
        return {};
    // At most 12 digits before the point, at most two after it, and no sign or exponent. So "-5"
    // and "1e+15" fail, and so does 10^15 written out, which has 16 digits.
    static const QRegularExpression figure(u"^\\d{1,12}(\\.\\d{1,2})?(万)?$"_s);
    const QRegularExpressionMatch m = figure.match(text);
    if (!m.hasMatch())
        return u"%1 reads \"%2\""_s.arg(label->objectName(), label->text().left(40));
    // Group 2 is the 万 suffix, one character long and worth a factor of 10,000. "12.35万" is read
    // as 12.35 and gives 123500; "12345" has no suffix, so nothing is cut and the factor is 1.
    const double value = QStringView(text).left(text.size() - (m.capturedLength(2) ? 1 : 0)).toDouble()
                         * (m.capturedLength(2) ? 10000 : 1);
    // Zero needs no test of its own as the lower bound, because the pattern admits no minus sign.
    if (value > max)
        return u"%1 reads %2, beyond %3"_s.arg(label->objectName(), label->text()).arg(max);
    const QFont font = label->font();
    // A text exactly as wide as its label still counts as whole.
    if (QFontMetrics(font).horizontalAdvance(label->text()) > label->width())
        return u"%1 cuts \"%2\" at %3 points"_s.arg(label->objectName(), label->text()).arg(label->width());
    return {};
}

/// @p reply's "me" (when @p field starts with "me.") or first row's field replaced by @p value.
QByteArray withField(const QByteArray &reply, const QString &field, const QJsonValue &value)
{
    // toObject and toArray hand out copies, so a change has to be put back level by level: the row
    // into the list, the list into "info", "info" into the reply. Leave out one step and the reply
    // goes out unpatched.
    QJsonObject object = QJsonDocument::fromJson(reply).object();
    QJsonObject info = object.value(u"info"_s).toObject();
    // "me.rank" gives "rank" and "list.group_name" gives "group_name". Only the "me." prefix is
    // tested for, so a field with another prefix addresses the first row.
    const QString key = field.section(u'.', 1);
    if (field.startsWith(u"me.")) {
        QJsonObject me = info.value(u"me"_s).toObject();
        me.insert(key, value);
        info.insert(u"me"_s, me);
    } else {
        // The list must hold at least one row, since replace needs a valid index.
        QJsonArray list = info.value(u"list"_s).toArray();
        QJsonObject first = list.first().toObject();
        first.insert(key, value);
        list.replace(0, first);
        info.insert(u"list"_s, list);
    }
    object.insert(u"info"_s, info);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

/// A ranking screen, the dev service's sample reply it is shown with and the figure
/// fields that reply carries ("me"'s "value" gives way to its "pace" and "rate" there).
struct RankingCase {
    const char *name;
    const char *fixture;
    // Makes a new screen on each call, so no data row inherits another's state. The table's
    // lambdas convert to this plain function pointer only because they capture nothing.
    RankingScreen *(*make)();
    // Paths as withField reads them: "me." or "list.", then the key.
    QStringList fields;
};

// The tests' "screen" column is an index into this table. The standard ranking's row is patched at
// "pace", the other two at "value", so a new entry must list the keys its own sample uses.
const RankingCase kRankings[] = {
    {"standard", "match_rank0.json", [] () -> RankingScreen * { return new RankViewController; },
     {u"me.rank"_s, u"me.pace"_s, u"me.rate"_s, u"list.pace"_s, u"list.rate"_s}},
    {"person mileage", "match_rank_new2-1.json", [] () -> RankingScreen * { return new PersonMileageViewController; },
     {u"me.rank"_s, u"me.pace"_s, u"me.rate"_s, u"list.value"_s, u"list.rate"_s}},
    {"team goal", "match_rank_new3-0.json", [] () -> RankingScreen * { return new TeamGoalViewController; },
     {u"me.rank"_s, u"me.pace"_s, u"me.rate"_s, u"list.value"_s, u"list.rate"_s}},
};

} // namespace

/// Every figure a competition's screens show reads as a number in its range, whatever the
/// service puts in its place; names stay on one line inside their room.
class TestRankingFigures : public QObject
{
    Q_OBJECT

    static MatchInfoPtr competition()
    {
        // The competition starts at the time init sets on the clock and lasts 7 * 86400 = 604800
        // seconds, so it is running while the screens are open.
        MatchInfo m;
        m.setMatchID(77);
        m.setMatchName(u"春季健步走"_s);
        m.setMatchType(2);
        m.setStartTime(int(kNow));
        m.setEndTime(int(kNow + 7 * 86400));
        return std::make_shared<const MatchInfo>(m);
    }

    /// @p screen shown at @p width with @p reply, once its rows are in.
    RankingScreen *showRanking(RankingScreen *screen, const QByteArray &reply, int width = 375)
    {
        // The reply is set before the screen is shown, because showing it leads to the request. If
        // no rows arrive in time the result is null, which callers must check: QVERIFY expands to
        // a bare return and does not fit a function that returns a pointer.
        m_service.setUnscriptedReply(TestService::Reply::text(reply, "application/json"));
        screen->setMatch(competition());
        m_window->setScreenSize(QSize(width, 667));
        m_window->setRootViewController(new NavigationController(screen));
        m_window->makeKeyAndVisible();
        if (!TestWait::until([screen] { return !screen->rankArray().isEmpty(); }))
            return nullptr;
        return screen;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The service has to be running before its address goes into the configuration the app
        // reads.
        QVERIFY(m_service.start());
        setTestConfig(m_service.baseUrl());
    }

    void init()
    {
        // Runs before each data row. The member is in place before a test builds its screen, so
        // the screen can find the user ID and the group name from the start.
        m_env.resetData();
        m_clock = std::make_unique<ScopedManualClock>(QDateTime::fromSecsSinceEpoch(kNow));
        auto member = std::make_shared<UserInfo>();
        member->setUserId(kMember);
        member->setGroupName(u"研发组"_s);
        AppDelegate::instance().setUserInfo(member);
        m_window = std::make_unique<Window>();
    }

    void cleanup()
    {
        // The window goes first, while the clock and the member its screens may still read exist.
        // Deferred deletions are flushed last, so objects awaiting them do not live on into the
        // next data row.
        m_window.reset();
        AppDelegate::instance().setUserInfo(nullptr);
        m_clock.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void rankingFiguresInRange_data()
    {
        // Three screens with five fields each and seven values make 105 rows, named like
        // "standard, negative, me.rank".
        QTest::addColumn<int>("screen");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QJsonValue>("value");
        for (int s = 0; s < int(std::size(kRankings)); ++s) {
            for (const QString &field : kRankings[s].fields) {
                addHostileValues(kRankings[s].name, [&](const QString &name, const QJsonValue &value) {
                    QTest::addRow("%s, %s", qPrintable(name), qPrintable(field)) << s << field << value;
                });
            }
        }
    }

    void rankingFiguresInRange()
    {
        QFETCH(int, screen);
        QFETCH(QString, field);
        QFETCH(QJsonValue, value);
        const RankingCase &c = kRankings[screen];
        const QByteArray sample = DevFixture::withCopiesOfFirstRow(QString::fromLatin1(c.fixture), 1);
        QVERIFY(!sample.isEmpty());
        // One field is spoiled and the rest keep their sample values. The checks below still cover
        // the other figures too, since one bad value must not upset its neighbours.
        RankingScreen *shown = showRanking(c.make(), withField(sample, field, value));
        QVERIFY(shown);
        QWidget *header = shown->customHeaderView();
        QVERIFY(header);
        const QString rankFault = figureFault(child<QLabel>(header, "rankLabel"), double(RankFigures::kMaxPlace));
        QVERIFY2(rankFault.isEmpty(), qPrintable(rankFault));
        // The header's figure is a rate or steps, as its kind says.
        const double headerMax = text(header, "unitLabel") == u"%" ? RankFigures::kMaxRate : double(RankFigures::kMaxSteps);
        const QString numFault = figureFault(child<QLabel>(header, "numLabel"), headerMax);
        QVERIFY2(numFault.isEmpty(), qPrintable(numFault));
        auto *stepsLine = child<QLabel>(header, "stepsLabel");
        // An empty text would not match figureFault's pattern, so a line that is hidden or blank
        // in this layout is passed over.
        if (!stepsLine->isHidden() && !stepsLine->text().isEmpty()) {
            const QString fault = figureFault(stepsLine, double(RankFigures::kMaxSteps));
            QVERIFY2(fault.isEmpty(), qPrintable(fault));
        }
        // Row 0 is the one withField patches for a "list." field.
        auto *row = static_cast<RankEntryCell *>(shown->tableView()->cellForRow({0, 0}));
        QVERIFY(row);
        for (const auto &[name, max] : {std::pair{"standardLabel", RankFigures::kMaxRate},
                                        std::pair{"stepCountLabel", double(RankFigures::kMaxSteps)}}) {
            // Not every kind of row has both labels, so one that is not found is skipped.
            if (auto *figure = child<QLabel>(row, name)) {
                const QString fault = figureFault(figure, max);
                QVERIFY2(fault.isEmpty(), qPrintable(fault));
            }
        }
    }

    // The largest figures the rows and the header keep are drawn whole, the name giving way.
    void largestFiguresDrawnWhole_data()
    {
        // Three screens at two widths make six rows, tagged like "team goal, 320".
        QTest::addColumn<int>("screen");
        QTest::addColumn<int>("width");
        for (int s = 0; s < int(std::size(kRankings)); ++s)
            for (const int width : {320, 414})
                QTest::addRow("%s, %d", kRankings[s].name, width) << s << width;
    }

    void largestFiguresDrawnWhole()
    {
        QFETCH(int, screen);
        QFETCH(int, width);
        const RankingCase &c = kRankings[screen];
        QByteArray reply = DevFixture::withCopiesOfFirstRow(QString::fromLatin1(c.fixture), 1);
        for (const QString &field : c.fields) {
            const QString key = field.section(u'.', 1);
            // The value follows from the key alone: "rank" takes the largest place, "rate" 99.99,
            // and "pace" and "value" the largest step count. All fields are patched together, so
            // the figures compete for room at the same time.
            const QJsonValue largest = key == u"rank" ? QJsonValue(double(RankFigures::kMaxPlace))
                                       : key == u"rate" ? QJsonValue(99.99)
                                                        : QJsonValue(double(RankFigures::kMaxSteps));
            reply = withField(reply, field, largest);
        }
        // The name has to be too long for its label at both widths, because the test expects it to
        // end in an ellipsis.
        reply = withField(reply, u"list.name"_s, u"欧阳娜娜丽丽莎莎静静芳芳伟伟强强磊磊军军洋洋勇勇艳艳杰"_s);
        RankingScreen *shown = showRanking(c.make(), reply, width);
        QVERIFY(shown);
        auto *row = static_cast<RankEntryCell *>(shown->tableView()->cellForRow({0, 0}));
        QVERIFY(row);
        // The row is rendered before the label positions and the drawn text are read from it.
        row->grab();
        const auto *name = child<ShownLabel>(row, "userNameLabel");
        for (const char *figureName : {"standardLabel", "stepCountLabel"}) {
            auto *figure = child<QLabel>(row, figureName);
            if (!figure)
                continue;
            // Both labels get the step bound here, as this test is about width;
            // rankingFiguresInRange holds standardLabel to the rate's own bound.
            const QString fault = figureFault(figure, double(RankFigures::kMaxSteps));
            QVERIFY2(fault.isEmpty(), qPrintable(fault));
            QVERIFY2(name->geometry().right() < figure->geometry().left(), figureName);
        }
        // 0x2026 is the ellipsis: the name must be the part that was shortened.
        QVERIFY2(name->drawnText().endsWith(QChar(0x2026)), qPrintable(name->drawnText()));
        QWidget *header = shown->customHeaderView();
        const QString fault = figureFault(child<QLabel>(header, "numLabel"), double(RankFigures::kMaxSteps));
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        const QString placeFault = figureFault(child<QLabel>(header, "rankLabel"), double(RankFigures::kMaxPlace));
        QVERIFY2(placeFault.isEmpty(), qPrintable(placeFault));
        QVERIFY(child<QLabel>(header, "nameLabel")->geometry().right() < child<QLabel>(header, "numLabel")->geometry().left());
        grabForEyes(m_window.get(), u"ranking-largest-figures-%1"_s.arg(QString::fromLatin1(QTest::currentDataTag())));
    }

    // A name as long as the service sends, or with a line break, stays on one line inside
    // its room on the rows and the my-rank header.
    void namesOnOneLine_data()
    {
        // The "width" and "name" columns fetched by the test come from this call, so it has to
        // precede the rows added below.
        addLongNameRows();
        for (const int width : {320, 414})
            QTest::addRow("line break, %d", width) << width << u"王伟\n伟伟伟伟伟伟伟伟伟伟伟伟伟伟伟伟伟伟伟伟伟"_s;
    }

    void namesOnOneLine()
    {
        QFETCH(int, width);
        QFETCH(QString, name);
        QByteArray reply = DevFixture::withCopiesOfFirstRow(u"match_rank0.json"_s, 1);
        // One name goes into three places, so the loop in the test can recognise the labels that
        // carry it by comparing texts.
        reply = withField(reply, u"me.name"_s, name);
        reply = withField(reply, u"list.name"_s, name);
        reply = withField(reply, u"list.group_name"_s, name);
        RankingScreen *shown = showRanking(new RankViewController, reply, width);
        QVERIFY(shown);
        auto *row = static_cast<RankEntryCell *>(shown->tableView()->cellForRow({0, 0}));
        QVERIFY(row);
        for (QWidget *holder : {static_cast<QWidget *>(row), static_cast<QWidget *>(shown->customHeaderView())}) {
            holder->grab(); // drawn, as on screen
            // The row and the header are searched with the same names. A label that is missing,
            // hidden or showing some other text is skipped; text() keeps the full name, while
            // drawnText() is what was painted.
            for (const char *labelName : {"userNameLabel", "groupNameLabel", "nameLabel", "departmentLabel"}) {
                const auto *label = child<ShownLabel>(holder, labelName);
                if (!label || label->isHidden() || label->text() != name)
                    continue;
                const QString drawn = label->drawnText();
                QVERIFY2(!drawn.contains(u'\n'), qPrintable(drawn));
                QVERIFY2(drawn.endsWith(QChar(0x2026)), qPrintable(drawn));
                QVERIFY(label->fontMetrics().horizontalAdvance(drawn) <= label->width());
                QVERIFY(label->geometry().right() < holder->width());
            }
        }
    }

    // The competitions' cards: the member's place, the count of people and the time left.
    void cardFiguresInRange_data()
    {
        // Four fields with seven values each make 28 rows.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QJsonValue>("value");
        for (const QString &field : {u"rank"_s, u"persons"_s, u"end_time"_s, u"start_time"_s}) {
            addHostileValues("card", [&](const QString &name, const QJsonValue &value) {
                QTest::addRow("%s, %s", qPrintable(name), qPrintable(field)) << field << value;
            });
        }
    }

    void cardFiguresInRange()
    {
        QFETCH(QString, field);
        QFETCH(QJsonValue, value);
        // Here "info" is itself the array of competitions, not an object holding a list, so
        // withField does not fit and the first entry is patched by hand.
        QJsonObject reply = QJsonDocument::fromJson(DevFixture::withCopiesOfFirstRow(u"match_list.json"_s, 1)).object();
        QJsonArray info = reply.value(u"info"_s).toArray();
        QVERIFY(!info.isEmpty());
        QJsonObject first = info.first().toObject();
        first.insert(field, value);
        info.replace(0, first);
        reply.insert(u"info"_s, info);
        const QByteArray bytes = QJsonDocument(reply).toJson(QJsonDocument::Compact);
        const std::optional<ReplyValue> parsed = ReplyValue::parse(QByteArrayView(bytes));
        QVERIFY(parsed);
        // Read as the list reads its rows: at now.
        const MatchInfo match(objectForKeyNotNull(*parsed, "info"_L1).at(0), nullptr, Clock::current()->nowSeconds());
        for (const int width : {320, 414}) {
            CompetitionsCell card;
            // The height follows the width at a ratio of 2.6: 320 gives 123 and 414 gives 159,
            // both rounded down.
            card.resize(width, int(width / 2.6));
            card.updateUIWithModel(match, {0, 0}, 1);
            const QString rankFault = figureFault(child<QLabel>(&card, "rankLabel"), double(RankFigures::kMaxPlace));
            QVERIFY2(rankFault.isEmpty(), qPrintable(rankFault));
            // The label ends in 人, which figureFault strips before it reads the number.
            const QString countFault =
                figureFault(child<QLabel>(&card, "memberCountLabel"), double(RankFigures::kMaxPlace), u"人"_s);
            QVERIFY2(countFault.isEmpty(), qPrintable(countFault));
            // The time left is the competition's own: at most five years from now.
            static const QRegularExpression timeLeft(u"^(已结束|\\d{1,3}小时|(\\d{1,3}|1[0-8]\\d\\d)天\\d{1,2}小时)$"_s);
            // Five years come to about 1826 days, so the pattern takes day counts up to 1899:
            // "1826天3小时" passes and "1900天3小时" does not.
            const QString left = text(&card, "startEndLabel");
            QVERIFY2(timeLeft.match(left).hasMatch(), qPrintable(left));
        }
    }

private:
    TestEnv m_env;
    TestService m_service;
    // Made in init and dropped in cleanup, unlike the service above, which serves the whole class.
    std::unique_ptr<ScopedManualClock> m_clock;
    std::unique_ptr<Window> m_window;
};

// The .moc file is included after the class because Q_OBJECT is used in a source file, not in a
// header.
KORVANE_TEST_MAIN(TestRankingFigures)
#include "tst_rankingfigures.moc"
