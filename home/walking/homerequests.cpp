#include "homerequests.h"

#include "platform/clock.h"
#include "platform/mainqueue.h"
#include "platform/settings.h"
#include "platform/ui/alertview.h"
#include "shell/app/appdelegate.h"
#include "shell/client/apiclient.h"
#include "shell/client/nullreplace.h"
#include "shell/client/replyfigure.h"
#include "shell/client/responsestate.h"
#include "shell/models/userinfo.h"
#include "shell/services/fqsystemservice.h"
#include "shell/ui/myalertview.h"
#include "steps/sync/stepsynccontroller.h"

#include <QCoreApplication>
#include <QPointer>
#include <QUrl>
#include <QtNumeric>

#include <algorithm>
#include <limits>
#include <optional>

namespace {
const QString kConfigDate = QStringLiteral("getConfigInfoFromServerDate");
const QString kPrivacy = QStringLiteral("isObtainUserPrivacy");
const QString kUpdateTime = QStringLiteral("updateTime");
constexpr int kDefaultGoal = 6000;
constexpr qint64 kVersionInterval = 86400;
// The ranges of the home screen's figures: unread messages of one kind, the member's points,
// a place or a count of people in today's ranking, and a day's steps.
constexpr qint64 kMaxUnread = 99999;
constexpr qint64 kMaxPoints = 999999999;
constexpr qint64 kMaxPlace = 10000000;
constexpr qint64 kMaxDaySteps = 480000;

// A figure of a reply as a panel shows it: its digits, or the empty text when the reply
// gave no figure in [@p min, @p max].
QString figureText(RefusedFigures &refused, QLatin1StringView field, const ReplyValue &value, qint64 min, qint64 max)
{
    const std::optional<qint64> figure = refused.integer(field, value, min, max);
    return figure ? QString::number(*figure) : QString();
}

HomeRequests::ExitHook &exitHook()
{
    static HomeRequests::ExitHook hook = [](int status) { QCoreApplication::exit(status); };
    return hook;
}

QVariantMap requestFields(const QString &func, const UserInfo &member)
{
    return {{QStringLiteral("func"), func},
            {QStringLiteral("user_id"), QString::number(member.userId())},
            {QStringLiteral("vcode"), member.vcode()},
            {QStringLiteral("params"), QString()}};
}

/// The alert box's delegate for one update offer: reports the update button.
class VersionBoxAnswer final : public QObject, public MyAlertVideDelegate
{
public:
    VersionBoxAnswer(QObject *parent, HomeAlertPresenter::Answer answer)
        : QObject(parent)
        , m_answer(std::move(answer))
    {
    }
    void myAlertView(MyAlertView *, int clickedButtonAtIndex) override
    {
        m_answer(clickedButtonAtIndex);
    }

private:
    HomeAlertPresenter::Answer m_answer;
};

/// A "goal" the service sent as a whole number (or a text of one).
std::optional<int> goalOf(const ReplyValue &value)
{
    if (value.isNumber())
        return intValueOf(value);
    bool ok = false;
    const int goal = value.isString() ? value.toString().trimmed().toInt(&ok) : 0;
    return ok ? std::optional<int>(goal) : std::nullopt;
}
} // namespace

void HomeAlertPresenter::present(const Alert &alert, Answer answer)
{
    if (alert.kind == Kind::Box) {
        // The answer lives as long as its box: a declined offer reports nothing.
        auto *delegate = new VersionBoxAnswer(nullptr, std::move(answer));
        if (MyAlertView *box = MyAlertView::showWithMessage(alert.message, delegate, alert.cancelButtonTitle,
                                                            alert.otherButtonTitles.value(0)))
            delegate->setParent(box);
        else
            delete delegate;
        return;
    }
    auto *view = new AlertView(alert.title, alert.message, alert.cancelButtonTitle, alert.otherButtonTitles,
                               [answer](AlertView *, int index) { answer(index); });
    view->setTag(alert.tag);
    if (!view->showOn())
        delete view;
}

void HomeRequests::setExitHook(ExitHook hook)
{
    exitHook() = hook ? std::move(hook) : [](int status) { QCoreApplication::exit(status); };
}

HomeRequests::HomeRequests(HomeRequestsFeedback *feedback, HomeAlertPresenter *presenter, QObject *parent)
    : QObject(parent)
    , m_feedback(feedback)
    , m_presenter(presenter)
    , m_appVersion(QCoreApplication::applicationVersion())
{
}

HomeRequests::~HomeRequests() = default;

HomeAlertPresenter &HomeRequests::presenter()
{
    static HomeAlertPresenter real;
    return m_presenter ? *m_presenter : real;
}

void HomeRequests::showAlert(const HomeAlertPresenter::Alert &alert)
{
    QPointer<HomeRequests> self(this);
    const int tag = alert.tag;
    presenter().present(alert, [self, tag](int index) {
        if (self)
            self->alertAnswered(tag, index);
    });
}

