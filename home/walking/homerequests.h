#pragma once

#include "competitions/ranking/todayranksummarymodel.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class ReplyValue;

/// Shows the home screen's alerts and reports the pressed button; tests answer instead.
class HomeAlertPresenter
{
public:
    enum class Kind
    {
        /// The system alert: the cancel button is index 0, the others follow.
        System,
        /// The app's own box: only the update (or lone) button reports, as index 1.
        Box,
    };
    struct Alert
    {
        Kind kind = Kind::System;
        int tag = 0;
        QString title;
        QString message;
        QString cancelButtonTitle;
        QStringList otherButtonTitles;
    };
    using Answer = std::function<void(int buttonIndex)>;

    virtual ~HomeAlertPresenter() = default;
    /// Shows @p alert on the key window.
    virtual void present(const Alert &alert, Answer answer);
};

/// What the home screen's requests show; every method may be left empty.
class HomeRequestsFeedback
{
public:
    virtual ~HomeRequestsFeedback() = default;
    /// The unread sum on the messages badge; 0 hides the badge and empties its label.
    virtual void setUnreadCount(int count) { Q_UNUSED(count) }
    /// One half of today's rank panel (type 1 group, 2 organisation): the count and rank texts.
    virtual void setRankTexts(int type, const QString &nums, const QString &rank)
    {
        Q_UNUSED(type)
        Q_UNUSED(nums)
        Q_UNUSED(rank)
    }
    /// The day pages are recomputed (a new goal).
    virtual void refreshThreeDataUI() {}
    virtual void showNetworkNotAvailable() {}
};

/// The home screen's service requests: the unread counts with the clock check
/// ("message_count"), today's rank ("today_rank"), the daily goal once a calendar day
/// ("default_config"), the consent prompt, and the version check ("check").
class HomeRequests final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HomeRequests)
public:
    static constexpr int kRetries = 3;
    static constexpr int kClockToleranceSeconds = 1800;
    static constexpr int kClockAlertTag = 1000;
    static constexpr int kConsentAlertTag = 1111;

    /// How the app ends itself (the clock alert, a declined consent); tests replace it.
    using ExitHook = std::function<void(int status)>;
    static void setExitHook(ExitHook hook);

    /// @p presenter nullptr: the real alerts.
    explicit HomeRequests(HomeRequestsFeedback *feedback, HomeAlertPresenter *presenter = nullptr,
                          QObject *parent = nullptr);
    ~HomeRequests() override;

    void loadUnReadMessageData();
    void loadTodayRankData();
    /// Fills the rank panel and the two summaries from the "today_rank" reply's "info".
    void refreshTodayRankWithDic(const ReplyValue &info);
    /// Sends "default_config" when it did not go out today (device calendar).
    void getConfigInfoFromServer();
    /// The consent prompt, while the member has not accepted.
    void showUserPrivacyAlert();
    /// The version check, at most once per 86400 s after the member pressed update.
    void checkVersion();
    /// Offers a newer version, or forces it.
    void compareVersion(const QString &version, const QString &forceUpdate, const QString &desc);
    /// The update box's answer (index 1: the update button).
    void versionAlertAnswered(int buttonIndex);
    /// At login: both retry counters start again.
    void resetForLogin();

    /// A dotted version text without its dots, read by its leading digits (0 when none).
    static int versionNumber(const QString &version);
    /// The app's own version (the application's version unless a test sets it).
    void setAppVersion(const QString &version) { m_appVersion = version; }

    const TodayRankSummaryModel &todayGroupModel() const { return m_todayGroupModel; }
    const TodayRankSummaryModel &todayCompanyModel() const { return m_todayCompanyModel; }
    QString versionUrl() const { return m_versionUrl; }
    int unReadRequestCount() const { return m_unReadRequestCount; }
    int todayRankRequestCount() const { return m_todayRankRequestCount; }

private:
    void unreadReplied(const ReplyValue &reply);
    void showAlert(const HomeAlertPresenter::Alert &alert);
    void alertAnswered(int tag, int buttonIndex);
    HomeAlertPresenter &presenter();

    HomeRequestsFeedback *m_feedback;
    HomeAlertPresenter *m_presenter;
    TodayRankSummaryModel m_todayGroupModel;
    TodayRankSummaryModel m_todayCompanyModel;
    QString m_versionUrl;
    QString m_appVersion;
    int m_unReadRequestCount = 0;
    int m_todayRankRequestCount = 0;
};
