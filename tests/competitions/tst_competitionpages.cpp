/*
 * Lays out the not-begun competition page, the rule popup, two ranking screens, a picker and the
 * web map page, and checks where their parts lie and what they show. init() makes a fresh window
 * and a bare host widget: openPage() puts a page into the window, and popups are laid over the
 * host. match() and rules() describe a competition in the two forms page and popup take. Children
 * are reached by object name. Popups go away through a static call, animations run on a manual
 * clock, and web loads end up in a RecordingEngine instead of the network.
 */
#include "competitions/list/competitionsnobeginviewcontroller.h"
#include "competitions/list/matchtexts.h"
#include "competitions/views/rulerows.h"
#include "competitions/map/mapviewcontroller.h"
#include "competitions/models/rankinfo.h"
#include "competitions/ranking/rankingscreens.h"
#include "competitions/rule/ruleremindview.h"
#include "competitions/unshown/pickers.h"
#include "competitions/unshown/zrtmapview.h"
#include "support/manualclock.h"
#include "platform/ui/appfont.h"
#include "platform/ui/shownlabel.h"
#include "platform/applifecycle.h"
#include "platform/kits/analyticskit.h"
#include "platform/ui/navigationcontroller.h"
#include "platform/ui/outsidetext.h"
#include "platform/ui/switchbutton.h"
#include "platform/ui/webview.h"
#include "platform/ui/window.h"
#include "shell/app/appdelegate.h"
#include "shell/models/userinfo.h"
#include "shell/ui/loadingview.h"
#include "shell/util/util.h"
#include "support/fingertap.h"
#include "support/grab.h"
#include "support/stackedmarks.h"
#include "support/testconfig.h"
#include "support/testenv.h"
#include "support/testmain.h"

#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QTextEdit>
#include <QUrlQuery>

namespace {

// Gives null when no child of that type has the name. Callers use the result at once, so the
// object names set in the views are part of what these tests rely on.
template<typename T = QWidget>
T *pageChild(QWidget *parent, const char *name)
{
    return parent->findChild<T *>(QLatin1String(name));
}

/// Records the pages asked for instead of showing them.
/// A page that says when its load ends, as the engine's own does.
class RecordingPage final : public QLabel
{
    Q_OBJECT
public:
    using QLabel::QLabel;
Q_SIGNALS:
    // The recording engine does not emit this by itself, so a load stays open until a test ends it
    // by hand.
    void loadFinished(bool ok);
};

// Stands in for the web engine through WebView::setEngine(). It only notes what was asked, so a
// test can look at the moment between a request and its end.
class RecordingEngine final : public WebViewEngine
{
public:
    // The parent owns the view. The QPointer in last turns null when that view is destroyed, so it
    // does not dangle after a page closes.
    QWidget *createView(QWidget *parent) override { return last = new RecordingPage(parent); }
    void load(QWidget *, const QUrl &url) override
    {
        // What the first load of a run costs is seen by the window as it stands now.
        loadingViewsAtLoad << LoadingView::onWindow().size();
        // Both lists grow by one entry in a load, so the same index in each speaks of the same
        // load.
        loaded << url;
    }
    QList<QUrl> loaded;
    QList<qsizetype> loadingViewsAtLoad;
    QPointer<RecordingPage> last;
};

// Far more text than the screens used here can hold, so the description runs into its height
// limit.
const QString kLongText = QString(3000, QChar(u'长'));

/// The lowest row of @p image, from column @p fromX on, that has ink: for figures, dots and
/// dashes, where their baseline is.
int inkBottom(const QImage &image, int fromX = 0)
{
    // Rows are searched from the bottom up, so the first dark pixel found lies on the lowest row
    // with ink. A grey level below 160 counts as ink, which leaves out the pale edges of smoothed
    // letters.
    for (int y = image.height() - 1; y >= 0; --y)
        for (int x = fromX; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 160)
                return y;
    // No ink at all gives -1, which callers must rule out, or two blank pictures would seem to
    // agree.
    return -1;
}

/// The app's faces for the length of a test, as the app sets them.
struct AppFaces {
    // Members are initialised before the constructor's body runs, so this holds the font from
    // before AppFont::apply().
    QFont before = QApplication::font();
    AppFaces() { AppFont::apply(); }
    // The font comes back even when a failed check leaves the test early.
    ~AppFaces() { QApplication::setFont(before); }
};

} // namespace

/// The not-begun page, the rule popup and the map page, on a 320 × 568 screen.
class TestCompetitionPages : public QObject
{
    Q_OBJECT

