// How the sport history's tabs, pagers, pages and summary panels are built and laid out.
#include "sporthistoryviewcontroller.h"

#include "historybarchart.h"
#include "sporthistorypages.h"
#include "sporthistoryhandle.h"

#include "platform/ui/images.h"
#include "platform/ui/pagerview.h"
#include "platform/ui/shownlabel.h"
#include "platform/ui/window.h"

#include <QLabel>
#include <QPushButton>

#include <array>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

// Where the screen's parts sit, in points. The tabs sit under the navigation bar; each
// tab's content view holds its date bar, pager, source notice and summary panel.
constexpr int kNavBarHeight = 44;
constexpr int kTabsTop = FQBaseViewController::kStatusStripHeight + kNavBarHeight;
constexpr int kTabsHeight = 40;
// Tabs end and content begins here. What lies inside a content view is placed from that view's own
// top, so the heights above must not be added to it again.
constexpr int kContentTop = kTabsTop + kTabsHeight;
constexpr int kDateBarHeight = 36;
// Has to hold a whole page: the bars end at 140 and the axis labels run from 142 to 156.
constexpr int kPagerHeight = 160;
constexpr int kPageInset = 12;
constexpr int kRemindHeight = 28;
// Fits the shortest layout: the date bar takes 36 points, the pager 160 and the source notice 28,
// which ends at 224 and leaves 6 points before the panel.
constexpr int kSummaryTop = 230;
constexpr int kSummaryHeight = 140;
constexpr int kTallSummaryHeight = 200;
// The bar area of a page: 90 points upward from y = 140 (the goal line is placed on it).
constexpr int kChartTop = SportHistoryHandle::kBarBase - SportHistoryHandle::kBarHeight;
constexpr int kAxisTop = SportHistoryHandle::kBarBase + 2;

// Indexed by page number, with the two end pages at "Left" and "Right". The build loop runs to
// kDayPages and the index is not checked, so this list must have a name for every page. The
// months' list works the same way with kMonthPages.
const std::array<QString, 9> kDayOrdinals{u"Left"_s,  u"First"_s, u"Second"_s,  u"Third"_s, u"Fourth"_s,
                                          u"Fifth"_s, u"Sixth"_s, u"Seventh"_s, u"Right"_s};
const std::array<QString, 8> kMonthOrdinals{u"Left"_s,  u"First"_s, u"Second"_s, u"Third"_s,
                                            u"Fourth"_s, u"Fifth"_s, u"Sixth"_s,  u"Right"_s};
// The hours under a day chart and the days under a month chart.
constexpr std::array<int, 5> kAxisHours{0, 6, 12, 18, 23};
// Days count from 1 while the hours above count from 0, so fitMonthLabel() subtracts 1 to reach
// the bar and fitDayLabel() does not. The numbers also become the labels' texts and part of their
// object names.
constexpr std::array<int, 7> kAxisDays{1, 5, 10, 15, 20, 25, 30};

// A style sheet without a selector also reaches the child widgets, so a label on a page would get
// this background too. That is why the page texts set a transparent one of their own.
const QString kPageStyle = u"background:#14a7bb; border-radius:5px;"_s;
const QString kValueStyle = u"color:#333333; font-size:24px;"_s;
// Ends with a semicolon so that callers can append to it. The later of two equal properties wins:
// adding "font-size:15px;" replaces the 11 pixels and keeps the rest.
const QString kPageTextStyle = u"color:white; background:transparent; font-size:11px;"_s;

ShownLabel *label(QWidget *parent, const QString &name, const QString &style = kPageTextStyle,
              Qt::Alignment alignment = Qt::AlignCenter)
{
    auto *label = new ShownLabel(parent);
    label->setObjectName(name);
    // Without this QLabel guesses the format, and a text that looks like markup would be rendered
    // as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(alignment);
    label->setStyleSheet(style);
    return label;
}

QWidget *line(QWidget *parent, const QString &name, const QString &colour)
{
    auto *view = new QWidget(parent);
    view->setObjectName(name);
    view->setAttribute(Qt::WA_StyledBackground);
    view->setStyleSheet(u"background:%1;"_s.arg(colour));
    return view;
}

