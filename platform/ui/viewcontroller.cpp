/*
 * Gives a screen its life cycle: its view loads once, on first need, and its appearance moves
 * through four states that are passed down to its child screens. Containers adopt children, swap
 * them through transitionChild() so that the callbacks match the container's own state, and
 * release them afterwards. Presentation is settled at the topmost container of a screen, and the
 * window is asked to carry it out. Each begin of a transition is meant to be followed by an end,
 * which completes whichever direction is under way.
 */
#include "viewcontroller.h"

#include "memoryrelease.h"
#include "navigationcontroller.h"
#include "tabbarcontroller.h"
#include "window.h"

#include "platform/uithread.h"

#include <QLoggingCategory>
#include <QStackedWidget>

Q_LOGGING_CATEGORY(lcUi, "korvane.ui", QtWarningMsg)

namespace {

// Qt shows a widget's children with it, but leaves hidden a child made under a parent
// already on screen. A view may load while shown: what it built then is shown as if it
// had been built first, and what it hid on purpose stays hidden.
void showChildrenMadeWhileShown(QWidget *view)
{
    const auto descendants = view->findChildren<QWidget *>(); // parents before their children
    QList<QPointer<QWidget>> pending(descendants.cbegin(), descendants.cend());
    // The order matters because a widget is shown only when its parent is visible by then. One
    // under a hidden parent is left alone and shows together with that parent, and separate
    // windows such as dialogs must not pop up here.
    for (const QPointer<QWidget> &w : std::as_const(pending)) // a show event may delete a later one
        if (w && !w->testAttribute(Qt::WA_WState_ExplicitShowHide) && !w->isWindow()
            && w->parentWidget()->isVisible())
            w->show();
}

} // namespace

ViewController::ViewController(QWidget *parent)
    : QWidget(parent)
{
    UiThread::check(Q_FUNC_INFO);
}

ViewController::~ViewController()
{
    // A presented screen deleted without a dismissal gives its presenter back.
    if (m_presenting)
        if (Window *w = hostWindow())
            w->forgetPresentation(this);
}

void ViewController::loadViewIfNeeded()
{
    if (m_loaded)
        return;
    // Set before viewDidLoad(), so that a call made from inside it returns at once instead of
    // loading a second time.
    m_loaded = true;
    viewDidLoad();
    if (isVisible())
        showChildrenMadeWhileShown(this);
}

void ViewController::setTitle(const QString &title)
{
    if (m_title == title)
        return;
    m_title = title;
    Q_EMIT titleChanged(title);
}

NavigationController *ViewController::navigationController() const
{
    // The search starts at the parent, so a navigation controller asked for its own finds the one
    // around it, not itself; the nearest wins.
    for (ViewController *vc = m_parentViewController; vc; vc = vc->m_parentViewController)
        if (auto *nav = qobject_cast<NavigationController *>(vc))
            return nav;
    return nullptr;
}

TabBarController *ViewController::tabBarController() const
{
    for (ViewController *vc = m_parentViewController; vc; vc = vc->m_parentViewController)
        if (auto *tabs = qobject_cast<TabBarController *>(vc))
            return tabs;
    return nullptr;
}

ViewController *ViewController::presentationRoot()
{
    // Presentation links are read from the outermost container, so a screen nested in tabs or a
    // navigation stack gets the same answer as the container itself.
    ViewController *vc = this;
    while (vc->m_parentViewController)
        vc = vc->m_parentViewController;
    return vc;
}

Window *ViewController::hostWindow() const
{
    return qobject_cast<Window *>(window());
}

// Every check runs before the window is called, so a refusal changes nothing and returns false
// without running the completion.
bool ViewController::presentViewController(ViewController *vc, bool animated, Completion completion)
{
    ViewController *root = presentationRoot();
    Window *w = root->hostWindow();
    if (!vc || vc == this || vc == root || vc->m_presenting || vc->m_parentViewController) {
        qCWarning(lcUi) << "refused to present" << vc << ": it is already shown";
        return false;
    }
    if (root->m_presented) {
        qCWarning(lcUi) << "refused to present" << vc << "while" << root->m_presented.data() << "is presented";
        return false;
    }
    if (!w || !w->holds(root)) {
        qCWarning(lcUi) << "refused to present" << vc << "from a screen that is not in a window";
        return false;
    }
    w->present(root, vc, animated, std::move(completion));
    return true;
}

void ViewController::dismissViewController(bool animated, Completion completion)
{
    ViewController *root = presentationRoot();
    // What the root presents goes first, then the root itself. If A presents B, a call on either
    // dismisses B; once B presents C, a call on B dismisses C. With nothing to dismiss, the
    // completion is not run.
    ViewController *target = root->m_presented ? root->m_presented.data() : (root->m_presenting ? root : nullptr);
    Window *w = root->hostWindow();
    if (!target || !w)
        return;
    w->dismiss(target, animated, std::move(completion));
}

