#include "sporthistoryviewcontroller.h"

#include "historybarchart.h"
#include "sporthistorydates.h"
#include "sporthistoryhandle.h"

#include "home/walking/walkingviewcontroller.h"
#include "platform/backgroundwork.h"
#include "platform/clock.h"
#include "platform/kits/analyticskit.h"
#include "platform/network/reachability.h"
#include "platform/ui/images.h"
#include "platform/ui/navigationcontroller.h"
#include "platform/ui/pagerview.h"
#include "platform/ui/window.h"
#include "shell/app/appdelegate.h"
#include "shell/cache/zrtcacheuntil.h"
#include "shell/client/apiclient.h"
#include "shell/client/nullreplace.h"
#include "shell/client/responsestate.h"
#include "shell/models/userinfo.h"
#include "shell/tabbar/gwtabbarcontroller.h"
#include "steps/device/utildevice.h"
#include "platform/ui/shownlabel.h"

#include <QJsonValue>
#include <QLabel>
#include <QPushButton>

#include <array>
#include <cmath>

using namespace Qt::Literals::StringLiterals;
namespace Dates = SportHistoryDates;

namespace {

// Where the screen's parts sit, in points. The tabs sit under the navigation bar; each
// tab's content view holds its date bar, pager, source notice and summary panel.
constexpr int kNavBarHeight = 44;
constexpr int kTabsTop = FQBaseViewController::kStatusStripHeight + kNavBarHeight;
constexpr int kTabsHeight = 40;
constexpr int kContentTop = kTabsTop + kTabsHeight;
constexpr int kDateBarHeight = 36;
constexpr int kPagerHeight = 160;
constexpr int kPageInset = 12;
constexpr int kRemindHeight = 28;
// Choosing a page on a date bar scrolls its pager there in this time.
constexpr std::chrono::milliseconds kScrollDuration{300};
constexpr int kSummaryTop = 230;
constexpr int kSummaryHeight = 140;
constexpr int kTallSummaryHeight = 200;
// The bar area of a page: 90 points upward from y = 140 (the goal line is placed on it).
constexpr int kChartTop = SportHistoryHandle::kBarBase - SportHistoryHandle::kBarHeight;
constexpr int kAxisTop = SportHistoryHandle::kBarBase + 2;

const std::array<QString, 9> kDayOrdinals{u"Left"_s,  u"First"_s, u"Second"_s,  u"Third"_s, u"Fourth"_s,
                                          u"Fifth"_s, u"Sixth"_s, u"Seventh"_s, u"Right"_s};
const std::array<QString, 8> kMonthOrdinals{u"Left"_s,  u"First"_s, u"Second"_s, u"Third"_s,
                                            u"Fourth"_s, u"Fifth"_s, u"Sixth"_s,  u"Right"_s};
// The hours under a day chart and the days under a month chart.
constexpr std::array<int, 5> kAxisHours{0, 6, 12, 18, 23};
constexpr std::array<int, 7> kAxisDays{1, 5, 10, 15, 20, 25, 30};
// The sources whose days have no hourly bars.
const QStringList kSourcesWithoutHours{u"JB"_s, u"MD"_s, u"XM"_s, u"MS"_s};

const QString kPageStyle = u"background:#14a7bb; border-radius:5px;"_s;
const QString kValueStyle = u"color:#333333; font-size:24px;"_s;
const QString kPageTextStyle = u"color:white; background:transparent; font-size:11px;"_s;

QSize screenSize()
{
    const Window *key = Window::keyWindow();
    return key ? key->screenSize() : Window::logicalScreenSize();
}

ShownLabel *label(QWidget *parent, const QString &name, const QString &style = kPageTextStyle,
              Qt::Alignment alignment = Qt::AlignCenter)
{
    auto *label = new ShownLabel(parent);
    label->setObjectName(name);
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
    button->setAutoExclusive(false);
    button->setFocusPolicy(Qt::NoFocus);
    button->setStyleSheet(u"QPushButton{border:none; color:#20c1d7; font-size:14px; background:transparent;}"
                          "QPushButton:checked{color:white; background:#20c1d7; border-radius:12px;}"_s);
    return button;
}

QString lowerFirst(const QString &text)
{
    return text.left(1).toLower() + text.mid(1);
}

// The "info" of a reply as a page keeps it (SportHistoryHandle::shownDay(), shownMonth()).
QVariantMap shownInfo(const QVariant &shown)
{
    return shown.toMap().value(u"info"_s).toMap();
}

// What the pages show of the replies kept in a cache file (a file of an earlier run may hold
// them whole); none for a missing or corrupt file, or one that holds no dictionary. Costs
// what the file holds: off the UI thread.
QVariantMap readShown(const QString &file, bool month)
{
    BackgroundWork::probeHere("history cache read"_L1);
    const QVariant stored = ZRTcacheUntil::shareCaheUntil().objectFromFile(file);
    if (stored.typeId() != QMetaType::QVariantMap)
        return {};
    QVariantMap shown = stored.toMap();
    for (auto it = shown.begin(); it != shown.end(); ++it) {
        const ReplyValue reply = ReplyValue::fromJson(QJsonValue::fromVariant(it.value()));
        it.value() = month ? SportHistoryHandle::shownMonth(reply) : SportHistoryHandle::shownDay(reply);
    }
    return shown;
}

QVariantMap requestFields(const QString &func, const QString &field, const QString &key, const UserInfo &member)
{
    return {{u"func"_s, func},
            {u"user_id"_s, QString::asprintf("%i", member.userId())},
            {u"vcode"_s, member.vcode()},
            {field, key}};
}

} // namespace

