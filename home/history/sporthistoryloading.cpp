// How the sport history's pages get their replies: the visit's cache, the requests, and
// the figures and bars each page shows of them.
#include "sporthistoryviewcontroller.h"

#include "historybarchart.h"
#include "sporthistorydates.h"
#include "sporthistoryhandle.h"
#include "sporthistorypages.h"

#include "platform/backgroundwork.h"
#include "platform/clock.h"
#include "platform/web/reachability.h"
#include "platform/ui/images.h"
#include "shell/app/appdelegate.h"
#include "shell/cache/zrtcacheuntil.h"
#include "shell/client/apiclient.h"
#include "shell/client/nullreplace.h"
#include "shell/client/responsestate.h"
#include "shell/models/userinfo.h"

#include <QJsonValue>
#include <QLabel>

using namespace Qt::Literals::StringLiterals;
namespace Dates = SportHistoryDates;

namespace {

// The sources whose days have no hourly bars.
const QStringList kSourcesWithoutHours{u"JB"_s, u"MD"_s, u"XM"_s, u"MS"_s};

// The "info" of a reply as a page keeps it (SportHistoryHandle::shownDay(), shownMonth()).
QVariantMap shownInfo(const QVariant &shown)
{
    // A missing key arrives here as an invalid QVariant, and toMap() turns that, or a value of
    // another kind, into an empty map. So callers may pass the result of a failed cache lookup and
    // get an empty info rather than an error.
    return shown.toMap().value(u"info"_s).toMap();
}

// What the pages show of the replies kept in a cache file (a file of an earlier run may hold
// them whole); none for a missing or corrupt file, or one that holds no dictionary. Costs
// what the file holds: off the UI thread.
QVariantMap readShown(const QString &file, bool month)
{
    BackgroundWork::probeHere(SportHistoryViewController::kCacheReadLabel);
    const QVariant stored = ZRTcacheUntil::shareCaheUntil().objectFromFile(file);
    if (stored.typeId() != QMetaType::QVariantMap)
        return {};
    // A copy is changed, value by value with the keys untouched, so the iterator stays valid
    // through the loop.
    QVariantMap shown = stored.toMap();
    for (auto it = shown.begin(); it != shown.end(); ++it) {
        // Entries that keep() wrote are already reduced, older ones may be whole, and both take
        // the same way here. shownDay() and shownMonth() therefore have to accept their own output
        // as input.
        const ReplyValue reply = ReplyValue::fromJson(QJsonValue::fromVariant(it.value()));
        it.value() = month ? SportHistoryHandle::shownMonth(reply) : SportHistoryHandle::shownDay(reply);
    }
    return shown;
}

// The fields of one request: func names the operation, the member's id and vcode say who asks, and
// field with key says for when. A day request thus carries func=calendar_day, user_id, vcode and
// day=<key>, while a month request differs only in calendar_month and month=<key>.
QVariantMap requestFields(const QString &func, const QString &field, const QString &key, const UserInfo &member)
{
    return {{u"func"_s, func},
            {u"user_id"_s, QString::asprintf("%i", member.userId())},
            {u"vcode"_s, member.vcode()},
            {field, key}};
}

} // namespace