    /// Opens the not-begun page of @p match on a screen of @p size.
    CompetitionsNoBeginViewController *openPage(const MatchInfo &match, QSize size = QSize(320, 568))
    {
        // The screen's size and the competition are set before the page becomes the root, so it is
        // laid out once for the right width and content.
        m_window->setScreenSize(size);
        auto *page = new CompetitionsNoBeginViewController;
        // The page gets a copy of its own, so callers may pass a temporary.
        page->setMatch(std::make_shared<const MatchInfo>(match));
        m_window->setRootViewController(new NavigationController(page));
        m_window->makeKeyAndVisible();
        return page;
    }

    // Panel heights are checked as the description's height plus a fixed extra, because the
    // description's own height depends on the font.
    static int panelHeight(QWidget *page) { return pageChild(page, "contentBgView")->height(); }
    static int desHeight(QWidget *page) { return pageChild(page, "desTextView")->height(); }

    static MatchInfo match(int type, int way, const QString &desc = u"每天走一万步"_qs, const QString &cap = u"20000"_qs)
    {
        MatchInfo m;
        m.setType(type);
        m.setWay(way);
        m.setMatchName(u"春季健步走"_qs);
        m.setDesc(desc);
        m.setDayGoalStep(u"8000"_qs);
        m.setDayHightestStep(cap);
        // Start and end lie 604800 seconds apart, exactly seven days, which gives the 12.14 to
        // 12.21 the date labels are checked for.
        m.setStartTime(1765674000);
        m.setEndTime(1766278800);
        return m;
    }

    // The texts are fixed to a team attainment competition. Which rows the popup shows is decided
    // by the code passed along with the model, not by these texts.
    static MeInfoModel rules(const QString &desc = u"每天走一万步"_qs, const QString &cap = u"20000"_qs)
    {
        MeInfoModel model;
        model.setRuleDes(desc);
        model.setDayHightestStep(cap);
        model.setDayGoalStep(u"8000"_qs);
        model.setMatchTypeText(u"团队达标赛"_qs);
        model.setMatchRuleText(u"规定时间内达标率高的团队获胜"_qs);
        // The fraction is there on purpose: times in this model are doubles, and the date shown
        // must be the same as for the page's whole seconds.
        model.setStartTime(1765674000.7);
        model.setEndTime(1766278800);
        return model;
    }

private Q_SLOTS:
    // Qt Test calls this before each test function and each data row, so no window or host is
    // carried over.
    void init()
    {
        m_window = std::make_unique<Window>();
        m_host = std::make_unique<QWidget>();
        m_host->resize(320, 568);
    }