/// A page of either pager: its content view, chart and axis labels (the edge pages have only these).
struct HistoryChartPage {
    QWidget *content = nullptr;
    HistoryBarChart *chart = nullptr;
    QList<QLabel *> axis;
};

/// A day page of the window: its button in the date bar, title, step total, scale and source icon.
struct HistoryDayPage : HistoryChartPage {
    QPushButton *button = nullptr;
    QLabel *currentDate = nullptr;
    QLabel *topStep = nullptr;
    QLabel *midStep = nullptr;
    QLabel *steps = nullptr;
    QWidget *topLine = nullptr;
    QWidget *midLine = nullptr;
    QLabel *countType = nullptr;
};

/// A month page of the window: its button, title, scale, average and goal line.
struct HistoryMonthPage : HistoryChartPage {
    QPushButton *button = nullptr;
    QLabel *currentLabel = nullptr;
    QLabel *topStep = nullptr;
    QLabel *midStep = nullptr;
    QLabel *averageSteps = nullptr;
    QWidget *yellowLine = nullptr;
};

/// The four figures under a pager: steps, calories, active time and distance.
struct HistorySummaryPanel {
    QWidget *panel = nullptr;
    std::array<QWidget *, 4> cells{};
    std::array<QLabel *, 4> icons{};
    std::array<QLabel *, 4> captions{};
    std::array<QLabel *, 4> values{};
};

namespace {

// Builds the chart and axis labels of a page named like "dayFirst" / "first".
void buildChartPage(QWidget *content, const QString &prefix, const QString &axisPrefix, const QString &unit,
                    const int *marks, int markCount, HistoryBarChart *&chart, QList<QLabel *> &axis)
{
    chart = new HistoryBarChart(content);
    chart->setObjectName(prefix + u"ChatView"_s);
    for (int i = 0; i < markCount; ++i) {
        QLabel *mark = label(content, u"%1%2%3Label"_s.arg(axisPrefix, unit).arg(marks[i]));
        mark->setText(QString::number(marks[i]));
        axis << mark;
    }
}

std::unique_ptr<HistorySummaryPanel> summaryPanelFor(QWidget *parent, const QString &prefix,
                                                                          const std::array<QString, 4> &valueNames);

} // namespace

SportHistoryViewController::SportHistoryViewController(QWidget *parent)
    : FQBaseViewController(parent)
{
    setObjectName(u"SportHistoryViewController"_s);
    setHidesBottomBarWhenPushed(true);
}

SportHistoryViewController::~SportHistoryViewController() = default;

HistoryBarChart *SportHistoryViewController::dayChart(int index) const
{
    const std::size_t page = std::size_t(index + 1);
    return page < m_dayPages.size() ? m_dayPages[page].chart : nullptr;
}

HistoryBarChart *SportHistoryViewController::monthChart(int index) const
{
    const std::size_t page = std::size_t(index + 1);
    return page < m_monthPages.size() ? m_monthPages[page].chart : nullptr;
}

void SportHistoryViewController::viewDidLoad()
{
    FQBaseViewController::viewDidLoad();
    setStyleSheet(u"SportHistoryViewController{background:white;}"_s);
    setAttribute(Qt::WA_StyledBackground);
    buildTabs();
    buildDayTab();
    buildMonthTab();
    layoutViews();

    const QTimeZone zone = Clock::current()->timeZone();
    const QDateTime today = Dates::dayOf(Clock::current()->now(), zone);
    m_dayBtn->setChecked(true);
    m_dateArray = Dates::weekEnding(today, zone);
    m_currentDate = today;
    selectDay(6);
    setWeekBtnTitle();
    fitDayLabel();
    setDayCurrentDate();

    selectMonth(5);
    m_monthArray = Dates::monthsEndingWith(today, zone);
    setMonthsBtntitles();
    fitMonthLabel();
    m_currentMonth = today;
    setMonthCurrentMonth();
    m_dayPager->setContentOffset(7 * width());
    m_monthPager->setContentOffset(6 * width());

    startLoad();
    clampPagers();
}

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
    title->setGeometry(64, kStatusStripHeight, screenSize().width() - 128, kNavBarHeight);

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