void HomeRequests::alertAnswered(int tag, int buttonIndex)
{
    if (tag == kClockAlertTag) {
        exitHook()(0);
    } else if (tag == kConsentAlertTag) {
        if (buttonIndex == 0) {
            exitHook()(0);
            return;
        }
        Settings &settings = Settings::standard();
        settings.setBool(kPrivacy, true);
        settings.sync();
    } else {
        versionAlertAnswered(buttonIndex);
    }
}

void HomeRequests::loadUnReadMessageData()
{
    const auto member = StepSyncController::memberWithToken();
    if (!member)
        return;
    APIClient::sharedClient()->requestPath(
        {}, requestFields(QStringLiteral("message_count"), *member),
        [this](const ReplyValue &reply) {
            if (ResponseState::responseStateWithDic(reply).isSuccess()) {
                unreadReplied(objectForKeyNotNull(reply, QStringLiteral("info")));
            } else if (m_unReadRequestCount < kRetries) {
                ++m_unReadRequestCount;
                MainQueue::async(this, [this] { loadUnReadMessageData(); });
            }
        },
        [this](const APIError &) { m_feedback->showNetworkNotAvailable(); }, this);
}

void HomeRequests::unreadReplied(const ReplyValue &info)
{
    RefusedFigures refused(QLatin1StringView("message_count"));
    if (auto member = AppDelegate::instance().userInfo()) {
        // Points that are no figure in range are none.
        member->setScore(int(refused.integer(QLatin1StringView("score"), objectForKeyNotNull(info, QStringLiteral("score")), 0,
                                             kMaxPoints)
                                 .value_or(0)));
        AppDelegate::instance().setUserInfo(member);
    }
    // Whole seconds first, so that 1800 s is still in time and 1801 s is not. A service time
    // too far off to subtract is as far off as a difference can be.
    const qint64 serviceTime = int64ValueOf(objectForKeyNotNull(info, QStringLiteral("time")));
    const qint64 nowSeconds = Clock::current()->now().toSecsSinceEpoch();
    qint64 difference = 0;
    if (qSubOverflow(nowSeconds, serviceTime, &difference))
        difference = serviceTime < 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    const float skew = float(difference);
    if (skew > kClockToleranceSeconds || skew < -kClockToleranceSeconds) {
        showAlert({HomeAlertPresenter::Kind::System, kClockAlertTag, {},
                   QStringLiteral("手机系统时间与北京时间有差别，请校对时间，以免影响您的比赛数据!"),
                   QStringLiteral("确定"), {}});
    }
    // Each count is one in range or none (0); the message centre reads them as kept here.
    const auto count = [&](QLatin1StringView field) {
        return int(refused.integer(field, objectForKeyNotNull(info, field), 0, kMaxUnread).value_or(0));
    };
    const int system = count(QLatin1StringView("sys_count"));
    const int praise = count(QLatin1StringView("praise_count"));
    const int comment = count(QLatin1StringView("comm_count"));
    m_feedback->setUnreadCount(system + praise + comment);
    Settings &settings = Settings::standard();
    settings.setInt(QStringLiteral("unReadSystem"), system);
    settings.setInt(QStringLiteral("unReadPraise"), praise);
    settings.setInt(QStringLiteral("unReadComment"), comment);
    settings.sync();
    m_unReadRequestCount = 0;
}

void HomeRequests::loadTodayRankData()
{
    const auto member = StepSyncController::memberWithToken();
    if (!member)
        return;
    APIClient::sharedClient()->requestPath(
        {}, requestFields(QStringLiteral("today_rank"), *member),
        [this](const ReplyValue &reply) {
            if (ResponseState::responseStateWithDic(reply).isSuccess()) {
                refreshTodayRankWithDic(objectForKeyNotNull(reply, QStringLiteral("info")));
                m_todayRankRequestCount = 0;
            } else if (m_todayRankRequestCount < kRetries) {
                ++m_todayRankRequestCount;
                MainQueue::async(this, [this] { loadTodayRankData(); });
            }
        },
        [this](const APIError &) { m_feedback->showNetworkNotAvailable(); }, this);
}

void HomeRequests::refreshTodayRankWithDic(const ReplyValue &info)
{
    RefusedFigures refused(QLatin1StringView("today_rank"));
    const auto fill = [this, &info, &refused](int type, const QString &key, const QString &name, TodayRankSummaryModel &model) {
        const ReplyValue half = objectForKeyNotNull(info, key);
        model = TodayRankSummaryModel{
            name, figureText(refused, QLatin1StringView("nums"), objectForKeyNotNull(half, QStringLiteral("nums")), 0, kMaxPlace),
            figureText(refused, QLatin1StringView("rank"), objectForKeyNotNull(half, QStringLiteral("rank")), 1, kMaxPlace),
            figureText(refused, QLatin1StringView("pace"), objectForKeyNotNull(half, QStringLiteral("pace")), 0, kMaxDaySteps)};
        // Without steps today the rank means nothing to the member; the summary keeps it.
        const bool walked = !model.matchSteps.isEmpty() && model.matchSteps != QLatin1String("0");
        m_feedback->setRankTexts(type, model.matchNums, walked && !model.matchRank.isEmpty() ? model.matchRank : QStringLiteral("--"));
    };
    fill(1, QStringLiteral("group"), QStringLiteral("今日小组排名"), m_todayGroupModel);
    fill(2, QStringLiteral("comp"), QStringLiteral("今日机构排名"), m_todayCompanyModel);
}