ViewController *ViewController::presentedViewController() const
{
    ViewController *root = const_cast<ViewController *>(this)->presentationRoot();
    return root->m_presented;
}

ViewController *ViewController::presentingViewController() const
{
    ViewController *root = const_cast<ViewController *>(this)->presentationRoot();
    return root->m_presenting;
}

void ViewController::beginAppearanceTransition(bool appearing, bool animated)
{
    if (appearing) {
        // Repeating the current direction does nothing, but a transition may turn round halfway:
        // Appearing can go straight to Disappearing.
        if (m_appearance == Appearance::Appeared || m_appearance == Appearance::Appearing)
            return;
        // Loading comes before the state changes, so children swapped in during viewDidLoad() get
        // no callbacks then; the loop below reaches those that appearanceChildren() lists.
        loadViewIfNeeded();
        m_appearance = Appearance::Appearing;
        m_transitionAnimated = animated;
        viewWillAppear(animated);
    } else {
        if (m_appearance == Appearance::Disappeared || m_appearance == Appearance::Disappearing)
            return;
        m_appearance = Appearance::Disappearing;
        m_transitionAnimated = animated;
        viewWillDisappear(animated);
    }
    // Read after the hook, which may have changed the children. A child the hook already started
    // ignores the second call.
    const auto children = appearanceChildren();
    for (ViewController *child : children)
        child->beginAppearanceTransition(appearing, animated);
}

void ViewController::endAppearanceTransition()
{
    if (m_appearance == Appearance::Appearing) {
        // The state is settled before the hook runs, so an end called again from inside the hook
        // stops at the last branch. The animated flag comes from the matching begin.
        m_appearance = Appearance::Appeared;
        viewDidAppear(m_transitionAnimated);
    } else if (m_appearance == Appearance::Disappearing) {
        m_appearance = Appearance::Disappeared;
        viewDidDisappear(m_transitionAnimated);
    } else {
        return;
    }
    const auto children = appearanceChildren();
    for (ViewController *child : children)
        child->endAppearanceTransition();
}

// Swaps one child for another, either of which may be null, with callbacks that fit this
// container's state. The swap itself runs in every state.
void ViewController::transitionChild(ViewController *from, ViewController *to, bool animated,
                                     const std::function<void()> &swap)
{
    switch (m_appearance) {
    case Appearance::Appeared:
        // On screen, both children hear that the change is coming before the swap and that it is
        // done after it.
        if (from)
            from->beginAppearanceTransition(false, animated);
        if (to)
            to->beginAppearanceTransition(true, animated);
        swap();
        if (from)
            from->endAppearanceTransition();
        if (to)
            to->endAppearanceTransition();
        break;
    case Appearance::Appearing:
        // Our own end will finish the new child's appearance.
        if (from) {
            from->beginAppearanceTransition(false, animated);
            from->endAppearanceTransition();
        }
        swap();
        if (to)
            to->beginAppearanceTransition(true, animated);
        break;
    case Appearance::Disappearing:
    case Appearance::Disappeared:
        // If the old child was still disappearing, its end is delivered now, since after the swap
        // ours may no longer reach it; otherwise this does nothing. The new child hears nothing
        // until this container next appears.
        if (from)
            from->endAppearanceTransition();
        swap();
        break;
    }
}

void ViewController::adoptChild(ViewController *child)
{
    child->m_parentViewController = this;
}

void ViewController::releaseChild(ViewController *child)
{
    if (!child)
        return;
    // The link is cut at once because deleteLater() waits for the event loop, which also lets a
    // child whose own code is still running return from it.
    child->m_parentViewController = nullptr;
    child->hide();
    child->deleteLater();
    MemoryRelease::instance().releaseSoon();
}

QList<ViewController *> ViewController::adoptChildren(const QList<ViewController *> &current,
                                                     const QList<ViewController *> &wanted, QStackedWidget *host)
{
    // The result follows the wanted order without nulls, duplicates or newcomers held elsewhere.
    // From current [A, B] and wanted [B, C, C] comes [B, C]: C is adopted and added at the host's
    // end, and A stays until releaseChildren() is called.
    QList<ViewController *> result;
    for (ViewController *vc : wanted) {
        if (!vc || result.contains(vc))
            continue;
        if (!current.contains(vc)) {
            if (vc->parentViewController() || vc->m_presenting)
                continue;
            adoptChild(vc);
            host->addWidget(vc);
        }
        result.append(vc);
    }
    return result;
}

void ViewController::releaseChildren(const QList<ViewController *> &old, const QList<ViewController *> &kept,
                                     QStackedWidget *host)
{
    for (ViewController *vc : old) {
        if (!kept.contains(vc)) {
            // QStackedWidget only lets go of the page without deleting it, so releaseChild() has
            // to follow.
            host->removeWidget(vc);
            releaseChild(vc);
        }
    }
}

#include "moc_viewcontroller.cpp"