void SportHistoryViewController::buildDayTab()
{
    m_dayContentView = new QWidget(this);
    m_dayContentView->setObjectName(u"dayContentView"_s);
    m_dayDateContentView = new QWidget(m_dayContentView);
    m_dayDateContentView->setObjectName(u"dayDateContentView"_s);
    m_dayPager = new PagerView(m_dayContentView);
    m_dayPager->setObjectName(u"dayScrollView"_s);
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
        if (p == 0 || p == kDayPages - 1)
            continue;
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
    m_daySummary = summaryPanelFor(m_dayContentView, u"day"_s,
                                   {u"weekStepsLabel"_s, u"weekCalorieLabel"_s, u"weekTimeLabel"_s,
                                    u"weekKilometreLabel"_s});
}

void SportHistoryViewController::buildMonthTab()
{
    m_monthContentView = new QWidget(this);
    m_monthContentView->setObjectName(u"monthContentView"_s);
    m_monthContentView->setAttribute(Qt::WA_StyledBackground);
    m_monthContentView->setStyleSheet(u"#monthContentView{background:white;}"_s);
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
        page.button = dateButton(m_monthDateContentView, prefix + u"Btn"_s, 100 + p);
        connect(page.button, &QPushButton::clicked, this, [this, p] { monthBtnClicked(100 + p); });
        page.currentLabel = label(page.content, prefix + u"CurrentLabel"_s, kPageTextStyle + u"font-size:13px;"_s);
        page.averageSteps = label(page.content, prefix + u"AVstepsLabel"_s, kPageTextStyle + u"font-size:15px;"_s,
                                  Qt::AlignLeft | Qt::AlignVCenter);
        page.topStep = label(page.content, prefix + u"TopStepLabel"_s, kPageTextStyle, Qt::AlignRight | Qt::AlignBottom);
        page.midStep = label(page.content, prefix + u"MidStepLabel"_s, kPageTextStyle + u"color:#ffd200;"_s,
                             Qt::AlignRight | Qt::AlignBottom);
        page.yellowLine = line(page.content, prefix + u"YellowLine"_s, u"#ffd200"_s);
        page.topStep->setText(u"0"_s);
        page.averageSteps->setText(u"0步"_s);
        page.midStep->hide();
        page.yellowLine->hide();
    }
    m_monthSummary = summaryPanelFor(m_monthContentView, u"month"_s,
                                     {u"monthStepsLabel"_s, u"monthCalorieLabel"_s, u"monthTimeLabel"_s,
                                      u"monthKilometreLabel"_s});
}

namespace {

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
    const bool tall = height >= kTallSummaryHeight;
    panel.panel->setGeometry(0, top, w, height);
    const int cellHeight = height / 2;
    const int half = w / 2;
    for (std::size_t i = 0; i < 4; ++i) {
        const bool right = i == 1 || i == 3;
        const bool lower = i >= 2;
        panel.cells[i]->setGeometry(right ? half : 0, lower ? cellHeight : 0, half, cellHeight);
        // The steps and distance icons sit 10 points further left than the calories and time icons.
        const bool wide = i == 0 || i == 3;
        const int iconLeft = wide ? int((half - 80) * 0.5 - 10) : int((half - 100) * 0.5);
        const int iconTop = int(cellHeight * (tall ? 0.26 : 0.1));
        panel.icons[i]->setGeometry(iconLeft, iconTop, 23, 23);
        panel.captions[i]->setGeometry(iconLeft + 23 + 8, iconTop, half - iconLeft - 31, 23);
        const int valueHeight = 30;
        panel.values[i]->setGeometry(0, int(cellHeight * 0.7) - valueHeight / 2, half, valueHeight);
        panel.values[i]->setStyleSheet(tall ? kValueStyle : kValueStyle + u"font-size:20px;"_s);
    }
}

} // namespace

