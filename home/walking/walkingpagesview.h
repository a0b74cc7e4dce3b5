#pragma once

#include "countlabel.h"
#include "walkingdaypage.h"

#include <QWidget>

#include <array>

class FQPageControl;
class PagerView;
class QLabel;
class QPushButton;
class DragScrollView;
class StepManager;
class SyncFeedback;
class TodayRankPanel;
struct ThreeSummary;

/// What the walking home screen shows: the bar with the messages control and its unread
/// badge, the step-source title and the history control; the three day pages in a
/// horizontal pager (the day before, yesterday, today) with their page indicator; today's
/// rank panel; and the sync feedback beside today's count. The screen feeds it figures
/// and listens to its signals; it draws and lays itself out.
class WalkingPagesView final : public QWidget, public CountBackdrop
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WalkingPagesView)
public:
    static constexpr int kBarHeight = 44;
    /// A phone counter jump this large redraws today's dial at once.
    static constexpr int kRedrawJump = 10;

    explicit WalkingPagesView(QWidget *parent = nullptr);
    ~WalkingPagesView() override;

    /// Draws the three pages: each page's labels, then its dial; today first. Then the layout pass.
    void showSummaries(const ThreeSummary &today, const ThreeSummary &yesterday, const ThreeSummary &bfYesterday);
    /// Redraws the dial of @p day for @p steps against the member's goal. Today's dial is left
    /// as it is on a screen taller than 568 points whose dial is still 268 points wide.
    void drawDial(WalkingDayPage::Day day, const QString &steps);
    /// Today's phone count changed: today's dial is redrawn when the count jumped by 10 or
    /// more, at exactly 10 and at each fiftieth of the goal; with a goal of 50 or more the
    /// live figures of @p manager replace today's labels.
    void stepChanged(const StepManager &manager);
    /// stepChanged() after counts nobody saw (the app was in the background): today's dial
    /// is redrawn for the count now, as one of the skipped counts may have asked for it.
    void catchUp(const StepManager &manager);
    /// Today's four labels read zero again (a login, before the new member's figures arrive).
    void resetTodayLabels();
    /// The phone count at the previous stepChanged().
    int tempStep() const { return m_tempStep; }

    /// The layout pass: the geometry for the configured screen size, today's page in view,
    /// and the date, goal and member-id labels.
    void initializationSetting();
    /// The dial scale the layout pass set (1 up to 568 points high).
    double wPercent() const { return m_wPercent; }

    /// Shows the unread badge with @p count, or hides it and empties its label for 0.
    void setUnreadCount(int count);
    void setTitle(const QString &title);

    WalkingDayPage *page(WalkingDayPage::Day day) const { return m_pages.at(day); }
    PagerView *pager() const { return m_pager; }
    FQPageControl *pageControl() const { return m_pageControl; }
    DragScrollView *contentScrollView() const { return m_contentScroll; }
    TodayRankPanel *rankPanel() const { return m_rankPanel; }
    SyncFeedback *syncFeedback() const { return m_syncFeedback; }
    QPushButton *titleButton() const { return m_titleButton; }
    QWidget *badge() const { return m_badge; }
    QLabel *badgeLabel() const { return m_badgeLabel; }
    /// The notice shown in place of today's count when the service already holds today's steps.
    QLabel *healthDataRepetRemindView() const { return m_repeatRemind; }

    /// The sky the pages are drawn over.
    void paintBackdrop(QPainter &painter, const QRect &area) const override;

Q_SIGNALS:
    void historyClicked();
    void messagesClicked();
    /// A half of today's rank panel was tapped: 100 the group, 200 the organisation.
    void rankTapped(int tag);
    /// The member swiped the pager and it came to rest on @p page.
    void pageSettled(int page);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void layoutBar();
    /// Builds the day pages the pager's offset brings into sight.
    void buildPagesInSight();

    QWidget *m_bar;
    QPushButton *m_messagesButton;
    QWidget *m_badge;
    QLabel *m_badgeLabel;
    QPushButton *m_titleButton;
    QPushButton *m_historyButton;
    DragScrollView *m_contentScroll;
    QWidget *m_container;
    PagerView *m_pager;
    std::array<WalkingDayPage *, 3> m_pages{};
    FQPageControl *m_pageControl;
    TodayRankPanel *m_rankPanel;
    SyncFeedback *m_syncFeedback;
    QLabel *m_repeatRemind;
    double m_wPercent = 1.0;
    int m_tempStep = 0;
    bool m_layingOut = false;
};
