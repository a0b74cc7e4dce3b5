#include "walkingpagesview.h"

#include "stepdialview.h"
#include "syncfeedback.h"
#include "threesummary.h"
#include "todayrankpanel.h"

#include "platform/clock.h"
#include "walkingimages.h"

#include "platform/refresh/dragscrollview.h"
#include "platform/ui/images.h"
#include "platform/ui/pagerview.h"
#include "platform/ui/phonestyle.h"
#include "platform/ui/window.h"
#include "shell/app/appdelegate.h"
#include "shell/kit/fqpagecontrol.h"
#include "shell/models/userinfo.h"
#include "steps/counter/stepmanager.h"
#include "steps/sync/servicedays.h"
#include "platform/ui/shownlabel.h"

#include <QFontMetrics>
#include <QLabel>
#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QScopedValueRollback>

#include <algorithm>

namespace {
/// On a 480-point screen the pages and the panel scroll: the content is this much higher.
constexpr int kShortScreenExtra = 88;
constexpr int kPageControlHeight = 20;
constexpr int kBadgeSize = 16;
constexpr int kBadgeFontPoints = 9;
// The room either side of the count in a badge wider than round.
constexpr int kBadgePadding = 6;

struct Member
{
    int goal = 0;
    int userId = 0;
};

Member currentMember()
{
    const auto member = AppDelegate::instance().userInfo();
    return member ? Member{member->goal(), member->userId()} : Member{};
}

/// The unread badge: a red disc under its count.
class BadgeView final : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xff, 0x3b, 0x30));
        const qreal radius = std::min(width(), height()) / 2.0;
        p.drawRoundedRect(QRectF(rect()), radius, radius);
    }
};

QPushButton *makeBarButton(QWidget *parent, const QString &name, const QString &icon)
{
    loadWalkingImages();
    auto *button = new QPushButton(parent);
    button->setObjectName(name);
    makeClearButton(button);
    button->setIcon(Images::icon(icon));
    button->setIconSize(QSize(22, 22));
    return button;
}
} // namespace

WalkingPagesView::WalkingPagesView(QWidget *parent)
    : QWidget(parent)
    , m_bar(new QWidget(this))
    , m_messagesButton(makeBarButton(m_bar, QStringLiteral("messagesButton"), QStringLiteral("walk_message_icon")))
    , m_badge(new BadgeView(m_bar))
    , m_badgeLabel(new ShownLabel(m_badge))
    , m_titleButton(new QPushButton(QStringLiteral("手机计步"), m_bar))
    , m_historyButton(makeBarButton(m_bar, QStringLiteral("historyButton"), QStringLiteral("walk_history_icon")))
    , m_contentScroll(new DragScrollView(this))
    , m_container(m_contentScroll->contentView())
    , m_pager(new PagerView(m_container))
    , m_pageControl(new FQPageControl(m_container))
    , m_rankPanel(new TodayRankPanel(m_container))
{
    setObjectName(QStringLiteral("walkingPagesView"));
    m_bar->setObjectName(QStringLiteral("walkingBar"));
    m_titleButton->setObjectName(QStringLiteral("titleBtn"));
    makeClearButton(m_titleButton);
    setTextColour(m_titleButton, Qt::white);
    QFont titleFont = m_titleButton->font();
    titleFont.setPointSize(17);
    m_titleButton->setFont(titleFont);
    m_badge->setObjectName(QStringLiteral("unReadImageView"));
    m_badge->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_badgeLabel->setObjectName(QStringLiteral("unReadLabel"));
    m_badgeLabel->setTextFormat(Qt::PlainText);
    m_badgeLabel->setAlignment(Qt::AlignCenter);
    setTextColour(m_badgeLabel, Qt::white);
    QFont badgeFont = m_badgeLabel->font();
    badgeFont.setPointSize(kBadgeFontPoints);
    m_badgeLabel->setFont(badgeFont);
    m_badge->hide();
    connect(m_messagesButton, &QPushButton::clicked, this, &WalkingPagesView::messagesClicked);
    connect(m_historyButton, &QPushButton::clicked, this, &WalkingPagesView::historyClicked);

    m_contentScroll->setObjectName(QStringLiteral("contentScrollView"));
    m_pager->setObjectName(QStringLiteral("scrollView"));
    m_pager->setPagingEnabled(true);
    // The two earlier days are off the screen at start: their widgets are made when the
    // member first pages toward them (or something reads them), not before the first frame.
    for (int day = WalkingDayPage::BeforeYesterday; day <= WalkingDayPage::Today; ++day) {
        m_pages[day] = new WalkingDayPage(WalkingDayPage::Day(day), m_pager->contentView(),
                                          day == WalkingDayPage::Today ? WalkingDayPage::Build::Now
                                                                       : WalkingDayPage::Build::WhenNeeded);
        // The pages are clear; the sky under them is this view's.
        m_pages[day]->setBackdrop(this);
    }
    m_pageControl->setObjectName(QStringLiteral("pageControl"));
    m_pageControl->setNumberOfPages(3);
    // The indicator follows the pager; it takes no touches of its own.
    m_pageControl->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(m_pager, &PagerView::settled, this, [this](int page, int offset) {
        // Only a page that came to rest exactly on its place moves the indicator.
        const int w = m_pager->width();
        if (w > 0 && offset % w == 0 && page >= 0 && page < 3)
            m_pageControl->setCurrentPage(page);
        Q_EMIT pageSettled(page);
    });
    connect(m_pager, &PagerView::contentOffsetChanged, this, &WalkingPagesView::buildPagesInSight);
    connect(m_rankPanel, &TodayRankPanel::tapped, this, &WalkingPagesView::rankTapped);

    WalkingDayPage *today = m_pages[WalkingDayPage::Today];
    m_syncFeedback = new SyncFeedback(today->dialArea(), today->stepTextLabel(), this);
    m_repeatRemind = new ShownLabel(QStringLiteral("今日步数已由其他计步方式上传"), today->dialArea());
    m_repeatRemind->setObjectName(QStringLiteral("healthDataRepetRemindView"));
    m_repeatRemind->setTextFormat(Qt::PlainText);
    m_repeatRemind->setAlignment(Qt::AlignCenter);
    m_repeatRemind->setWordWrap(true);
    setTextColour(m_repeatRemind, Qt::white);
    QFont remindFont = m_repeatRemind->font();
    remindFont.setPointSize(12);
    m_repeatRemind->setFont(remindFont);
    m_repeatRemind->hide();

    initializationSetting();
}