QPushButton *dateButton(QWidget *parent, const QString &name, int tag)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(name);
    button->setProperty("tag", tag);
    button->setCheckable(true);
    // The buttons do not exclude each other, and a click on a checkable button toggles it, even
    // off when it was on. Showing exactly one day or month as chosen is therefore up to the code
    // that handles the click.
    button->setAutoExclusive(false);
    button->setFocusPolicy(Qt::NoFocus);
    button->setStyleSheet(u"QPushButton{border:none; color:#20c1d7; font-size:14px; background:transparent;}"
                          "QPushButton:checked{color:white; background:#20c1d7; border-radius:12px;}"_s);
    return button;
}

// Makes the second name form of a page: "First" becomes "first", as in "firstDay6Label" beside
// "dayFirstBtn".
QString lowerFirst(const QString &text)
{
    return text.left(1).toLower() + text.mid(1);
}

} // namespace

// Falls back to the logical screen size while there is no key window, so the screen can be built
// and laid out before one exists.
QSize historyScreenSize()
{
    const Window *key = Window::keyWindow();
    return key ? key->screenSize() : Window::logicalScreenSize();
}

namespace {

// Builds the chart and axis labels of a page named like "dayFirst" / "first".
void buildChartPage(QWidget *content, const QString &prefix, const QString &axisPrefix, const QString &unit,
                    const int *marks, int markCount, HistoryBarChart *&chart, QList<QLabel *> &axis)
{
    chart = new HistoryBarChart(content);
    chart->setObjectName(prefix + u"ChatView"_s);
    for (int i = 0; i < markCount; ++i) {
        // The two-argument arg() fills %1 and %2 together, and the number then takes %3: "first",
        // "Day" and 6 give "firstDay6Label". The labels are appended in the order of the marks,
        // and fitDayLabel() and fitMonthLabel() pair them by that index.
        QLabel *mark = label(content, u"%1%2%3Label"_s.arg(axisPrefix, unit).arg(marks[i]));
        mark->setText(QString::number(marks[i]));
        axis << mark;
    }
}

// Declared ahead because buildDayTab() and buildMonthTab() call it before its definition. Both
// unnamed namespace blocks of a source file are the same namespace, so the two match.
std::unique_ptr<HistorySummaryPanel> summaryPanelFor(QWidget *parent, const QString &prefix,
                                                                          const std::array<QString, 4> &valueNames);

} // namespace