void HomeRequests::getConfigInfoFromServer()
{
    const auto member = StepSyncController::memberWithToken();
    if (!member)
        return;
    const QString today = Clock::current()->now().toString(QStringLiteral("yyyyMMdd"));
    Settings &settings = Settings::standard();
    if (settings.contains(kConfigDate) && settings.stringValue(kConfigDate).toInt() >= today.toInt())
        return;
    APIClient::sharedClient()->requestPath(
        {}, requestFields(QStringLiteral("default_config"), *member),
        [this](const ReplyValue &reply) {
            // The status is not consulted; a reply without a goal keeps the one the member has.
            const std::optional<int> goal = goalOf(objectForKeyNotNull(objectForKeyNotNull(reply, QStringLiteral("info")),
                                                                       QStringLiteral("goal")));
            auto member = AppDelegate::instance().userInfo();
            if (!goal || !member)
                return;
            member->setGoal(*goal < 0 ? kDefaultGoal : *goal);
            AppDelegate::instance().setUserInfo(member);
            m_feedback->refreshThreeDataUI();
        },
        [this](const APIError &) { m_feedback->showNetworkNotAvailable(); }, this);
    // Marked at sending: a failed day is not asked again before the next one.
    settings.setString(kConfigDate, today);
    settings.sync();
}

void HomeRequests::showUserPrivacyAlert()
{
    if (Settings::standard().contains(kPrivacy))
        return;
    showAlert({HomeAlertPresenter::Kind::System, kConsentAlertTag, QStringLiteral("提示"),
               QStringLiteral("本软件将收集您的运动数据用于竞赛排名"), QStringLiteral("退出"), {QStringLiteral("接受")}});
}

void HomeRequests::checkVersion()
{
    const QDateTime now = Clock::current()->now();
    const QDateTime stored = Settings::standard().dateValue(kUpdateTime);
    const QDateTime last = stored.isValid() ? stored : now.addSecs(-90000);
    // "updateTime" is written only when the member takes an update, so a declined offer comes
    // back. One ahead of now is from before the clock was set back: it holds nothing back.
    const qint64 since = last.msecsTo(now);
    if (since >= 0 && since < kVersionInterval * 1000)
        return;
    const auto member = AppDelegate::instance().userInfo();
    if (!member || member->vcode().isEmpty())
        return;
    const QVariantMap fields{{QStringLiteral("func"), QStringLiteral("check")},
                             {QStringLiteral("user_id"), QString::number(member->userId())},
                             {QStringLiteral("vcode"), member->vcode()},
                             {QStringLiteral("type"), QStringLiteral("1")}};
    APIClient::sharedClient()->requestPath(
        {}, fields,
        [this](const ReplyValue &reply) {
            const ResponseState state = ResponseState::responseStateWithDic(reply);
            if (!state.isSuccess() || state.status() == 1)
                return;
            const ReplyValue info = objectForKeyNotNull(reply, QStringLiteral("info"));
            m_versionUrl = textForKey(info, QStringLiteral("url"));
            compareVersion(textForKey(info, QStringLiteral("version")), textForKey(info, QStringLiteral("force_update")),
                           textForKey(info, QStringLiteral("desc")));
        },
        [this](const APIError &) { m_feedback->showNetworkNotAvailable(); }, this);
}

int HomeRequests::versionNumber(const QString &version)
{
    QString digits = version;
    digits.remove(QLatin1Char('.'));
    qsizetype end = 0;
    while (end < digits.size() && end < 9 && digits.at(end).isDigit())
        ++end;
    return end ? digits.left(end).toInt() : 0;
}

void HomeRequests::compareVersion(const QString &version, const QString &forceUpdate, const QString &desc)
{
    const int app = versionNumber(m_appVersion);
    if (app >= versionNumber(version))
        return;
    HomeAlertPresenter::Alert alert{HomeAlertPresenter::Kind::Box, 0, {}, {}, {}, {}};
    if (!forceUpdate.isEmpty() && app <= versionNumber(forceUpdate)) {
        alert.message = desc;
        alert.cancelButtonTitle = QStringLiteral("强制升级");
    } else {
        alert.message = QStringLiteral("发现新版本%1").arg(version);
        alert.cancelButtonTitle = QStringLiteral("取消");
        alert.otherButtonTitles = {QStringLiteral("升级")};
    }
    showAlert(alert);
}

void HomeRequests::versionAlertAnswered(int buttonIndex)
{
    Settings &settings = Settings::standard();
    settings.setDate(kUpdateTime, Clock::current()->now());
    settings.sync();
    if (buttonIndex != 1 || m_versionUrl.isEmpty())
        return;
    // Only a whole web address reaches the system opener.
    const QUrl url(m_versionUrl, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty())
        FQSystemService::sharedService().openURL(m_versionUrl);
}

void HomeRequests::resetForLogin()
{
    m_unReadRequestCount = 0;
    m_todayRankRequestCount = 0;
}

#include "moc_homerequests.cpp"