WalkingPagesView::~WalkingPagesView() = default;

void WalkingPagesView::showSummaries(const ThreeSummary &today, const ThreeSummary &yesterday,
                                     const ThreeSummary &bfYesterday)
{
    const std::array<std::pair<WalkingDayPage::Day, const ThreeSummary *>, 3> order{
        {{WalkingDayPage::Today, &today}, {WalkingDayPage::Yesterday, &yesterday}, {WalkingDayPage::BeforeYesterday, &bfYesterday}}};
    for (const auto &[day, summary] : order) {
        m_pages[day]->showSummary(*summary);
        drawDial(day, QString::asprintf("%d", int(summary->pace.toLongLong())));
    }
    initializationSetting();
}

void WalkingPagesView::drawDial(WalkingDayPage::Day day, const QString &steps)
{
    WalkingDayPage *page = m_pages[day];
    if (day == WalkingDayPage::Today && Window::logicalScreenSize().height() > WalkingDayPage::kTallHeight
        && page->dial()->width() == StepDialView::kDesignWidth)
        return;
    page->drawDial(steps, currentMember().goal);
}

void WalkingPagesView::stepChanged(const StepManager &manager)
{
    const int count = manager.todayStep();
    const QString text = QString::asprintf("%d", count);
    if (count - m_tempStep >= kRedrawJump)
        drawDial(WalkingDayPage::Today, text);
    m_tempStep = count;
    if (count == kRedrawJump)
        drawDial(WalkingDayPage::Today, text);
    const int fiftieth = currentMember().goal / StepDialView::kMaxTicks;
    if (fiftieth == 0)
        return;
    if (m_wPercent != 0 && count % fiftieth == 0)
        drawDial(WalkingDayPage::Today, text);
    // The duration reads as the day pages' summaries read it ("1分", not "0时1分"), whichever drew last.
    m_pages[WalkingDayPage::Today]->showLiveFigures(count, formatedTotalTimeWithSteps(int(manager.activeSeconds())),
                                                   manager.burnCalarie(), manager.totalLength());
}

void WalkingPagesView::catchUp(const StepManager &manager)
{
    const int count = manager.todayStep();
    drawDial(WalkingDayPage::Today, QString::asprintf("%d", count));
    m_tempStep = count; // drawn already: no second draw for the jump
    stepChanged(manager);
}

void WalkingPagesView::resetTodayLabels()
{
    WalkingDayPage *today = m_pages[WalkingDayPage::Today];
    // The duration reads a zero and a double quote, as it always has after a login.
    today->showLiveFigures(0, QStringLiteral("0\""), 0, 0);
}

void WalkingPagesView::buildPagesInSight()
{
    // Mid-layout the pages may not stand at their places yet: the pass ends on today's page.
    const int w = m_pager->width();
    if (m_layingOut || w <= 0)
        return;
    const int offset = m_pager->contentOffset();
    for (WalkingDayPage *page : m_pages) {
        const int left = page->day() * w;
        if (!page->isBuilt() && left < offset + w && left + w > offset)
            page->build();
    }
}