    void cleanup()
    {
        // The screens go before the signed-in user is cleared, so none of them is left in the
        // window when the user changes.
        m_window.reset();
        m_host.reset();
        AppDelegate::instance().setUserInfo(nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Type and way together choose the rows. Without a rule row the goal stands at 48; a rule row
    // moves it down by 18 to 66, and a rule of two lines by 14 more to 80.
    void notBegunPageByKind_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("way");
        QTest::addColumn<QString>("kindName");
        QTest::addColumn<bool>("ruleShown");
        QTest::addColumn<bool>("goalShown");
        QTest::addColumn<int>("goalTop");
        QTest::addColumn<int>("panelExtra");
        QTest::newRow("standard") << 0 << 3 << u"标准竞赛"_qs << false << true << 48 << 112;
        QTest::newRow("national") << 1 << 0 << u"全国竞赛"_qs << false << true << 48 << 112;
        QTest::newRow("person attainment") << 2 << 0 << u"个人达标赛"_qs << true << true << 48 + 18 + 14 << 142;
        // The rule row takes the place of the hidden goal row, so the panel stays at 112. The
        // hidden goal label is still laid out, at 48 + 18 = 66.
        QTest::newRow("person mileage") << 2 << 1 << u"个人里程赛"_qs << true << false << 66 << 112;
        QTest::newRow("team attainment") << 3 << 0 << u"团队达标赛"_qs << true << true << 80 << 142;
        QTest::newRow("team mileage") << 3 << 1 << u"团队里程赛"_qs << true << false << 66 << 112;
        // Way 5 has no kind name, yet both rows are shown: the goal at 66 and the panel 18 higher
        // than without a rule, 130.
        QTest::newRow("team, way 5") << 3 << 5 << QString() << true << true << 66 << 130;
    }

    void notBegunPageByKind()
    {
        QFETCH(int, type);
        QFETCH(int, way);
        QFETCH(QString, kindName);
        QFETCH(bool, ruleShown);
        QFETCH(bool, goalShown);
        QFETCH(int, goalTop);
        QFETCH(int, panelExtra);
        auto *page = openPage(match(type, way));
        QCOMPARE(pageChild<QLabel>(page, "typeLabe")->text(), kindName);
        // isVisibleTo() asks whether the label would be seen if the page were, so the answer does
        // not hang on the window being on screen.
        QCOMPARE(pageChild(page, "ruleLabel")->isVisibleTo(page), ruleShown);
        QCOMPARE(pageChild(page, "goalLabel")->isVisibleTo(page), goalShown);
        QCOMPARE(pageChild(page, "goalLabel")->y(), goalTop);
        QCOMPARE(pageChild(page, "dayGoalTextLabel")->y(), goalTop);
        QCOMPARE(panelHeight(page), desHeight(page) + panelExtra);
        QCOMPARE(pageChild<QLabel>(page, "timeLabel")->text(), u"2025.12.14-2025.12.21"_qs);
        if (type == 2 && way == 1) {
            QCOMPARE(pageChild<QLabel>(page, "ruleLabel")->text(), u"规定时间内完成步数多的人获胜"_qs);
            // The description block starts 2 points below the rule caption.
            QCOMPARE(pageChild(page, "desContentView")->y(), 48 + 18 + 2);
        }
        // The banner below the status strip, 123 points high on a 320-point screen.
        QCOMPARE(pageChild(page, "logoContentView")->geometry(), QRect(0, 20, 320, 123));
        // The panel begins where the banner ends: 20 + 123 = 143.
        QCOMPARE(pageChild(page, "contentBgView")->y(), 143);
        grabForEyes(m_window.get(), QStringLiteral("nobegin-%1-%2-320").arg(type).arg(way));
    }

    // An attainment rule takes its two lines in 30 points, measured as the label draws them
    // (the Han face's lines are taller than the Latin face's metrics say): nothing of its
    // second line is cut, and the goal row starts below it. The rule popup shares the rows.
    void attainmentRuleFitsItsTwoLines_data()
    {
        // The widths change where the rule wraps and the types change its text, so the font may
        // come out differently from row to row.
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<int>("type");
        QTest::newRow("person at 320") << QSize(320, 568) << 2;
        QTest::newRow("person at 375") << QSize(375, 667) << 2;
        QTest::newRow("team at 375") << QSize(375, 667) << 3;
        QTest::newRow("person at 414") << QSize(414, 736) << 2;
    }
    void attainmentRuleFitsItsTwoLines()
    {
        QFETCH(QSize, screen);
        QFETCH(int, type);
        auto *page = openPage(match(type, 0), screen);
        // A failed QCOMPARE in here leaves the lambda, not the test; the failure is recorded all
        // the same.
        const auto fits = [](QLabel *rule) {
            // Polishing settles the label's final font. Without it the metrics below could be
            // those of another font.
            rule->ensurePolished();
            QCOMPARE(rule->height(), RuleRows::kTwoLineRuleHeight);
            const QFontMetrics metrics(rule->font());
            // The box is as wide as the label but 1000 high, so the result is the height the
            // wrapped text really needs.
            const QRect drawn = metrics.boundingRect(QRect(0, 0, rule->width(), 1000), Qt::TextWordWrap, rule->text());
            QVERIFY2(drawn.height() <= RuleRows::kTwoLineRuleHeight, qPrintable(QString::number(drawn.height())));
            QVERIFY(drawn.height() > metrics.lineSpacing()); // two lines, not one squeezed
            // The text may be made smaller to fit its two lines, but not below this size.
            QVERIFY(rule->font().pixelSize() >= RuleRows::kSmallestRuleFontSize);
        };
        auto *rule = pageChild<QLabel>(page, "ruleLabel");
        fits(rule);
        // QRect::bottom() is the last row inside the label, so a larger y means that the two do
        // not overlap.
        QVERIFY(pageChild(page, "dayGoalTextLabel")->y() > rule->geometry().bottom());
        grabForEyes(m_window.get(), QStringLiteral("nobegin-rule-%1").arg(screen.width()));

        // The host takes the screen's size first, since the popup gets its width from it and the
        // rule wraps by that width.
        m_host->resize(screen);
        MeInfoModel model = rules();
        // rules() carries a fixed rule text; this replaces it with the one for the row's type, so
        // page and popup are measured on the same words.
        model.setMatchRuleText(MatchTexts::ruleText(type, 0));
        auto *popup = ruleRemindView::showRemindContentWithModel(model, 12, 85, false, m_host.get(), 2);
        fits(pageChild<QLabel>(popup, "ruleLabel"));
        ruleRemindView::dismissRemindView();
    }

    void notBegunPageWithoutDescriptionOrCap()
    {
        // A cap of "0" means no cap, just like the null text used for the second page below.
        auto *page = openPage(match(2, 0, QString(), u"0"_qs));
        QVERIFY(!pageChild(page, "desTextView")->isVisibleTo(page));
        QVERIFY(!pageChild(page, "desTextLabel")->isVisibleTo(page));
        // The same kind with a description and a cap takes 142 beyond the description's height;
        // without them 64 are left.
        QCOMPARE(panelHeight(page), desHeight(page) + 64);
        QVERIFY(!pageChild(page, "limitLabel")->isVisibleTo(page));
        QVERIFY(!pageChild(page, "limitToastLabel")->isVisibleTo(page));
        QCOMPARE(pageChild(page, "desTextLabel")->y(), 10); // lifted by 10 points
        // The second page needs a window of its own, and Qt Test calls init() between tests but
        // not within one, so it is called by hand.
        m_window.reset();
        init();
        page = openPage(match(0, 0, u"说明"_qs, QString()));
        QVERIFY(!pageChild(page, "limitLabel")->isVisibleTo(page));
        QVERIFY(pageChild(page, "desTextView")->isVisibleTo(page));
    }

    void notBegunPageShowsItsWholeDescription_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("desc");
        // An address has no blanks to break a line at, while the Chinese text can break after
        // almost every letter. A height measured with one way of wrapping and drawn with another
        // would be wrong for one of them.
        const QString address = u"报名请见 https://example.org/competitions/2026/spring/registration-and-rules?id=1234567890"_qs;
        const QString words = u"每天走一万步，坚持七天，团队达标率高者获胜。"_qs.repeated(3);
        for (int width : {320, 375}) {
            QTest::addRow("address at %d", width) << width << address;
            QTest::addRow("words at %d", width) << width << words;
        }
    }