void SportHistoryViewController::startLoad()
{
    // The caches are read and reduced off the UI thread, the loading view up meanwhile.
    showLoadingView();
    // Counts work still under way. Each path that ends a load has to take its one off again,
    // because viewWillDisappear() decides by this number whether a loading view of ours is still
    // up.
    ++m_pendingLoads;
    const int visit = m_visit;
    // Taken before the read is started. Taken only in the callback, the number would already
    // include an emptying that happened during the read, and the comparison there could not notice
    // it.
    m_cachesEmptied = ZRTcacheUntil::shareCaheUntil().historyRepliesEmptied();
    BackgroundWork::run(
        this, kCachesLabel,
        [] { return std::pair(readShown(kWeekCacheFile, false), readShown(kMonthCacheFile, true)); },
        [this, visit](const std::pair<QVariantMap, QVariantMap> &caches) {
            // Lowered before the visit is compared: the load is over whichever visit it belonged
            // to. A result from an earlier visit then leaves the loading view alone, since it may
            // now serve someone else.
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
    // With a network only today's page is asked for, at index 6, the last of the week. The month
    // waits until monthClicked() opens its tab.
    if (Reachability::instance().isReachable()) {
        loadWeekDataSourceWithIndex(6);
        return;
    }
    // Offline: today and the current month as the cache has them (normally nothing).
    auto &handle = SportHistoryHandle::shareSportHistoryHandle();
    const QDateTime now = Clock::current()->now();
    const QTimeZone zone = Clock::current()->timeZone();
    // The order from here on matters. The handle is shared, and hoursOfShown() leaves in it the
    // figures that refreshWeekData() turns into texts, so the day has to be finished before
    // daysOfShown() shapes the month.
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
    // Both moments become day keys in the same time zone, so two times on one calendar day compare
    // equal whatever their hours.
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

// Unlike a day, a month may come from the visit's cache even when it is the current one. Opening
// the month tab twice in a visit therefore asks the service once, provided the first reply was
// kept and the files were not emptied in between.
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

// Shows the reply for key, from the visit's cache or from the service. A cached reply calls show
// before this method returns, a fetched one later, so callers must have set the selected page and
// date beforehand. Without a member, after a network failure, or once the visit has ended, neither
// show nor showRefused is called.
void SportHistoryViewController::load(const Operation &operation, const QString &key, bool fromCache,
                                      const std::function<void(const QVariantMap &)> &show,
                                      const std::function<void()> &showRefused)
{
    const auto member = AppDelegate::instance().userInfo();
    if (!member || member->userId() == 0)
        return;
    const bool month = operation.cacheFile == kMonthCacheFile;
    // Has to come before the lookup below, or a reply from before the files were emptied could
    // still be shown.
    dropCachesEmptiedElsewhere();
    const QVariantMap &cache = month ? m_monthCache : m_weekCache;
    if (fromCache && cache.contains(key)) {
        show(cache.value(key).toMap());
        return;
    }
    showLoadingView();
    ++m_pendingLoads;
    // Copied into the callbacks, which compare it with m_visit when they run. viewWillDisappear()
    // raises m_visit, so a difference means that the screen has been left since the request.
    const int visit = m_visit;
    APIClient::sharedClient()->requestPath(
        {}, requestFields(operation.func, operation.field, key, *member),
        [this, visit, key, month, show, showRefused](const ReplyValue &reply) {
            if (visit != m_visit) {
                --m_pendingLoads;
                return;
            }
            // The service answered but refused. Nothing is kept, so the next choice of this day or
            // month asks again.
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
                this, kReplyLabel,
                [reply, month] { return month ? SportHistoryHandle::shownMonth(reply) : SportHistoryHandle::shownDay(reply); },
                [this, visit, key, month, show](const QVariantMap &shown) {
                    --m_pendingLoads;
                    // Compared a second time, because the screen may have been left while the
                    // reply was being reduced.
                    if (visit != m_visit)
                        return;
                    hideLoadingView();
                    keep(month, key, shown);
                    show(shown);
                });
        },
        [this, visit](const APIError &) {
            // No reply arrived. The page keeps what it showed, nothing is cached, and the user
            // sees the network notice instead of zeros.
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
    // A known key is replaced even when the cache is full, which today's repeated replies need; a
    // new key goes in only below kCacheKeys. A reply that finds no room is still shown, but has to
    // be fetched again next time.
    if (cache.contains(key) || cache.size() < kCacheKeys)
        cache.insert(key, shown);
    // The change runs later, so the lambda owns copies of key and shown and refers to nothing of
    // this call.
    ZRTcacheUntil::shareCaheUntil().updateMapLater(month ? kMonthCacheFile : kWeekCacheFile,
                                                   [key, shown](QVariantMap &stored) {
                                                       stored.insert(key, shown);
                                                       // The size is tested after the insert, hence <= here
                                                       // and < above. With kCacheKeys entries stored, a new
                                                       // key makes kCacheKeys + 1 and gives false, while a
                                                       // known key leaves the size alone and gives true.
                                                       return stored.size() <= kCacheKeys;
                                                   });
}

void SportHistoryViewController::showDayReply(const QVariantMap &shown, int index)
{
    const QVariantMap info = shownInfo(shown);
    // Only the first two characters of ds tell the source, so a ds starting with "JB" counts as JB
    // whatever follows. A missing ds gives an empty prefix: the default icon, and hourly bars as
    // usual.
    const QString prefix = info.value(u"ds"_s).toString().left(2);
    setCountTypeWithDS(prefix);
    auto &handle = SportHistoryHandle::shareSportHistoryHandle();
    // Comes before the refresh, which takes its totals from what this call leaves in the handle.
    const QList<int> hours = handle.hoursOfShown(info);
    refreshWeekDataWithTopStep(SportHistoryHandle::biggest(hours));
    const bool withoutHours = kSourcesWithoutHours.contains(prefix);
    m_sourceTypeRemindView->setVisible(withoutHours);
    setSourceTypeHidden(withoutHours);
    // For a source without hours the reminder stands in for the hidden chart, so its bars need no
    // drawing. The summary was refreshed above in either case.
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
    // dayChart() would accept -1 and return the chart of the left edge page. This test keeps bars
    // to the days of the window, 0 to kWeekDays - 1.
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
    // The order has to match the cells of the summary panel: steps, calories, active time,
    // distance. The texts are assigned by position alone.
    const std::array<QString, 4> summary{texts.steps, texts.calorie, texts.time, texts.kilometre};
    for (std::size_t i = 0; i < summary.size(); ++i)
        m_daySummary->values[i]->setText(summary[i]);
    // The texts go to the selected page, not to an index passed in, so selectDay() must have run
    // before a load is started. The + 1 skips the left edge page.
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
    // The goal line and its label move only vertically and keep the x the layout gave them. While
    // hidden they stay where they were.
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
    // Three cases: no prefix gives the default icon, a listed one its own, and any other the
    // iPhone icon.
    const QString image = prefix.isEmpty() ? u"default_icon.png"_s : kIcons.value(prefix, u"iphone_icon.png"_s);
    // Every page with an icon gets the same one, as the pages share one source at a time; the edge
    // pages have none and are skipped.
    for (HistoryDayPage &page : m_dayPages)
        if (page.countType) {
            page.countType->setPixmap(Images::named(image, {20, 20}));
            page.countType->setProperty("imageName", image);
        }
}

void SportHistoryViewController::setSourceTypeHidden(bool hidden)
{
    for (HistoryDayPage &page : m_dayPages) {
        // The button marks a full page. Edge pages have none, and their scale labels and lines are
        // null too, so going on would dereference null.
        if (!page.button)
            continue;
        // The casts give the list one element type, since labels, plain widgets and the chart
        // could not be deduced together.
        for (QWidget *view : {static_cast<QWidget *>(page.topStep), static_cast<QWidget *>(page.midStep),
                              page.topLine, page.midLine, static_cast<QWidget *>(page.chart)})
            view->setHidden(hidden);
    }
}

void SportHistoryViewController::dropCachesEmptiedElsewhere()
{
    // The home screen's refresh (or a change of member) empties the files under a visit: the
    // visit then asks again for what it had.
    const int emptied = ZRTcacheUntil::shareCaheUntil().historyRepliesEmptied();
    // The number is compared, not the files read, so this check is cheap enough to run before each
    // load.
    if (emptied == m_cachesEmptied)
        return;
    m_cachesEmptied = emptied;
    m_weekCache.clear();
    m_monthCache.clear();
}