void WalkingPagesView::initializationSetting()
{
    const QScopedValueRollback layingOut(m_layingOut, true);
    const QSize screen = Window::logicalScreenSize();
    const int w = screen.width();
    const bool tall = screen.height() > WalkingDayPage::kTallHeight;
    const bool wide = tall && w == WalkingDayPage::kWideWidth;
    layoutBar();

    // The pages and the panel share the container; on the shortest screen it scrolls.
    const int visible = m_contentScroll->height();
    const int contentHeight = screen.height() == 480 ? visible + kShortScreenExtra : visible;
    m_contentScroll->setContentLength(contentHeight);
    m_contentScroll->springBack();
    m_rankPanel->layoutFor(w, wide);
    const int panelBottom = (tall ? visible : contentHeight) - 3;
    m_rankPanel->move(0, panelBottom - m_rankPanel->height());
    m_pageControl->setGeometry(0, m_rankPanel->y() - 5 - kPageControlHeight, w, kPageControlHeight);

    const int pageHeight = std::max(0, m_pageControl->y());
    m_pager->setGeometry(0, 0, w, pageHeight);
    m_pager->setContentWidth(3 * w);
    for (WalkingDayPage *page : m_pages) {
        page->move(page->day() * w, 0);
        m_wPercent = page->layoutFor(screen, pageHeight);
    }
    m_pager->setContentOffset(2 * w);

    QWidget *todayArea = m_pages[WalkingDayPage::Today]->dialArea();
    m_syncFeedback->layoutFor(todayArea->width(), todayArea->height());
    m_repeatRemind->setGeometry(0, wide ? 90 : tall ? 70 : 50, todayArea->width(), 40);

    m_pageControl->setCurrentPage(WalkingDayPage::Today);
    const Member member = currentMember();
    const QDateTime now = Clock::current()->now();
    m_pages[WalkingDayPage::Today]->setDateGoalAndMember(ServiceDays::todayDate(now), member.goal, member.userId);
    m_pages[WalkingDayPage::Yesterday]->setDateGoalAndMember(ServiceDays::yesterdayDate(now), member.goal, member.userId);
    m_pages[WalkingDayPage::BeforeYesterday]->setDateGoalAndMember(ServiceDays::bfYesterdayDate(now), member.goal,
                                                                   member.userId);
}

void WalkingPagesView::setUnreadCount(int count)
{
    m_badge->hide();
    m_badgeLabel->clear();
    if (count == 0)
        return;
    m_badgeLabel->setText(QString::asprintf("%d", count));
    layoutBar();
    m_badge->show();
}

void WalkingPagesView::setTitle(const QString &title)
{
    m_titleButton->setText(title);
}

void WalkingPagesView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_bar->setGeometry(0, 0, width(), kBarHeight);
    m_contentScroll->setGeometry(0, kBarHeight, width(), std::max(0, height() - kBarHeight));
    initializationSetting();
}

void WalkingPagesView::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    paintBackdrop(p, event->rect());
}

void WalkingPagesView::paintBackdrop(QPainter &painter, const QRect &area) const
{
    // The sky spans the whole view whatever part is painted.
    QLinearGradient sky(0, 0, 0, height());
    sky.setColorAt(0, QColor(0x1f, 0xb5, 0xc6));
    sky.setColorAt(1, QColor(0x12, 0x91, 0xa2));
    painter.fillRect(area, sky);
}

void WalkingPagesView::layoutBar()
{
    const int w = m_bar->width();
    m_messagesButton->setGeometry(4, 0, kBarHeight, kBarHeight);
    // The badge grows to the left with its count, over its own button and never off the bar;
    // a count wider than that room is drawn in a smaller face.
    const int badgeRight = m_messagesButton->geometry().right() - 2;
    QFont badgeFont = m_badgeLabel->font();
    badgeFont.setPointSize(kBadgeFontPoints);
    const auto needed = [this](const QFont &font) {
        return QFontMetrics(font).horizontalAdvance(m_badgeLabel->text()) + kBadgePadding;
    };
    while (needed(badgeFont) > badgeRight + 1 && badgeFont.pointSize() > 1)
        badgeFont.setPointSize(badgeFont.pointSize() - 1);
    m_badgeLabel->setFont(badgeFont);
    const int badgeWidth = std::clamp(needed(badgeFont), kBadgeSize, badgeRight + 1);
    m_badge->setGeometry(badgeRight + 1 - badgeWidth, 4, badgeWidth, kBadgeSize);
    m_badgeLabel->setGeometry(m_badge->rect());
    m_titleButton->setGeometry(kBarHeight + 8, 0, std::max(0, w - 2 * (kBarHeight + 8)), kBarHeight);
    m_historyButton->setGeometry(w - kBarHeight - 4, 0, kBarHeight, kBarHeight);
    m_badge->raise();
}

#include "moc_walkingpagesview.cpp"