void SportHistoryViewController::layoutViews()
{
    const QSize screen = screenSize();
    const int w = screen.width();
    const int h = screen.height();
    resize(screen);
    m_dayBtn->setGeometry(0, kTabsTop, w / 2, kTabsHeight);
    m_monthBtn->setGeometry(w / 2, kTabsTop, w - w / 2, kTabsHeight);
    m_lineView->setGeometry(m_monthTab ? w / 2 : 0, kContentTop - 2, w / 2, 2);
    m_lineView->raise();

    // Taller screens spread the date bar and pager; the summary moves down with them.
    const bool tall = h > 568;
    const int dateTop = tall ? (h - 568) / 5 : 0;
    const int pagerTop = dateTop + kDateBarHeight + (tall ? (h - 568) / 10 : 0);
    int summaryTop = kSummaryTop;
    int summaryHeight = kSummaryHeight;
    if (h == 568)
        summaryTop = 270;
    if (tall && w != 320) {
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

    const auto placeButtons = [w](const auto &pages) {
        const int count = int(pages.size()) - 2;
        for (int p = 1; p <= count; ++p) {
            const int left = (p - 1) * w / count;
            const int right = p * w / count;
            const int side = std::min(right - left, kDateBarHeight) - 8;
            pages[std::size_t(p)].button->setGeometry(left + (right - left - side) / 2, 4, side, side);
        }
    };
    placeButtons(m_dayPages);
    placeButtons(m_monthPages);

    // Bars and gaps scale with the screen's width: 8 (day) or 6 (month) and 2 points at 320.
    const qreal scale = w / 320.0;
    const auto placeChart = [&](HistoryChartPage &page, int p, qreal barWidth, int bars) {
        page.content->setGeometry(p * w + kPageInset, 0, pageWidth, kPagerHeight);
        page.chart->setBarWidth(barWidth);
        page.chart->setBarGap(2 * scale);
        page.chart->setBarColor(Qt::white);
        const int chartWidth = int(std::ceil(bars * barWidth + (bars - 1) * 2 * scale));
        page.chart->setGeometry((pageWidth - chartWidth) / 2, kChartTop, chartWidth, SportHistoryHandle::kBarHeight);
    };
    for (int p = 0; p < kDayPages; ++p) {
        HistoryDayPage &page = m_dayPages[std::size_t(p)];
        placeChart(page, p, 8 * scale, SportHistoryHandle::kHours);
        if (!page.button)
            continue;
        const QRect chart = page.chart->geometry();
        page.currentDate->setGeometry(0, 4, pageWidth, 18);
        page.countType->setGeometry(pageWidth - 30, 6, 20, 20);
        page.steps->setGeometry(chart.left(), 24, pageWidth - chart.left(), 20);
        page.topLine->setGeometry(chart.left(), chart.top(), chart.width(), 1);
        page.midLine->setGeometry(chart.left(), chart.top() + chart.height() / 2, chart.width(), 1);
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
        page.yellowLine->setGeometry(chart.left(), page.yellowLine->y(), chart.width(), 1);
        page.midStep->setGeometry(chart.right() - 60, page.midStep->y(), 60, 13);
    }
}

void SportHistoryViewController::fitDayLabel()
{
    // Every page is laid out alike: the seventh day's chart stands for all.
    const HistoryBarChart *chart = m_dayPages[7].chart;
    const qreal step = chart->barWidth() + chart->barGap();
    for (HistoryDayPage &page : m_dayPages)
        for (std::size_t i = 0; i < kAxisHours.size(); ++i) {
            const qreal centre = chart->x() + kAxisHours[i] * step + chart->barWidth() / 2;
            page.axis[qsizetype(i)]->setGeometry(int(std::round(centre)) - 12, kAxisTop, 24, 14);
        }
}

void SportHistoryViewController::fitMonthLabel()
{
    const HistoryBarChart *chart = m_monthPages[6].chart;
    const qreal step = chart->barWidth() + chart->barGap();
    for (HistoryMonthPage &page : m_monthPages)
        for (std::size_t i = 0; i < kAxisDays.size(); ++i) {
            const qreal centre = chart->x() + (kAxisDays[i] - 1) * step + chart->barWidth() / 2;
            page.axis[qsizetype(i)]->setGeometry(int(std::round(centre)) - 12, kAxisTop, 24, 14);
        }
}

void SportHistoryViewController::viewWillAppear(bool animated)
{
    FQBaseViewController::viewWillAppear(animated);
    AnalyticsKit::instance().event(u"ID_GO_COME_MAIN_HISTORY"_s);
    if (GWTabBarController *tabs = GWTabBarController::mainTabBarController())
        tabs->setTabBarHidden(true);
    checkPendingUpload();
}

void SportHistoryViewController::viewWillDisappear(bool animated)
{
    FQBaseViewController::viewWillDisappear(animated);
    // Every visit starts without cached replies; a reply still on its way belongs to the visit
    // that asked, and neither draws nor stores anything now (nor takes another screen's loading view).
    ++m_visit;
    if (m_pendingLoads > 0)
        hideLoadingView();
    m_weekCache.clear();
    m_monthCache.clear();
    ZRTcacheUntil::shareCaheUntil().emptyHistoryReplies();
    m_cachesEmptied = ZRTcacheUntil::shareCaheUntil().historyRepliesEmptied();
}

void SportHistoryViewController::dropCachesEmptiedElsewhere()
{
    // The home screen's refresh (or a change of member) empties the files under a visit: the
    // visit then asks again for what it had.
    const int emptied = ZRTcacheUntil::shareCaheUntil().historyRepliesEmptied();
    if (emptied == m_cachesEmptied)
        return;
    m_cachesEmptied = emptied;
    m_weekCache.clear();
    m_monthCache.clear();
}

void SportHistoryViewController::checkPendingUpload()
{
    // Until the service has accepted an upload in this run the texts always differ.
    const QString accepted = AppDelegate::instance().upDataString();
    if (!accepted.isNull() && UtilDevice::sharedUtilDevice().getPedometerDataForServer() == accepted)
        return;
    if (WalkingViewController *walking = walkingScreen())
        walking->uploadAction();
}

WalkingViewController *SportHistoryViewController::walkingScreen() const
{
    if (WalkingViewController *walking = AppDelegate::instance().walkingViewController())
        return walking;
    // Pushed on the first tab: the root of this stack.
    const NavigationController *nav = navigationController();
    return nav && !nav->viewControllers().isEmpty()
               ? qobject_cast<WalkingViewController *>(nav->viewControllers().first())
               : nullptr;
}

void SportHistoryViewController::backBtnClicked()
{
    if (NavigationController *nav = navigationController())
        nav->popToRootViewController(true);
}

void SportHistoryViewController::dayBtnClicked()
{
    AnalyticsKit::instance().event(u"ID_GO_CLICK_HISTORY_DAY_ITEM"_s);
    m_monthContentView->hide();
    m_monthTab = false;
    m_monthBtn->setChecked(false);
    m_dayBtn->setChecked(true);
    m_lineView->move(0, m_lineView->y());
}

void SportHistoryViewController::monthClicked()
{
    AnalyticsKit::instance().event(u"ID_GO_CLICK_HISTORY_MONTH_ITEM"_s);
    loadMonthDataSourceWithIndex(m_monthIndex);
    m_monthContentView->show();
    m_monthContentView->raise();
    m_lineView->raise();
    m_monthTab = true;
    m_dayBtn->setChecked(false);
    m_monthBtn->setChecked(true);
    m_lineView->move(screenSize().width() / 2, m_lineView->y());
}

void SportHistoryViewController::selectDay(int index)
{
    if (QPushButton *old = m_dayPages[std::size_t(m_dayIndex + 1)].button)
        old->setChecked(false);
    m_dayIndex = index;
    m_dayPages[std::size_t(index + 1)].button->setChecked(true);
}

void SportHistoryViewController::selectMonth(int index)
{
    if (QPushButton *old = m_monthPages[std::size_t(m_monthIndex + 1)].button)
        old->setChecked(false);
    m_monthIndex = index;
    m_monthPages[std::size_t(index + 1)].button->setChecked(true);
}

void SportHistoryViewController::weekBtnClicked(int tag)
{
    if (tag < 1 || tag > Dates::kWeekDays)
        return;
    m_currentDate = m_dateArray.value(tag - 1);
    selectDay(tag - 1);
    loadWeekDataSourceWithIndex(tag - 1);
    setDayCurrentDate();
    m_dayPager->scrollTo(tag * width(), kScrollDuration);
}

void SportHistoryViewController::monthBtnClicked(int tag)
{
    const int index = tag - 101;
    if (index < 0 || index >= Dates::kWindowMonths)
        return;
    m_currentMonth = m_monthArray.value(index);
    selectMonth(index);
    setMonthCurrentMonth();
    m_monthPager->scrollTo((index + 1) * width(), kScrollDuration);
    loadMonthDataSourceWithIndex(index);
}

void SportHistoryViewController::lastWeekBtnClicked()
{
    m_dayPager->setContentWidth(kDayPages * width());
    m_dayPager->setBounces(true);
    selectDay(6);
    m_dateArray = Dates::moved(m_dateArray, -Dates::kWeekDays, Clock::current()->timeZone());
    setWeekBtnTitle();
    m_dayPager->setContentOffset(7 * width());
    m_currentDate = m_dateArray.last();
    setDayCurrentDate();
    loadWeekDataSourceWithIndex(6);
}

void SportHistoryViewController::nextWeekBtnClicked()
{
    if (isOrNoNextWeekBtn())
        return;
    selectDay(0);
    m_dateArray = Dates::moved(m_dateArray, Dates::kWeekDays, Clock::current()->timeZone());
    setWeekBtnTitle();
    m_dayPager->setContentOffset(width());
    m_currentDate = m_dateArray.first();
    setDayCurrentDate();
    loadWeekDataSourceWithIndex(0);
}

void SportHistoryViewController::lastMonthBtnClicked()
{
    const QTimeZone zone = Clock::current()->timeZone();
    m_monthPager->setContentWidth(kMonthPages * width());
    m_monthPager->setBounces(true);
    selectMonth(5);
    m_monthArray = Dates::monthsEndingWith(Dates::previousMonth(m_monthArray.first(), zone), zone);
    setMonthsBtntitles();
    m_monthPager->setContentOffset(6 * width());
    m_currentMonth = m_monthArray.last();
    setMonthCurrentMonth();
    loadMonthDataSourceWithIndex(5);
}

void SportHistoryViewController::nextMonthBtnClicked()
{
    if (isOrNoNextMonthBtn())
        return;
    selectMonth(0);
    m_monthArray = Dates::monthsAfter(m_monthArray.last(), Clock::current()->timeZone());
    setMonthsBtntitles();
    m_monthPager->setContentOffset(width());
    m_currentMonth = m_monthArray.first();
    setMonthCurrentMonth();
    loadMonthDataSourceWithIndex(0);
}

bool SportHistoryViewController::isOrNoNextWeekBtn() const
{
    return Dates::isNewestWeek(m_dateArray, Clock::current()->now(), Clock::current()->timeZone());
}

bool SportHistoryViewController::isOrNoNextMonthBtn() const
{
    return Dates::isNewestMonths(m_monthArray, Clock::current()->now(), Clock::current()->timeZone());
}

void SportHistoryViewController::clampPagers()
{
    // The newest window has no page past its end: the right edge page cannot be reached.
    const bool newestWeek = isOrNoNextWeekBtn();
    m_dayPager->setContentWidth((newestWeek ? kDayPages - 1 : kDayPages) * width());
    m_dayPager->setBounces(!newestWeek);
    const bool newestMonths = isOrNoNextMonthBtn();
    m_monthPager->setContentWidth((newestMonths ? kMonthPages - 1 : kMonthPages) * width());
    m_monthPager->setBounces(!newestMonths);
}

void SportHistoryViewController::scrollViewDidEndDecelerating(PagerView *pager)
{
    clampPagers();
    const int p = pager->currentPage();
    if (pager == m_dayPager) {
        if (p == 0) {
            lastWeekBtnClicked();
            m_currentDate = m_dateArray.last();
        } else if (p == kDayPages - 1) {
            nextWeekBtnClicked();
            m_currentDate = m_dateArray.first();
        } else {
            weekBtnClicked(p);
        }
        setDayCurrentDate();
    } else {
        if (p == 0) {
            lastMonthBtnClicked();
            m_currentMonth = m_monthArray.last();
        } else if (p == kMonthPages - 1) {
            nextMonthBtnClicked();
            m_currentMonth = m_monthArray.first();
        } else {
            monthBtnClicked(100 + p);
        }
        setMonthCurrentMonth();
    }
    // A move to the newest window takes its edge page away at once, not at the next drag.
    clampPagers();
}

void SportHistoryViewController::setWeekBtnTitle()
{
    const QStringList titles = Dates::dayButtonTitles(m_dateArray, Clock::current()->timeZone());
    for (int p = 1; p <= Dates::kWeekDays; ++p)
        m_dayPages[std::size_t(p)].button->setText(titles.value(p - 1));
}

void SportHistoryViewController::setMonthsBtntitles()
{
    const QStringList titles = Dates::monthButtonTitles(m_monthArray, Clock::current()->timeZone());
    for (int p = 1; p <= Dates::kWindowMonths; ++p)
        m_monthPages[std::size_t(p)].button->setText(titles.value(p - 1));
}

void SportHistoryViewController::setDayCurrentDate()
{
    const QString title = Dates::dayTitle(m_currentDate, Clock::current()->now(), Clock::current()->timeZone());
    for (HistoryDayPage &page : m_dayPages)
        if (page.currentDate)
            page.currentDate->setText(title);
}

void SportHistoryViewController::setMonthCurrentMonth()
{
    const QString title = Dates::monthTitle(m_currentMonth, Clock::current()->now(), Clock::current()->timeZone());
    for (HistoryMonthPage &page : m_monthPages)
        if (page.currentLabel)
            page.currentLabel->setText(title);
}

void SportHistoryViewController::startLoad()
{
    // The caches are read and reduced off the UI thread, the loading view up meanwhile.
    showLoadingView();
    ++m_pendingLoads;
    const int visit = m_visit;
    m_cachesEmptied = ZRTcacheUntil::shareCaheUntil().historyRepliesEmptied();
    BackgroundWork::run(
        this, "history caches"_L1,
        [] { return std::pair(readShown(kWeekCacheFile, false), readShown(kMonthCacheFile, true)); },
        [this, visit](const std::pair<QVariantMap, QVariantMap> &caches) {
            --m_pendingLoads;
            if (visit != m_visit)
                return;
            hideLoadingView();
            // What this visit fetched meanwhile is newer than what the files held, and files
            // emptied since the read hold nothing any more.
            if (ZRTcacheUntil::shareCaheUntil().historyRepliesEmptied() != m_cachesEmptied) {
                showFirstPages();
                return;
            }
            for (auto it = caches.first.cbegin(); it != caches.first.cend(); ++it)
                if (!m_weekCache.contains(it.key()))
                    m_weekCache.insert(it.key(), it.value());
            for (auto it = caches.second.cbegin(); it != caches.second.cend(); ++it)
                if (!m_monthCache.contains(it.key()))
                    m_monthCache.insert(it.key(), it.value());
            showFirstPages();
        });
}

void SportHistoryViewController::showFirstPages()
{
    if (Reachability::instance().isReachable()) {
        loadWeekDataSourceWithIndex(6);
        return;
    }
    // Offline: today and the current month as the cache has them (normally nothing).
    auto &handle = SportHistoryHandle::shareSportHistoryHandle();
    const QDateTime now = Clock::current()->now();
    const QTimeZone zone = Clock::current()->timeZone();
    const QList<int> hours = handle.hoursOfShown(shownInfo(m_weekCache.value(Dates::dayKey(now, zone))));
    drawDay(hours, 6);
    refreshWeekDataWithTopStep(SportHistoryHandle::biggest(hours));
    const QList<int> days = handle.daysOfShown(shownInfo(m_monthCache.value(Dates::monthKey(now, zone))));
    drawMonth(days, 5);
    refreshMonthDataWithTopStep(SportHistoryHandle::biggest(days),
                                Dates::monthDays(m_currentMonth, Clock::current()->timeZone()));
}

void SportHistoryViewController::loadWeekDataSourceWithIndex(int index)
{
    const QTimeZone zone = Clock::current()->timeZone();
    const QString key = Dates::dayKey(m_currentDate, zone);
    // Today's steps still grow: today is always asked again.
    const bool today = key == Dates::dayKey(Clock::current()->now(), zone);
    load({u"calendar_day"_s, u"day"_s, kWeekCacheFile}, key, !today,
         [this, index](const QVariantMap &shown) { showDayReply(shown, index); },
         [this, index] {
             drawDay(QList<int>(SportHistoryHandle::kHours, 0), index);
             refreshWeekDataWithTopStep(0);
         });
}

void SportHistoryViewController::loadMonthDataSourceWithIndex(int index)
{
    load({u"calendar_month"_s, u"month"_s, kMonthCacheFile},
         Dates::monthKey(m_currentMonth, Clock::current()->timeZone()), true,
         [this, index](const QVariantMap &shown) { showMonthReply(shown, index); },
         [this, index] {
             drawMonth(QList<int>(SportHistoryHandle::kMonthDays, 0), index);
             refreshMonthDataWithTopStep(0, SportHistoryHandle::kMonthDays);
         });
}

void SportHistoryViewController::load(const Operation &operation, const QString &key, bool fromCache,
                                      const std::function<void(const QVariantMap &)> &show,
                                      const std::function<void()> &showRefused)
{
    const auto member = AppDelegate::instance().userInfo();
    if (!member || member->userId() == 0)
        return;
    const bool month = operation.cacheFile == kMonthCacheFile;
    dropCachesEmptiedElsewhere();
    const QVariantMap &cache = month ? m_monthCache : m_weekCache;
    if (fromCache && cache.contains(key)) {
        show(cache.value(key).toMap());
        return;
    }
    showLoadingView();
    ++m_pendingLoads;
    const int visit = m_visit;
    APIClient::sharedClient()->requestPath(
        {}, requestFields(operation.func, operation.field, key, *member),
        [this, visit, key, month, show, showRefused](const ReplyValue &reply) {
            if (visit != m_visit) {
                --m_pendingLoads;
                return;
            }
            if (!ResponseState::responseStateWithDic(reply).isSuccess()) {
                --m_pendingLoads;
                hideLoadingView();
                // Zeros, never the figures of the page shaped before.
                SportHistoryHandle::shareSportHistoryHandle().resetFigures();
                showRefused();
                return;
            }
            // A reply of any size comes down to what its page shows, off the UI thread; only
            // that is kept and shown.
            BackgroundWork::run(
                this, "history reply"_L1,
                [reply, month] { return month ? SportHistoryHandle::shownMonth(reply) : SportHistoryHandle::shownDay(reply); },
                [this, visit, key, month, show](const QVariantMap &shown) {
                    --m_pendingLoads;
                    if (visit != m_visit)
                        return;
                    hideLoadingView();
                    keep(month, key, shown);
                    show(shown);
                });
        },
        [this, visit](const APIError &) {
            --m_pendingLoads;
            if (visit != m_visit)
                return;
            hideLoadingView();
            showNetworkNotAvailable();
        },
        this);
}

void SportHistoryViewController::keep(bool month, const QString &key, const QVariantMap &shown)
{
    // The visit's cache and its file hold the same replies: one is added while the file has room.
    QVariantMap &cache = month ? m_monthCache : m_weekCache;
    if (cache.contains(key) || cache.size() < kCacheKeys)
        cache.insert(key, shown);
    ZRTcacheUntil::shareCaheUntil().updateMapLater(month ? kMonthCacheFile : kWeekCacheFile,
                                                   [key, shown](QVariantMap &stored) {
                                                       stored.insert(key, shown);
                                                       return stored.size() <= kCacheKeys;
                                                   });
}

void SportHistoryViewController::showDayReply(const QVariantMap &shown, int index)
{
    const QVariantMap info = shownInfo(shown);
    const QString prefix = info.value(u"ds"_s).toString().left(2);
    setCountTypeWithDS(prefix);
    auto &handle = SportHistoryHandle::shareSportHistoryHandle();
    const QList<int> hours = handle.hoursOfShown(info);
    refreshWeekDataWithTopStep(SportHistoryHandle::biggest(hours));
    const bool withoutHours = kSourcesWithoutHours.contains(prefix);
    m_sourceTypeRemindView->setVisible(withoutHours);
    setSourceTypeHidden(withoutHours);
    if (!withoutHours)
        drawDay(hours, index);
}

void SportHistoryViewController::showMonthReply(const QVariantMap &shown, int index)
{
    const QList<int> days = SportHistoryHandle::shareSportHistoryHandle().daysOfShown(shownInfo(shown));
    drawMonth(days, index);
    refreshMonthDataWithTopStep(SportHistoryHandle::biggest(days),
                                Dates::monthDays(m_currentMonth, Clock::current()->timeZone()));
}

void SportHistoryViewController::drawDay(const QList<int> &values, int index)
{
    if (index < 0 || index >= Dates::kWeekDays)
        return;
    HistoryBarChart *chart = dayChart(index);
    chart->setValues(values);
    chart->strokeChart();
}

void SportHistoryViewController::drawMonth(const QList<int> &values, int index)
{
    if (index < 0 || index >= Dates::kWindowMonths)
        return;
    HistoryBarChart *chart = monthChart(index);
    chart->setValues(values);
    chart->strokeChart();
}

void SportHistoryViewController::refreshWeekDataWithTopStep(int top)
{
    const auto member = AppDelegate::instance().userInfo();
    const SportHistoryDayTexts texts = SportHistoryHandle::shareSportHistoryHandle().refreshWeekData(
        top, m_currentDate, Clock::current()->now(), Clock::current()->timeZone(), member.get());
    const std::array<QString, 4> summary{texts.steps, texts.calorie, texts.time, texts.kilometre};
    for (std::size_t i = 0; i < summary.size(); ++i)
        m_daySummary->values[i]->setText(summary[i]);
    HistoryDayPage &page = m_dayPages[std::size_t(m_dayIndex + 1)];
    page.steps->setText(texts.pageSteps);
    page.topStep->setText(texts.top);
    page.midStep->setText(texts.mid);
}

void SportHistoryViewController::refreshMonthDataWithTopStep(int top, int days)
{
    const auto member = AppDelegate::instance().userInfo();
    const SportHistoryMonthTexts texts = SportHistoryHandle::shareSportHistoryHandle().refreshMonthData(
        top, days, m_currentMonth, Clock::current()->now(), Clock::current()->timeZone(), member.get());
    const std::array<QString, 4> summary{texts.steps, texts.calorie, texts.time, texts.kilometre};
    for (std::size_t i = 0; i < summary.size(); ++i)
        m_monthSummary->values[i]->setText(summary[i]);
    HistoryMonthPage &page = m_monthPages[std::size_t(m_monthIndex + 1)];
    page.averageSteps->setText(texts.average);
    page.topStep->setText(texts.top);
    page.midStep->setText(texts.mid);
    page.yellowLine->setVisible(texts.lineVisible);
    page.midStep->setVisible(texts.lineVisible);
    if (texts.lineVisible) {
        page.yellowLine->move(page.yellowLine->x(), texts.lineTop);
        page.midStep->move(page.midStep->x(), texts.midTop);
    }
}

void SportHistoryViewController::setCountTypeWithDS(const QString &prefix)
{
    static const QHash<QString, QString> kIcons{{u"VX"_s, u"vandry_icon.png"_s},
                                                {u"JB"_s, u"jibuqi_icon.png"_s},
                                                {u"XM"_s, u"xiaomi_icon.png"_s},
                                                {u"MS"_s, u"misfit_icon.png"_s}};
    const QString image = prefix.isEmpty() ? u"default_icon.png"_s : kIcons.value(prefix, u"iphone_icon.png"_s);
    for (HistoryDayPage &page : m_dayPages)
        if (page.countType) {
            page.countType->setPixmap(Images::named(image, {20, 20}));
            page.countType->setProperty("imageName", image);
        }
}

void SportHistoryViewController::setSourceTypeHidden(bool hidden)
{
    for (HistoryDayPage &page : m_dayPages) {
        if (!page.button)
            continue;
        for (QWidget *view : {static_cast<QWidget *>(page.topStep), static_cast<QWidget *>(page.midStep),
                              page.topLine, page.midLine, static_cast<QWidget *>(page.chart)})
            view->setHidden(hidden);
    }
}

#include "moc_sporthistoryviewcontroller.cpp"