    void notBegunPageShowsItsWholeDescription()
    {
        QFETCH(int, width);
        QFETCH(QString, desc);
        auto *page = openPage(match(3, 1, desc), QSize(width, 667));
        auto *view = pageChild<QTextEdit>(page, "desTextView");
        QCOMPARE(view->width(), width - 24);
        // As high as its text needs at its own width, plus 15: nothing to scroll, nothing cut.
        const int needed = int(view->document()->size().height());
        // The text must be wrapped at the width it is drawn at; otherwise the height below would
        // belong to other line breaks.
        QCOMPARE(view->document()->textWidth(), qreal(view->viewport()->width()));
        QCOMPARE(view->height(), needed + 15);
        QCOMPARE(view->verticalScrollBar()->maximum(), 0);
        grabForEyes(m_window.get(), QStringLiteral("nobegin-description-%1").arg(width));
    }

    // The service's description reached the text view and its measure whole: one letter
    // carrying 100,000 combining marks froze the page, and the lines after it made it taller.
    void aDescriptionIsShownAndMeasuredCut()
    {
        // One letter with 100,000 marks on it, followed by forty short lines: too much for a
        // single character and too much for a description.
        const QString stacked = u"e"_qs + QString(100000, QChar(0x0301)) + u"\nline"_qs.repeated(40);
        // What remains is the letter with as many marks as allowed and an ellipsis; the forty
        // lines are gone.
        const QString shown = u"e"_qs + QString(OutsideText::kMaxMarksPerCharacter, QChar(0x0301)) + QChar(0x2026);
        auto *page = openPage(match(3, 1, stacked), QSize(320, 568));
        auto *view = pageChild<QTextEdit>(page, "desTextView");
        QCOMPARE(view->toPlainText(), shown);
        // The height is worked out from the cut text, not the full one. The page adds 15 points to
        // the measure, the popup further down 10.
        QCOMPARE(view->height(), int(Util::getHeightWithText(shown, 12, view->width())) + 15);
        // The popup shows five texts of the model, each in a view of its own, so each of them is
        // given the overlong text.
        MeInfoModel model = rules(stacked, stacked);
        model.setMatchTypeText(stacked);
        model.setMatchRuleText(stacked);
        model.setDayGoalStep(stacked);
        // Code 4 is used because it shows the kind, the rule, the goal and the cap together, the
        // four labels looped over below.
        auto *popup = ruleRemindView::showRemindContentWithModel(model, 12, 85, false, m_host.get(), 4);
        view = pageChild<QTextEdit>(popup, "desTextView");
        QCOMPARE(view->toPlainText(), shown);
        QCOMPARE(view->height(), int(Util::getHeightWithText(shown, 12, view->width())) + 10);
        for (const char *name : {"typeLabe", "ruleLabel", "goalLabel", "limitLabel"})
            QCOMPARE(pageChild<QLabel>(popup, name)->text(), shown);
        ruleRemindView::dismissRemindView();
    }

