#pragma once

#include "community/message/messageviewcontroller.h"
#include "competitions/ranking/todayrankviewcontroller.h"
#include "home/walking/homerequests.h"
#include "shell/ui/fqbaseviewcontroller.h"
#include "steps/coprocessor/coprocessorcollector.h"
#include "steps/coprocessor/zrthealthremindview.h"
#include "steps/sync/stepsynccontroller.h"

class Timer;
class WalkingPagesView;

/// The walking home screen, root of the first tab: its observers, the two 600 s timers it
/// creates, the load, appear and login sequences, and the step logic it owns (step sync,
/// coprocessor collection, the home requests and the version check).
///
/// What the screen shows is announced through its signals, so that the pages, dials and
/// sync pictures follow without the logic knowing them.
class WalkingViewController : public FQBaseViewController,
                              public StepSyncFeedback,
                              public CoprocessorFeedback,
                              public HomeRequestsFeedback,
                              public ZRTHealthRemindViewDelegate,
                              public MessageViewControllerDelegate,
                              public TodayRankViewControllerDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WalkingViewController)
public:
    static constexpr int kTimerSeconds = 600;

    /// @p presenter nullptr: the real alerts. @p systemVersion empty: this machine's.
    explicit WalkingViewController(QWidget *parent = nullptr, HomeAlertPresenter *presenter = nullptr,
                                   const QString &systemVersion = {});
    ~WalkingViewController() override;

    // Entry points of the application delegate and of other screens.
    /// Sends the day map with "upload_pace"; ignored within 1 s of the previous call.
    void uploadAction() override;
    /// The observer of "notification_upload_pedometer_data".
    void uploadPedometerData() { uploadAction(); }
    void makeSureCount();
    virtual void checkEquipmentStepCount();
    virtual void checkXiaoMiOrMisfitBanding();
    virtual void checkVersion();
    virtual void loadTodayRankData();
    /// Asks again for the summary the member's uploads wait for, if they wait for one.
    virtual void resumeAwaitedSummary();
    void loadUnReadMessageData();
    void queryMotionStepData() override;
    /// The day pages are recomputed (and today's total written for the widget).
    void refreshThreeDataUI() override;
    /// Today's phone count is shown (and written for the widget).
    void stepChanged() override;

    StepSyncController *stepSync() const { return m_stepSync; }
    CoprocessorCollector *coprocessor() const { return m_coprocessor; }
    HomeRequests *homeRequests() const { return m_requests; }
    /// What the screen shows: the day pages, the rank panel, the badge and the sync feedback.
    WalkingPagesView *pagesView() const { return m_pagesView; }

    /// The refresh timer (fires updateDataInTime) and the counter-switch timer (fires timerHandle).
    Timer *refreshTimer() const { return m_refreshTimer; }
    Timer *counterTimer() const { return m_timer; }

    /// What the screen shows now (tests; the views read the signals).
    int unreadCount() const { return m_unreadCount; }
    QString stepSourceTitle() const { return m_stepSourceTitle; }

    // Delegates.
    void finishReadWithUnReadMessage(int count) override;
    void refreshTodayRankData() override;
    void finishHealthGoSetBtnClicked() override;
    void finishHealthIgnoreBtnClicked() override;

Q_SIGNALS:
    /// The three day pages are to be recomputed from the store.
    void refreshThreeDataRequested();
    /// Today's live count is to be shown.
    void stepChangeRequested();
    /// The day changed (layout pass first).
    void dateChangeRequested();
    /// The layout pass is to run (appearing).
    void layoutRequested();
    /// A login reset today's four labels to their zero texts.
    void todayLabelsReset();
    /// The step-source title: "手机计步" or "设备计步".
    void stepSourceTitleChanged(const QString &title);
    /// The step-source marks for @p deviceType (the cloud band's icon or the caption).
    void stepSourceMarksRequested(int deviceType);
    /// The unread sum on the messages badge (0: hidden and empty).
    void unreadCountChanged(int count);
    /// One half of today's rank panel (1 group, 2 organisation).
    void rankTextsChanged(int type, const QString &nums, const QString &rank);
    /// Sync feedback: the result pictures, a cloud pull, an own band's sync.
    void syncResultImagesChanged(bool present);
    void cloudUpdateStarted(int deviceType);
    void cloudUpdateStopped(int deviceType, CloudSyncEnding ending);
    void equipmentSyncStarted();
    void equipmentSyncStopped(bool success);
    /// The band's connection ended with nothing new: the no-change picture.
    void equipmentSyncStoppedUnchanged();
    /// Today's count and caption (or, for a cloud member, the band's icon) are shown and the
    /// repeated-source notice hidden.
    void todayCountShown(bool cloudMember);
    /// The service already holds today's steps from another source: the notice replaces the count.
    void repeatedSourceNoticeShown();

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    // StepSyncFeedback, CoprocessorFeedback, HomeRequestsFeedback.
    void setSyncResultImages(bool present) override;
    void showPhoneCounterTitle() override;
    void startCloudUpdate(int deviceType) override;
    void stopCloudUpdate(int deviceType, CloudSyncEnding ending) override;
    void equipmentSyncBegan() override;
    void equipmentSyncEnded(bool success) override;
    void equipmentSyncUnchanged() override;
    void equipmentDataArrived(bool cloudMember) override;
    void showTodayCount() override;
    void showAlert(const QString &title, const QString &message) override;
    void showNetworkNotAvailable() override;
    void showToast(const QString &text) override;
    void motionCollectionAsked(bool cloudMember) override;
    void showRepeatedSourceNotice() override;
    void showHealthReminder() override;
    void dismissHealthReminders() override;
    void setUnreadCount(int count) override;
    void setRankTexts(int type, const QString &nums, const QString &rank) override;

    /// Shows the steps counted while the app was in the background.
    void catchUpPages();
    void updateDataInTime();
    void timerHandle();
    /// Arms the day's roll at the next local midnight: the pages move on whoever counts.
    void armMidnightTimer();
    void loginSuccess();
    void dateChanged();
    void setStepSourceTitle(const QString &title);
    void addObserver(const QString &name, void (WalkingViewController::*handler)());
    void showPages();
    void push(ViewController *vc);
    void openTodayRank(int tag);
    void openHistory();
    void openMessages();

    StepSyncController *m_stepSync = nullptr;
    CoprocessorCollector *m_coprocessor = nullptr;
    HomeRequests *m_requests = nullptr;
    HomeAlertPresenter *m_presenter = nullptr;
    Timer *m_refreshTimer = nullptr;
    Timer *m_timer = nullptr;
    Timer *m_midnightTimer = nullptr;
    int m_unreadCount = 0;
    QString m_stepSourceTitle;
    WalkingPagesView *m_pagesView = nullptr;
    /// Steps were counted in the background and the pages do not show them yet.
    bool m_pagesBehind = false;
};
