// The sport history screen: its lifecycle, and the choice of days and months on its date bars
// and pagers.
#include "sporthistoryviewcontroller.h"

#include "sporthistorydates.h"
#include "sporthistorypages.h"

#include "home/walking/walkingviewcontroller.h"
#include "platform/clock.h"
#include "platform/kits/analyticskit.h"
#include "platform/ui/navigationcontroller.h"
#include "platform/ui/pagerview.h"
#include "shell/app/appdelegate.h"
#include "shell/cache/zrtcacheuntil.h"
#include "shell/tabbar/gwtabbarcontroller.h"
#include "steps/device/utildevice.h"

#include <QLabel>
#include <QPushButton>
#include <QTimeZone>

using namespace Qt::Literals::StringLiterals;
namespace Dates = SportHistoryDates;

namespace {

// Choosing a page on a date bar scrolls its pager there in this time.
constexpr std::chrono::milliseconds kScrollDuration{300};

} // namespace

SportHistoryViewController::SportHistoryViewController(QWidget *parent)
    : FQBaseViewController(parent)
{
    setObjectName(u"SportHistoryViewController"_s);
    setHidesBottomBarWhenPushed(true);
}

SportHistoryViewController::~SportHistoryViewController() = default;

// Maps a day of the window to its page, one further because page 0 is the left edge: index 0 is
// page 1, index 6 page 7. An index below -1 becomes a huge unsigned value, fails the size test and
// gives null.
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

// The order is binding: the tabs are built before anything is selected, because selectDay() and
// selectMonth() use the buttons, and the dates are set before the titles and startLoad(), which
// read them.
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
    // The window ends with today, so its last day, index 6, is the one selected; for the months
    // that is index 5.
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
    // Offsets count pages including the left edge page, so index 6 lies at 7 widths and month
    // index 5 at 6 widths.
    m_dayPager->setContentOffset(7 * width());
    m_monthPager->setContentOffset(6 * width());

    startLoad();
    clampPagers();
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
    // Done here because callbacks of the old visit return before they would hide the view
    // themselves.
    if (m_pendingLoads > 0)
        hideLoadingView();
    m_weekCache.clear();
    m_monthCache.clear();
    ZRTcacheUntil::shareCaheUntil().emptyHistoryReplies();
    // Read after our own emptying, so that dropCachesEmptiedElsewhere() does not take it for one
    // made elsewhere.
    m_cachesEmptied = ZRTcacheUntil::shareCaheUntil().historyRepliesEmptied();
}

void SportHistoryViewController::checkPendingUpload()
{
    // Until the service has accepted an upload in this run the texts always differ.
    const QString accepted = AppDelegate::instance().upDataString();
    // A null text means nothing has been accepted yet, and the pedometer data is then not even
    // gathered for the comparison. Equal texts mean the service already has these steps.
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
    // The root may be a different screen; qobject_cast then gives null and checkPendingUpload()
    // uploads nothing.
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
    // The month view lies over the day view, so hiding it brings the day tab back with its pages
    // as they were; no request is needed.
    m_monthContentView->hide();
    m_monthTab = false;
    m_monthBtn->setChecked(false);
    m_dayBtn->setChecked(true);
    m_lineView->move(0, m_lineView->y());
}

void SportHistoryViewController::monthClicked()
{
    AnalyticsKit::instance().event(u"ID_GO_CLICK_HISTORY_MONTH_ITEM"_s);
    // Asked at each opening, though a month already in the visit's cache is drawn at once without
    // a request.
    loadMonthDataSourceWithIndex(m_monthIndex);
    m_monthContentView->show();
    m_monthContentView->raise();
    // Raised after the month view, which would otherwise cover the line under the tabs.
    m_lineView->raise();
    m_monthTab = true;
    m_dayBtn->setChecked(false);
    m_monthBtn->setChecked(true);
    m_lineView->move(historyScreenSize().width() / 2, m_lineView->y());
}

// The index must be a day of the window, 0 to kWeekDays - 1: the new button is used without a null
// test, and edge pages have none. The old one is tested. Only the selection changes here; date,
// titles, scrolling and loading are left to the callers.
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

// The tag is also the page number in the pager, one more than the index. Tag 3 takes the date at
// index 2 and scrolls to 3 widths. A finished swipe comes here too, with the page it stopped on.
void SportHistoryViewController::weekBtnClicked(int tag)
{
    if (tag < 1 || tag > Dates::kWeekDays)
        return;
    m_currentDate = m_dateArray.value(tag - 1);
    // Date and selection are set before the load, since a cached reply is drawn inside that call
    // and goes to the selected page.
    selectDay(tag - 1);
    loadWeekDataSourceWithIndex(tag - 1);
    setDayCurrentDate();
    m_dayPager->scrollTo(tag * width(), kScrollDuration);
}

void SportHistoryViewController::monthBtnClicked(int tag)
{
    // Month tags start at 101, which keeps them apart from the day tags. Tag 103 gives index 2,
    // and with the left edge page counted the pager scrolls to 3 widths.
    const int index = tag - 101;
    if (index < 0 || index >= Dates::kWindowMonths)
        return;
    m_currentMonth = m_monthArray.value(index);
    selectMonth(index);
    setMonthCurrentMonth();
    m_monthPager->scrollTo((index + 1) * width(), kScrollDuration);
    loadMonthDataSourceWithIndex(index);
}

// Moves the window back a week and selects its last day, so that going back continues without a
// gap: from the 8th to the 14th it becomes the 1st to the 7th, with the 7th chosen.
void SportHistoryViewController::lastWeekBtnClicked()
{
    // The earlier week has a newer one after it, so the right edge page that clampPagers() may
    // have taken away becomes reachable again.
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
    // True means that there is no later week, and then nothing changes.
    if (isOrNoNextWeekBtn())
        return;
    // Going forward selects the first day of the new window, at page 1, the one that follows the
    // last day shown before.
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
    // The new window ends with the month before the oldest one shown. From January to June it
    // becomes July to December of the previous year, with December, index 5, selected.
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
    // As with the weeks, moving forward lands on index 0, so the pager is set to one width, just
    // past the left edge page.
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

// Keeps the user from swiping into the future. In the newest window the content is one page
// shorter and does not bounce; in older ones all pages are reachable, and the last one leads on to
// the next window.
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
        // The edge pages only stand for a neighbouring window. Stopping on page 0 loads the
        // earlier one and puts the pager on its last full page, stopping on the last page goes
        // forward, and a page between them is handled like a press on its button.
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
            // Turns the page into a month tag: page 1 becomes 101, which is index 0 again in
            // monthBtnClicked().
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
    // Pages 1 to kWeekDays are those with buttons. Should titles be shorter than the window,
    // value() gives an empty text instead of reading past its end.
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
    // All full pages get the chosen day's title, so whichever one scrolls into view shows it; the
    // edge pages have no title label.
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

#include "moc_sporthistoryviewcontroller.cpp"