    void notBegunPageLimitsALongDescription_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::newRow("320 x 568") << QSize(320, 568);
        QTest::newRow("414 x 736") << QSize(414, 736);
    }

    void notBegunPageLimitsALongDescription()
    {
        QFETCH(QSize, screen);
        auto *page = openPage(match(3, 1, kLongText), screen);
        // The banner grows with the width and is cut to whole points: 414 / 320 * 123 is 159.13,
        // so it ends at 20 + 159 = 179; at 320 it ends at 143.
        const int bannerBottom = 20 + int(screen.width() / 320.0 * 123);
        QCOMPARE(pageChild(page, "logoContentView")->geometry().bottom() + 1, bannerBottom);
        // A long description stops at the room the screen leaves: 568 - 130 - 143 - 50 = 245, and
        // on the larger screen 736 - 130 - 179 - 50 = 377.
        QCOMPARE(desHeight(page), screen.height() - 130 - bannerBottom - 50);
        QCOMPARE(pageChild(page, "contentBgView")->width(), screen.width());
        grabForEyes(m_window.get(), QStringLiteral("nobegin-long-%1").arg(screen.width()));
    }

    // Each value (the dates, 8000, 20000) stands on its Chinese caption's baseline (竞赛时间：,
    // 每日目标：, 每日上限：), where it would stand were the two one line of text, on the
    // not-begun page and in the rule popup.
    void valuesStandOnTheirCaptionsBaseline()
    {
        // Set before the page is made, so that its labels are built with the app's fonts.
        AppFaces faces;
        const auto check = [](QWidget *panel) {
            const std::pair<const char *, const char *> rows[] = {
                {"timeTextLabel", "timeLabel"}, {"dayGoalTextLabel", "goalLabel"}, {"limitToastLabel", "limitLabel"}};
            for (const auto &[captionName, valueName] : rows) {
                auto *caption = pageChild<QLabel>(panel, captionName);
                auto *value = pageChild<QLabel>(panel, valueName);
                // This asks for real visibility, unlike the other tests, because the labels are
                // grabbed as pictures; hence the wait for the window and the show() of the host.
                QVERIFY2(caption->isVisible() && value->isVisible(), valueName);
                QCOMPARE(value->y(), caption->y());
                // The caption and the value as one line, in the same font, top and height.
                ShownLabel line(caption->text() + value->text());
                line.setFont(value->font());
                line.setAlignment(caption->alignment());
                line.resize(caption->width() + value->width(), caption->height());
                // The search starts just right of where the caption's text ends, with 2 points to
                // spare, so ink of the caption's own letters is not mistaken for the value's.
                const int valueStart = QFontMetrics(value->font()).horizontalAdvance(caption->text()) + 2;
                const int asOneLine = inkBottom(line.grab().toImage(), valueStart);
                // A search that found nothing gives -1, and two blank pictures would then compare
                // equal.
                QVERIFY(asOneLine > 0);
                // The rows can be compared directly, since the value has its caption's top and the
                // reference line has the caption's height.
                QCOMPARE(inkBottom(value->grab().toImage()), asOneLine);
            }
        };
        // A national competition has no rule row but shows the dates, the goal and the cap, the
        // three pairs checked.
        auto *page = openPage(match(1, 0));
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get(), int(TestWait::kTimeout.count())));
        check(page);
        // check() returns only from itself when it fails, so the test has to ask before it goes on
        // to the popup.
        if (QTest::currentTestFailed())
            return;
        m_host->show();
        auto *popup = ruleRemindView::showRemindContentWithModel(rules(), 12, 85, false, m_host.get(), 4);
        check(popup);
        ruleRemindView::dismissRemindView();
    }

    void popupByCode_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("desc");
        QTest::addColumn<int>("panelExtra");
        QTest::addColumn<int>("cardExtra");
        QTest::addColumn<int>("goalTop");
        // In these rows the panel is 5 points higher than the white card on it: 147 against 142,
        // 69 against 64, 117 against 112.
        QTest::newRow("code 4 with description") << 4 << u"每天走一万步"_qs << 147 << 142 << 80;
        QTest::newRow("code 0 without description") << 0 << QString() << 69 << 64 << 48;
        // Here -1 stands for a goal row that is hidden, and the test then checks where the
        // description block begins instead.
        QTest::newRow("code 3") << 3 << u"说明"_qs << 117 << 112 << -1;
        QTest::newRow("code 9") << 9 << u"说明"_qs << 117 << 112 << 66;
    }

    void popupByCode()
    {
        QFETCH(int, code);
        QFETCH(QString, desc);
        QFETCH(int, panelExtra);
        QFETCH(int, cardExtra);
        QFETCH(int, goalTop);
        auto *popup = ruleRemindView::showRemindContentWithModel(rules(desc), 12, 85, false, m_host.get(), code);
        const int des = pageChild(popup, "desTextView")->height();
        // The left edge 12 and the top 85 are those passed in; the width is the host's less the
        // margin on both sides, 320 - 2 * 12 = 296.
        QCOMPARE(popup->contentBgView()->geometry(), QRect(12, 85, 296, des + panelExtra));
        QCOMPARE(popup->whiteBgView()->height(), des + cardExtra);
        // The popup itself covers the whole host, so a tap beside the panel lands on it and not on
        // the screen underneath.
        QCOMPARE(popup->geometry(), m_host->rect());
        if (goalTop < 0) {
            QVERIFY(!pageChild(popup, "goalLabel")->isVisibleTo(popup));
            QCOMPARE(pageChild(popup, "desContentView")->y(), 48 + 18 + 2);
        } else {
            QCOMPARE(pageChild(popup, "goalLabel")->y(), goalTop);
        }
        QCOMPARE(pageChild<QLabel>(popup, "timeLabel")->text(), u"2025.12.14-2025.12.21"_qs);
        ruleRemindView::dismissRemindView();
    }

    void popupLimitsALongDescriptionAndHidesANoCap()
    {
        auto *popup = ruleRemindView::showRemindContentWithModel(rules(kLongText, QString()), 12, 85, false,
                                                                 m_host.get(), 2);
        // The 3000 letters would need far more; on this host the view stops growing at 338.
        QCOMPARE(pageChild(popup, "desTextView")->height(), 338);
        QVERIFY(!pageChild(popup, "limitLabel")->isVisibleTo(popup));
        QCOMPARE(pageChild(popup, "desTextLabel")->y(), 10);
        ruleRemindView::dismissRemindView();
    }

    void oneTapRemovesStackedPopups()
    {
        auto *sibling = new QLabel(m_host.get());
        // Showing a popup does not replace the one before: the two lie on top of each other until
        // one dismissal takes both.
        ruleRemindView::showRemindContentWithModel(rules(), 12, 85, false, m_host.get(), 1);
        auto *second = ruleRemindView::showRemindContentWithModel(rules(), 12, 132, false, m_host.get(), 1);
        // With a plain widget raised above the popups, the dismissal cannot succeed by looking at
        // the host's topmost child alone.
        sibling->raise();
        QVERIFY(AppLifecycle::instance().isStatusBarHidden());
        QCOMPARE(m_host->findChildren<ruleRemindView *>().size(), 2);
        // The point (5, 5) lies outside the panel, which begins at 12 from the left, so the tap
        // meets the background.
        QTest::mouseClick(second->bgView(), Qt::LeftButton, {}, QPoint(5, 5));
        QTRY_COMPARE(m_host->findChildren<ruleRemindView *>().size(), 0);
        // The status bar comes back once the popups are gone, even though it was hidden while two
        // were shown.
        QVERIFY(!AppLifecycle::instance().isStatusBarHidden());
        // The host remembered is weak: once it is gone, a dismissal finds nothing.
        ruleRemindView::showRemindContentWithModel(rules(), 12, 85, false, m_host.get(), 1);
        m_host.reset();
        ruleRemindView::dismissRemindView();
        QVERIFY(!AppLifecycle::instance().isStatusBarHidden());
    }

    void rankingScreensOfferRulesAndMap_data()
    {
        QTest::addColumn<bool>("fromNational");
        QTest::addColumn<int>("hasMap");
        QTest::addColumn<int>("top");
        QTest::addColumn<QString>("kind");
        QTest::newRow("with a map") << false << 1 << 85 << u"个人里程赛"_qs;
        // Type 2 and way 0 would be a person attainment by themselves; coming from the hub
        // overrides that, and the popup names the national competition.
        QTest::newRow("from the hub, no map") << true << 0 << 85 << u"全国竞赛"_qs;
    }

    void rankingScreensOfferRulesAndMap()
    {
        QFETCH(bool, fromNational);
        QFETCH(int, hasMap);
        QFETCH(int, top);
        QFETCH(QString, kind);
        m_window->setScreenSize(QSize(320, 568));
        // From the hub the way is 0, which has a goal row; the other screen gets way 1, a mileage
        // without one.
        MatchInfo m = match(2, fromNational ? 0 : 1);
        m.setNewMap(hasMap);
        RankingScreen *screen = nullptr;
        if (fromNational) {
            auto *national = new PersonGoalViewController;
            national->setFromCountryMatch(true);
            national->setIndustryP(true);
            screen = national;
        } else {
            screen = new PersonMileageViewController;
        }
        screen->setMatch(std::make_shared<const MatchInfo>(m));
        m_window->setRootViewController(new NavigationController(screen));
        m_window->makeKeyAndVisible();
        QCOMPARE(pageChild(screen, "mapBtn")->isVisible(), hasMap != 0);
        // The button's handler is called directly, so this checks what the popup holds and not how
        // the tap reaches it.
        screen->finishLookRuleBtnClicked();
        auto *popup = screen->findChild<ruleRemindView *>();
        QVERIFY(popup && popup->isVisible());
        QCOMPARE(popup->contentBgView()->pos(), QPoint(12, top));
        // Mileage has no goal row; from the hub the popup has no rule row instead.
        QCOMPARE(pageChild(popup, "goalLabel")->isVisibleTo(popup), fromNational);
        QCOMPARE(pageChild(popup, "ruleLabel")->isVisibleTo(popup), !fromNational);
        QCOMPARE(pageChild<QLabel>(popup, "typeLabe")->text(), kind);
        grabForEyes(m_window.get(), QStringLiteral("rules-popup-320"));
        ruleRemindView::dismissRemindView();
    }

    void mapViewAsksItsCalloutFirst()
    {
        ZRTMapView map;
        map.resize(320, 400);
        auto *pin = new QLabel(&map);
        pin->setGeometry(100, 100, 20, 20);
        // The callout is laid right over the pin, so the same point can be asked with the callout
        // hidden and shown.
        map.calloutView()->setGeometry(90, 90, 120, 60);
        auto *button = new QPushButton(map.calloutView());
        button->setGeometry(10, 10, 40, 30);
        map.show();
        QCOMPARE(map.hitTest(QPoint(105, 105)), pin); // no callout shown
        map.calloutView()->show();
        // In the callout's own coordinates the point is (15, 15), inside the button that starts at
        // (10, 10).
        QCOMPARE(map.hitTest(QPoint(105, 105)), button);
        // This is (110, 50) within the callout, beside the button, so the callout itself answers
        // and the map does not get the touch.
        QCOMPARE(map.hitTest(QPoint(200, 140)), map.calloutView());
        QCOMPARE(map.hitTest(QPoint(300, 300)), &map);
        // A pin is no control, so the map's gesture may have a touch that begins on it.
        QVERIFY(map.gestureRecognizerShouldReceiveTouch(pin));
        // Every control keeps its touch from the map.
        const std::vector<QWidget *> controls{button, new QSlider(&map), new QSpinBox(&map), new QComboBox(&map),
                                              new QLineEdit(&map), new SwitchButton(&map)};
        for (const QWidget *control : controls)
            QVERIFY2(!map.gestureRecognizerShouldReceiveTouch(control), control->metaObject()->className());
    }

    void pickersOpenAndFade()
    {
        // Made before the picker, so its animations run on this clock and move only when the test
        // advances it.
        ScopedManualClock clock;
        QWidget host;
        host.resize(320, 568);
        auto *anchor = new QWidget(&host);
        RankPopoverViewController picker;
        picker.showPopoverFromView(anchor);
        // The picker is laid over the host that holds the anchor, not placed inside the anchor.
        QCOMPARE(picker.parentWidget(), &host);
        QCOMPARE(picker.alpha(), 1.0);
        // It grows to its frame over 0.25 s rather than jumping there.
        auto *opening = picker.findChild<QPropertyAnimation *>(u"opening"_qs);
        QVERIFY(opening);
        QCOMPARE(opening->state(), QAbstractAnimation::Running);
        QCOMPARE(opening->duration(), 250);
        QCOMPARE(opening->targetObject(), picker.imageView());
        QCOMPARE(opening->endValue().toRect(), QRect(13, 76, 294, 186));
        clock->advance(std::chrono::milliseconds(250));
        QCOMPARE(picker.imageView()->geometry(), QRect(13, 76, 294, 186));

        // The picture's top 36 points (the arrow) keep their shape; the rest stretches.
        QImage picture(picker.imageView()->size(), QImage::Format_ARGB32_Premultiplied);
        // The picture starts out transparent, so a pixel the picker does not paint reads as alpha
        // 0.
        picture.fill(Qt::transparent);
        // DrawChildren alone leaves out the widget's background, which would otherwise fill the
        // clear area beside the arrow.
        picker.imageView()->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
        QCOMPARE(picture.pixelColor(250, 30).alpha(), 0); // above the card's top edge at 36
        // Same row as the pixel before and 20 points to the right: above the card's edge just the
        // arrow has colour.
        QCOMPARE(picture.pixelColor(270, 30), QColor(Qt::white)); // inside the arrow
        QCOMPARE(picture.pixelColor(150, 120), QColor(Qt::white));

        picker.popupDismiss();
        // alpha() tells where the fade is heading: it reads 0 at once, while the picture still
        // needs 350 ms to vanish.
        QCOMPARE(picker.alpha(), 0.0);
        // Touches go through from the moment of dismissal, so a picker that is fading does not
        // block the screen beneath.
        QVERIFY(picker.testAttribute(Qt::WA_TransparentForMouseEvents));
        auto *fading = picker.findChild<QPropertyAnimation *>(u"fading"_qs);
        QCOMPARE(fading->state(), QAbstractAnimation::Running);
        QCOMPARE(fading->duration(), 350);
        QCOMPARE(fading->propertyName(), QByteArray("opacity"));
        QCOMPARE(fading->endValue().toReal(), 0.0);
        // At 340 of 350 ms the picker still belongs to the host; the last 10 ms end the fade and
        // take it out. It is detached and not deleted, as it lives on the test's stack.
        clock->advance(std::chrono::milliseconds(340));
        QCOMPARE(picker.parentWidget(), &host);
        clock->advance(std::chrono::milliseconds(10));
        QVERIFY(!picker.parentWidget());
    }

    void mapPageOpensTheMembersAddress()
    {
        // The service's host is set before a map page opens, since the page's address is built on
        // it.
        setTestConfig(QStringLiteral("http://127.0.0.1:9"));
        RecordingEngine engine;
        WebView::setEngine(&engine);
        auto member = std::make_shared<UserInfo>();
        member->setUserId(57);
        AppDelegate::instance().setUserInfo(member);
        auto *root = new CompetitionsNoBeginViewController;
        m_window->setRootViewController(root);
        m_window->makeKeyAndVisible();
        // Earlier calls are dropped, so the one looked for at the end must come from the pages
        // opened here.
        AnalyticsKit::instance().clear();
        // The last, a competition's name of one letter carrying 800,000 marks, is shown cut.
        qsizetype loads = 0;
        for (const QString &title : {u"春季赛"_qs, u"秋季赛"_qs, StackedMarks::stacked(u"春"_qs)}) {
            // The weak pointer lets the test see that going back destroys the page and does not
            // just hide it.
            QPointer<MapViewController> map = new MapViewController;
            map->setTitle(title);
            QVERIFY(root->presentViewController(map, false));
            QCOMPARE(map->titleLabel()->text(), OutsideText::shortened(title));
            // The load is asked for some time after the page is presented, hence the wait.
            QTRY_COMPARE(engine.loaded.size(), loads + 1);
            ++loads;
            FINGER_TAP(pageChild<QPushButton>(map, "backBtn"));
            QTRY_VERIFY(!map);
        }
        QCOMPARE(engine.loaded.size(), 3);
        // The first two pages differ in nothing but their title, so equal addresses show that the
        // title is not sent.
        QCOMPARE(engine.loaded.at(0), engine.loaded.at(1));
        const QUrl address = engine.loaded.first();
        QCOMPARE(address.host(), u"127.0.0.1"_qs);
        QCOMPARE(address.path(), u"/match.php"_qs);
        QCOMPARE(QUrlQuery(address).queryItemValue(u"user_id"_qs), u"57"_qs);
        // The member's id is the sole item in the query, so nothing else goes out with the
        // address.
        QCOMPARE(QUrlQuery(address).queryItems().size(), 1);
        QVERIFY(std::any_of(AnalyticsKit::instance().calls().cbegin(), AnalyticsKit::instance().calls().cend(),
                            [](const AnalyticsKit::Call &c) { return c.name == u"ID_GO_COME_MAP_PAGE"_qs; }));
        // The engine lives on this function's stack, so it is taken back before it goes out of
        // scope.
        WebView::setEngine(nullptr);
    }

    // The page's first load holds the UI thread while the engine loads: the loading view is
    // on screen before the page is asked for, and goes once the page has loaded.
    void mapPageShowsLoadingUntilLoaded()
    {
        setTestConfig(QStringLiteral("http://127.0.0.1:9"));
        RecordingEngine engine;
        WebView::setEngine(&engine);
        auto *root = new CompetitionsNoBeginViewController;
        m_window->setRootViewController(root);
        m_window->makeKeyAndVisible();
        QPointer<MapViewController> map = new MapViewController;
        QVERIFY(root->presentViewController(map, false));
        // The loading view is up as soon as the page is presented, before the engine has been
        // asked for anything.
        QCOMPARE(LoadingView::onWindow().size(), 1);
        QTRY_COMPARE(engine.loaded.size(), 1);
        // Counted from inside load(): one loading view was there when the request came, so it did
        // not appear afterwards.
        QCOMPARE(engine.loadingViewsAtLoad, QList<qsizetype>{1});
        QVERIFY(engine.last);
        // The return of load() does not end the wait; the view stays until the page says it has
        // finished.
        QCOMPARE(LoadingView::onWindow().size(), 1);
        Q_EMIT engine.last->loadFinished(true);
        QVERIFY(LoadingView::onWindow().isEmpty());
        // The window's root stays, so dismissing the presented page is what must destroy it.
        map->dismissViewController(false);
        QTRY_VERIFY(!map);
        WebView::setEngine(nullptr);
    }

private:
    // Declared first, so it is made before the window and the host and outlives them.
    TestEnv m_env;
    std::unique_ptr<Window> m_window;
    std::unique_ptr<QWidget> m_host;
};

KORVANE_TEST_MAIN(TestCompetitionPages)
#include "tst_competitionpages.moc"
