/*
 * Keeps screens in a stacked widget, one of them selected, under a bar laid over the bottom edge.
 * Both ways of changing the selection pass through transitionChild(), whose callback sets
 * m_selected and the stack's current widget. The steps after it read m_selected, for the bar's
 * visibility and for the index signalled, so they must stay behind it.
 */
#include "tabbarcontroller.h"

#include "memoryrelease.h"
#include "navigationcontroller.h"

#include <QResizeEvent>
#include <QStackedWidget>

#include <algorithm>

TabBarController::TabBarController(QWidget *parent)
    : ViewController(parent)
{
    m_content = new QStackedWidget(this);
    m_content->setObjectName(QStringLiteral("tabContent"));
}

TabBarController::~TabBarController() = default;

void TabBarController::setViewControllers(const QList<ViewController *> &vcs)
{
    ViewController *from = m_selected;
    const QList<ViewController *> old = m_viewControllers;
    m_viewControllers = adoptChildren(old, vcs, m_content);
    for (ViewController *vc : std::as_const(m_viewControllers)) {
        auto *nav = qobject_cast<NavigationController *>(vc);
        // A stack kept from the earlier list is connected already; a second connection would run
        // the update twice.
        if (nav && !old.contains(vc))
            connect(nav, &NavigationController::viewControllersChanged, this, [this, nav] {
                if (nav == m_selected)
                    updateBarVisibility();
            });
    }
    ViewController *to = m_viewControllers.value(0);
    // When the selected screen stays first, no screen leaves or appears, so both ends are null.
    transitionChild(from == to ? nullptr : from, from == to ? nullptr : to, false, [this, to] {
        m_selected = to;
        if (to)
            m_content->setCurrentWidget(to);
    });
    // Released only once the selection has moved on, since m_selected may point at one of the old
    // screens until then.
    releaseChildren(old, m_viewControllers, m_content);
    updateBarVisibility();
    Q_EMIT selectedIndexChanged(selectedIndex());
}

int TabBarController::selectedIndex() const
{
    return int(m_viewControllers.indexOf(m_selected));
}

void TabBarController::setSelectedIndex(int index)
{
    if (index < 0 || index >= m_viewControllers.size())
        return;
    setSelectedViewController(m_viewControllers.at(index));
}

void TabBarController::setSelectedViewController(ViewController *vc)
{
    if (!vc || vc == m_selected || !m_viewControllers.contains(vc))
        return;
    // Read before the transition, whose callback overwrites m_selected.
    const bool leaves = m_selected != nullptr;
    transitionChild(m_selected, vc, false, [this, vc] {
        m_selected = vc;
        m_content->setCurrentWidget(vc);
    });
    // The tab left keeps its screens, not what they drew.
    if (leaves)
        MemoryRelease::instance().releaseSoon();
    updateBarVisibility();
    Q_EMIT selectedIndexChanged(selectedIndex());
}

bool TabBarController::isTabBarHidden() const
{
    return !m_bar || m_bar->isHidden();
}

void TabBarController::setTabBarHidden(bool hidden)
{
    m_barHiddenByCaller = hidden;
    updateBarVisibility();
}

int TabBarController::coveredBottom(const QWidget *view)
{
    for (const QWidget *up = view->parentWidget(); up; up = up->parentWidget()) {
        if (const auto *tabs = qobject_cast<const TabBarController *>(up)) {
            const QWidget *bar = tabs->m_bar;
            if (!bar || bar->isHidden())
                return 0;
            // A view 500 high whose bottom edge lies at 700 here, with the bar at 650, is covered
            // by 50.
            const int viewBottom = view->mapTo(tabs, QPoint(0, view->height())).y();
            return std::clamp(viewBottom - bar->y(), 0, view->height());
        }
        if (up->isWindow())
            break;
    }
    return 0;
}

void TabBarController::setTabBarWidget(QWidget *bar, int height)
{
    // Without this return, setting the same bar again would delete it.
    if (bar == m_bar)
        return;
    delete m_bar;
    m_bar = bar;
    m_barHeight = height;
    if (m_bar) {
        // A change of parent hides a widget; updateBarVisibility() shows it again when it may be
        // seen.
        m_bar->setParent(this);
        layoutBar();
        updateBarVisibility();
    }
}

QList<ViewController *> TabBarController::appearanceChildren() const
{
    if (m_selected)
        return {m_selected};
    return {};
}

void TabBarController::resizeEvent(QResizeEvent *event)
{
    ViewController::resizeEvent(event);
    m_content->setGeometry(rect());
    layoutBar();
}

void TabBarController::layoutBar()
{
    if (!m_bar)
        return;
    m_bar->setGeometry(0, height() - m_barHeight, width(), m_barHeight);
    m_bar->raise();
}

void TabBarController::updateBarVisibility()
{
    if (!m_bar)
        return;
    bool hidden = m_barHiddenByCaller;
    if (auto *nav = qobject_cast<NavigationController *>(m_selected)) {
        const auto stack = nav->viewControllers();
        // Starts above the root screen, which was not pushed; one hiding screen anywhere above it
        // is enough.
        for (qsizetype i = 1; i < stack.size() && !hidden; ++i)
            hidden = stack.at(i)->hidesBottomBarWhenPushed();
    }
    m_bar->setHidden(hidden);
}

#include "moc_tabbarcontroller.cpp"