// Creates the tab buttons and the underline that layoutViews() uses without a null test, so it has
// to run first. The back button and the title get their geometry here, from the screen's width at
// this moment; layoutViews() does not place them again.
void SportHistoryViewController::buildTabs()
{
    auto *back = new QPushButton(u"返回"_s, this);
    back->setObjectName(u"backBtn"_s);
    back->setFlat(true);
    back->setStyleSheet(u"QPushButton{border:none; color:#20c1d7; font-size:16px;}"_s);
    back->setGeometry(4, kStatusStripHeight, 60, kNavBarHeight);
    connect(back, &QPushButton::clicked, this, &SportHistoryViewController::backBtnClicked);
    QLabel *title = label(this, u"titleLabel"_s, u"color:#333333; font-size:17px;"_s);
    title->setText(u"运动历史"_s);
    // Keeps 64 points free on both sides, so the title is centred on the screen and clear of the
    // back button: 192 points wide on a 320 point screen.
    title->setGeometry(64, kStatusStripHeight, historyScreenSize().width() - 128, kNavBarHeight);

    const auto tab = [this](const QString &name, const QString &text) {
        auto *button = new QPushButton(text, this);
        button->setObjectName(name);
        button->setCheckable(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setStyleSheet(u"QPushButton{border:none; color:#999999; font-size:16px; background:white;}"
                              "QPushButton:checked{color:#20c1d7;}"_s);
        return button;
    };
    m_dayBtn = tab(u"dayBtn"_s, u"日"_s);
    m_monthBtn = tab(u"monthBtn"_s, u"月"_s);
    connect(m_dayBtn, &QPushButton::clicked, this, &SportHistoryViewController::dayBtnClicked);
    connect(m_monthBtn, &QPushButton::clicked, this, &SportHistoryViewController::monthClicked);
    m_lineView = line(this, u"lineView"_s, u"#20c1d7"_s);
}

// Builds the widgets without placing them; layoutViews() gives them their geometry, and
// fitDayLabel() then sets the axis labels under the bars.
void SportHistoryViewController::buildDayTab()
{
    m_dayContentView = new QWidget(this);
    m_dayContentView->setObjectName(u"dayContentView"_s);
    m_dayDateContentView = new QWidget(m_dayContentView);
    m_dayDateContentView->setObjectName(u"dayDateContentView"_s);
    m_dayPager = new PagerView(m_dayContentView);
    m_dayPager->setObjectName(u"dayScrollView"_s);
    // Both pagers report to the same method, so each passes itself along to tell which one came to
    // rest.
    connect(m_dayPager, &PagerView::settled, this, [this] { scrollViewDidEndDecelerating(m_dayPager); });
    m_sourceTypeRemindView = label(m_dayContentView, u"sourceTypeRemindView"_s,
                                   u"color:#999999; font-size:13px;"_s);
    m_sourceTypeRemindView->setText(u"该数据来源暂不支持查看每小时步数"_s);
    m_sourceTypeRemindView->hide();

    m_dayPages.resize(kDayPages);
    for (int p = 0; p < kDayPages; ++p) {
        HistoryDayPage &page = m_dayPages[std::size_t(p)];
        const QString prefix = u"day"_s + kDayOrdinals[std::size_t(p)];
        const QString lower = lowerFirst(kDayOrdinals[std::size_t(p)]);
        page.content = new QWidget(m_dayPager->contentView());
        page.content->setObjectName(prefix + u"ChatContentView"_s);
        page.content->setAttribute(Qt::WA_StyledBackground);
        page.content->setStyleSheet(kPageStyle);
        buildChartPage(page.content, prefix, lower, u"Day"_s, kAxisHours.data(), int(kAxisHours.size()), page.chart,
                       page.axis);
        // The end pages stop at the chart and its axis. They get no button, and layoutViews()
        // takes a null button as the sign to skip the texts and lines, so a button added here
        // would make it touch widgets that were not built.
        if (p == 0 || p == kDayPages - 1)
            continue;
        // A child of the date bar and not of the page, so it stays in place while the pages scroll
        // beneath it.
        page.button = dateButton(m_dayDateContentView, prefix + u"Btn"_s, p);
        connect(page.button, &QPushButton::clicked, this, [this, p] { weekBtnClicked(p); });
        page.currentDate = label(page.content, prefix + u"CurrentDate"_s, kPageTextStyle + u"font-size:13px;"_s);
        page.steps = label(page.content, prefix + u"StepsLabel"_s, kPageTextStyle + u"font-size:15px;"_s,
                           Qt::AlignLeft | Qt::AlignVCenter);
        page.topStep = label(page.content, prefix + u"TopStepLabel"_s, kPageTextStyle, Qt::AlignRight | Qt::AlignBottom);
        page.midStep = label(page.content, prefix + u"MidStepLabel"_s, kPageTextStyle, Qt::AlignRight | Qt::AlignBottom);
        page.topLine = line(page.content, u"day_%1TopLineImageView"_s.arg(lower), u"rgba(255,255,255,90)"_s);
        page.midLine = line(page.content, u"day_%1MidLineImageView"_s.arg(lower), u"rgba(255,255,255,90)"_s);
        page.countType = label(page.content, prefix + u"CountTypeImageView"_s, u"background:transparent;"_s);
        page.countType->setScaledContents(true);
        page.countType->setPixmap(Images::named(u"default_icon.png"_s, {20, 20}));
        page.topStep->setText(u"0"_s);
        page.midStep->setText(u"0"_s);
        page.steps->setText(u"0步"_s);
    }
    // The names must follow the panel's cell order: steps, calories, time, distance.
    m_daySummary = summaryPanelFor(m_dayContentView, u"day"_s,
                                   {u"weekStepsLabel"_s, u"weekCalorieLabel"_s, u"weekTimeLabel"_s,
                                    u"weekKilometreLabel"_s});
}

void SportHistoryViewController::buildMonthTab()
{
    m_monthContentView = new QWidget(this);
    m_monthContentView->setObjectName(u"monthContentView"_s);
    m_monthContentView->setAttribute(Qt::WA_StyledBackground);
    // The selector by name keeps the white on this view alone; a bare rule would pass to the
    // widgets inside it.
    m_monthContentView->setStyleSheet(u"#monthContentView{background:white;}"_s);
    // Both tabs' contents fill the same rectangle, so the month's starts hidden and the day tab is
    // the one seen first.
    m_monthContentView->hide();
    m_monthDateContentView = new QWidget(m_monthContentView);
    m_monthDateContentView->setObjectName(u"monthDateContentView"_s);
    m_monthPager = new PagerView(m_monthContentView);
    m_monthPager->setObjectName(u"monthScrollView"_s);
    connect(m_monthPager, &PagerView::settled, this, [this] { scrollViewDidEndDecelerating(m_monthPager); });

    m_monthPages.resize(kMonthPages);
    for (int p = 0; p < kMonthPages; ++p) {
        HistoryMonthPage &page = m_monthPages[std::size_t(p)];
        const QString prefix = u"month"_s + kMonthOrdinals[std::size_t(p)];
        page.content = new QWidget(m_monthPager->contentView());
        page.content->setObjectName(prefix + u"ChatContentView"_s);
        page.content->setAttribute(Qt::WA_StyledBackground);
        page.content->setStyleSheet(kPageStyle);
        buildChartPage(page.content, prefix, lowerFirst(kMonthOrdinals[std::size_t(p)]), u"Month"_s,
                       kAxisDays.data(), int(kAxisDays.size()), page.chart, page.axis);
        if (p == 0 || p == kMonthPages - 1)
            continue;
        // Month tags start above 100, so page 1 has tag 101 and cannot be mistaken for a day's
        // button. The click passes the tag, not the page number, and its receiver has to take 100
        // off to get the page.
        page.button = dateButton(m_monthDateContentView, prefix + u"Btn"_s, 100 + p);
        connect(page.button, &QPushButton::clicked, this, [this, p] { monthBtnClicked(100 + p); });
        page.currentLabel = label(page.content, prefix + u"CurrentLabel"_s, kPageTextStyle + u"font-size:13px;"_s);
        page.averageSteps = label(page.content, prefix + u"AVstepsLabel"_s, kPageTextStyle + u"font-size:15px;"_s,
                                  Qt::AlignLeft | Qt::AlignVCenter);
        page.topStep = label(page.content, prefix + u"TopStepLabel"_s, kPageTextStyle, Qt::AlignRight | Qt::AlignBottom);
        // The appended colour replaces the white of the page texts, giving the goal's number the
        // yellow of its line.
        page.midStep = label(page.content, prefix + u"MidStepLabel"_s, kPageTextStyle + u"color:#ffd200;"_s,
                             Qt::AlignRight | Qt::AlignBottom);
        page.yellowLine = line(page.content, prefix + u"YellowLine"_s, u"#ffd200"_s);
        page.topStep->setText(u"0"_s);
        page.averageSteps->setText(u"0步"_s);
        // The goal line and its number appear only once a refresh has found a goal that fits on
        // the axis; until then they have no height to stand at.
        page.midStep->hide();
        page.yellowLine->hide();
    }
    m_monthSummary = summaryPanelFor(m_monthContentView, u"month"_s,
                                     {u"monthStepsLabel"_s, u"monthCalorieLabel"_s, u"monthTimeLabel"_s,
                                      u"monthKilometreLabel"_s});
}

namespace {

// The arrays run in parallel, so one index stands for the same figure in the cells, icons,
// captions, starting values and the caller's names. The widgets belong to their Qt parents, which
// delete them; the panel returned is a way to reach them.
std::unique_ptr<HistorySummaryPanel> summaryPanelFor(QWidget *parent, const QString &prefix,
                                                                          const std::array<QString, 4> &valueNames)
{
    static const std::array<QString, 4> kCells{u"Steps"_s, u"Energy"_s, u"Time"_s, u"Distance"_s};
    static const std::array<QString, 4> kIcons{u"Day"_s, u"Energy"_s, u"Time"_s, u"Distance"_s};
    static const std::array<QString, 4> kCaptions{u"步数"_s, u"热量"_s, u"时间"_s, u"距离"_s};
    static const std::array<QString, 4> kZeros{u"0"_s, u"0千卡"_s, u"0分"_s, u"0.0公里"_s};
    auto panel = std::make_unique<HistorySummaryPanel>();
    panel->panel = new QWidget(parent);
    panel->panel->setObjectName(prefix + u"DataContentView"_s);
    for (std::size_t i = 0; i < 4; ++i) {
        QWidget *cell = new QWidget(panel->panel);
        cell->setObjectName(u"%1Data%2ContentView"_s.arg(prefix, kCells[i]));
        panel->cells[i] = cell;
        panel->icons[i] = label(cell, u"%1Data%2ImageView"_s.arg(prefix, kIcons[i]), u"background:transparent;"_s);
        panel->icons[i]->setScaledContents(true);
        // The file name comes from the cell names, not from the icon names used for the object:
        // the first icon is called "dayDataDayImageView" but loads "history_steps_icon.png".
        panel->icons[i]->setPixmap(Images::named(u"history_%1_icon.png"_s.arg(kCells[i].toLower()), {23, 23}));
        panel->captions[i] = label(cell, u"%1Data%2TextLabel"_s.arg(prefix, kCells[i]),
                                   u"color:#999999; font-size:16px;"_s, Qt::AlignLeft | Qt::AlignVCenter);
        panel->captions[i]->setText(kCaptions[i]);
        panel->values[i] = label(cell, valueNames[i], kValueStyle);
        panel->values[i]->setText(kZeros[i]);
    }
    return panel;
}

// The summary panel's cells, icons, captions and values for a panel @p height high on a @p w wide screen.
// The tall panel puts its icons a quarter down each cell; the short one of the smaller screens
// puts them higher, with smaller values, so that caption and value do not meet.
void layoutSummary(HistorySummaryPanel &panel, int top, int height, int w)
{
    // The height alone decides the style, so layoutViews() has to pass kTallSummaryHeight or more
    // for the roomy form.
    const bool tall = height >= kTallSummaryHeight;
    panel.panel->setGeometry(0, top, w, height);
    const int cellHeight = height / 2;
    const int half = w / 2;
    for (std::size_t i = 0; i < 4; ++i) {
        // Indexes 0 to 3 fill a grid of two by two: steps and calories above, time and distance
        // below.
        const bool right = i == 1 || i == 3;
        const bool lower = i >= 2;
        panel.cells[i]->setGeometry(right ? half : 0, lower ? cellHeight : 0, half, cellHeight);
        // The steps and distance icons sit 10 points further left than the calories and time icons.
        const bool wide = i == 0 || i == 3;
        const int iconLeft = wide ? int((half - 80) * 0.5 - 10) : int((half - 100) * 0.5);
        // In a short cell of 70 points the icon runs from 7 to 30 and the value from 34 to 64.
        // With the tall factor it would run from 18 to 41 and meet the value. In a tall cell of
        // 100 points the icon runs from 26 to 49 and the value from 55 to 85.
        const int iconTop = int(cellHeight * (tall ? 0.26 : 0.1));
        panel.icons[i]->setGeometry(iconLeft, iconTop, 23, 23);
        // Starts 8 points after the icon and takes the rest of the cell: with the icon at 30 in a
        // cell of 160 points, it runs from 61 to the edge.
        panel.captions[i]->setGeometry(iconLeft + 23 + 8, iconTop, half - iconLeft - 31, 23);
        const int valueHeight = 30;
        panel.values[i]->setGeometry(0, int(cellHeight * 0.7) - valueHeight / 2, half, valueHeight);
        // Set on each layout in both forms, so a panel that changes between short and tall does
        // not keep the other size.
        panel.values[i]->setStyleSheet(tall ? kValueStyle : kValueStyle + u"font-size:20px;"_s);
    }
}

} // namespace

// Needs all tabs and pages built. It can run again after a change of the screen's size, but the
// axis labels are not moved here: fitDayLabel() and fitMonthLabel() read the chart geometry set
// below and have to follow it.
void SportHistoryViewController::layoutViews()
{
    const QSize screen = historyScreenSize();
    const int w = screen.width();
    const int h = screen.height();
    resize(screen);
    m_dayBtn->setGeometry(0, kTabsTop, w / 2, kTabsHeight);
    // Takes the odd point of an uneven width: 375 splits into 187 and 188.
    m_monthBtn->setGeometry(w / 2, kTabsTop, w - w / 2, kTabsHeight);
    m_lineView->setGeometry(m_monthTab ? w / 2 : 0, kContentTop - 2, w / 2, 2);
    // The underline covers the last two points of the tab buttons, whose background is white, so
    // it has to lie above them.
    m_lineView->raise();

    // Taller screens spread the date bar and pager; the summary moves down with them.
    const bool tall = h > 568;
    // Integer shares of the extra height: at 667 points the date bar moves down by 99 / 5 = 19,
    // and the pager starts at 19 + 36 + 9 = 64.
    const int dateTop = tall ? (h - 568) / 5 : 0;
    const int pagerTop = dateTop + kDateBarHeight + (tall ? (h - 568) / 10 : 0);
    int summaryTop = kSummaryTop;
    int summaryHeight = kSummaryHeight;
    if (h == 568)
        summaryTop = 270;
    if (tall && w != 320) {
        // These tops are fixed steps, not derived from the pager's position, so a change to the
        // spread above must be checked against them. On 375 by 667 the notice ends at 252, on 375
        // by 812 at 296, just above the 300 used here.
        summaryTop = w == 375 ? 300 : 350;
        summaryHeight = kTallSummaryHeight;
    }
    const int pageWidth = w - 2 * kPageInset;
    for (QWidget *content : {m_dayContentView, m_monthContentView})
        content->setGeometry(0, kContentTop, w, h - kContentTop);
    m_dayDateContentView->setGeometry(0, dateTop, w, kDateBarHeight);
    m_monthDateContentView->setGeometry(0, dateTop, w, kDateBarHeight);
    m_dayPager->setGeometry(0, pagerTop, w, kPagerHeight);
    m_monthPager->setGeometry(0, pagerTop, w, kPagerHeight);
    m_sourceTypeRemindView->setGeometry(0, pagerTop + kPagerHeight, w, kRemindHeight);
    layoutSummary(*m_daySummary, summaryTop, summaryHeight, w);
    layoutSummary(*m_monthSummary, summaryTop, summaryHeight, w);

    // Generic because day and month pages are different types. The end pages have no button, so
    // the count leaves them out and the loop runs from 1.
    const auto placeButtons = [w](const auto &pages) {
        const int count = int(pages.size()) - 2;
        for (int p = 1; p <= count; ++p) {
            // Each edge is computed from the full width, so rounding does not add up: with 320
            // points and seven days the first slot is 0 to 45, the second 45 to 91, and the last
            // ends at 320.
            const int left = (p - 1) * w / count;
            const int right = p * w / count;
            // A square with 4 points of the date bar free above and below: 36 - 8 = 28 for a slot
            // of 45.
            const int side = std::min(right - left, kDateBarHeight) - 8;
            pages[std::size_t(p)].button->setGeometry(left + (right - left - side) / 2, 4, side, side);
        }
    };
    placeButtons(m_dayPages);
    placeButtons(m_monthPages);

    // Bars and gaps scale with the screen's width: 8 (day) or 6 (month) and 2 points at 320.
    const qreal scale = w / 320.0;
    const auto placeChart = [&](HistoryChartPage &page, int p, qreal barWidth, int bars) {
        // Pages stand a full pager width apart, each inset by the same margin, so the offset of
        // page p is p * w: on a 320 point screen page 2 starts at 652.
        page.content->setGeometry(p * w + kPageInset, 0, pageWidth, kPagerHeight);
        page.chart->setBarWidth(barWidth);
        page.chart->setBarGap(2 * scale);
        page.chart->setBarColor(Qt::white);
        // There is one gap fewer than there are bars. At 320 points a day needs 24 * 8 + 23 * 2 =
        // 238 and a month 31 * 6 + 30 * 2 = 246, both within the page's 296. Rounding up keeps the
        // last bar from being cut at fractional widths.
        const int chartWidth = int(std::ceil(bars * barWidth + (bars - 1) * 2 * scale));
        page.chart->setGeometry((pageWidth - chartWidth) / 2, kChartTop, chartWidth, SportHistoryHandle::kBarHeight);
    };
    for (int p = 0; p < kDayPages; ++p) {
        HistoryDayPage &page = m_dayPages[std::size_t(p)];
        placeChart(page, p, 8 * scale, SportHistoryHandle::kHours);
        if (!page.button)
            continue;
        // Read after placeChart() has set it, since the texts and lines align with the bars and
        // not with the page's edge.
        const QRect chart = page.chart->geometry();
        page.currentDate->setGeometry(0, 4, pageWidth, 18);
        page.countType->setGeometry(pageWidth - 30, 6, 20, 20);
        page.steps->setGeometry(chart.left(), 24, pageWidth - chart.left(), 20);
        page.topLine->setGeometry(chart.left(), chart.top(), chart.width(), 1);
        page.midLine->setGeometry(chart.left(), chart.top() + chart.height() / 2, chart.width(), 1);
        // The 13 point label ends one point above its line: the bars start at 50, so the label
        // runs from 36 to 49.
        page.topStep->setGeometry(chart.right() - 60, chart.top() - 14, 60, 13);
        page.midStep->setGeometry(chart.right() - 60, chart.top() + chart.height() / 2 - 14, 60, 13);
    }
    for (int p = 0; p < kMonthPages; ++p) {
        HistoryMonthPage &page = m_monthPages[std::size_t(p)];
        placeChart(page, p, 6 * scale, SportHistoryHandle::kMonthDays);
        if (!page.button)
            continue;
        const QRect chart = page.chart->geometry();
        page.currentLabel->setGeometry(0, 4, pageWidth, 18);
        page.averageSteps->setGeometry(chart.left(), 24, pageWidth - chart.left(), 20);
        page.topStep->setGeometry(chart.right() - 60, chart.top() - 14, 60, 13);
        // Only the horizontal place is set. The height depends on the goal and the month's largest
        // day, so the line and its number keep the one they have across a new layout.
        page.yellowLine->setGeometry(chart.left(), page.yellowLine->y(), chart.width(), 1);
        page.midStep->setGeometry(chart.right() - 60, page.midStep->y(), 60, 13);
    }
}

// Run after layoutViews(), because the labels are centred on bars whose position, width and gap
// are set there.
void SportHistoryViewController::fitDayLabel()
{
    // Every page is laid out alike: the seventh day's chart stands for all.
    const HistoryBarChart *chart = m_dayPages[7].chart;
    const qreal step = chart->barWidth() + chart->barGap();
    for (HistoryDayPage &page : m_dayPages)
        for (std::size_t i = 0; i < kAxisHours.size(); ++i) {
            // The middle of the hour's bar in page coordinates. At 320 points the chart starts at
            // 29 with a step of 10, so hour 6 is centred at 29 + 60 + 4 = 93 and its 24 point
            // label starts at 81.
            const qreal centre = chart->x() + kAxisHours[i] * step + chart->barWidth() / 2;
            page.axis[qsizetype(i)]->setGeometry(int(std::round(centre)) - 12, kAxisTop, 24, 14);
        }
}

// Works like the day's version, with the sixth month's chart standing for all pages, which share
// one geometry after layoutViews().
void SportHistoryViewController::fitMonthLabel()
{
    const HistoryBarChart *chart = m_monthPages[6].chart;
    const qreal step = chart->barWidth() + chart->barGap();
    for (HistoryMonthPage &page : m_monthPages)
        for (std::size_t i = 0; i < kAxisDays.size(); ++i) {
            // The first day belongs to bar 0, hence the subtraction. At 320 points the chart
            // starts at 25 with a step of 8, so day 10 is centred at 25 + 72 + 3 = 100.
            const qreal centre = chart->x() + (kAxisDays[i] - 1) * step + chart->barWidth() / 2;
            page.axis[qsizetype(i)]->setGeometry(int(std::round(centre)) - 12, kAxisTop, 24, 14);
        }
}
