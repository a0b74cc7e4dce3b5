/*
 * Keeps one root screen, the screens presented over it and an overlay layer as child widgets of a
 * fixed-size window. Screens are held through QPointers, so one deleted elsewhere reads as null.
 * Presenting and dismissing link the two screens both ways, begin their appearance calls before
 * the widgets change and end them after. These calls are made only while the window is visible;
 * otherwise showEvent() later reports the appearance of whichever screen is then on top.
 */
#include "window.h"

#include "memoryrelease.h"
#include "phonestyle.h"
#include "platform/config.h"
#include "viewcontroller.h"

#include <QResizeEvent>

#include <algorithm>

namespace {
QPointer<Window> s_keyWindow;
const QSize kDefaultScreenSize(375, 667);

// Appearing counts as live, so a screen that presents another from within its own appearance is
// still told to disappear.
bool isLive(ViewController *vc)
{
    return vc && (vc->appearance() == ViewController::Appearance::Appeared
                  || vc->appearance() == ViewController::Appearance::Appearing);
}
} // namespace

Window::Window(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("keyWindow"));
    // Whatever a screen does not draw itself is drawn as on a phone, not as a desktop.
    PhoneStyle::install();
    setScreenSize(logicalScreenSize());
}

Window::~Window() = default;

Window *Window::keyWindow()
{
    return s_keyWindow;
}

void Window::makeKeyAndVisible()
{
    // Set before show(), whose showEvent() runs the top screen's appearance hooks: they can
    // already find this window through keyWindow().
    s_keyWindow = this;
    show();
}

QSize Window::mainScreenSize()
{
    const Window *key = keyWindow();
    return key ? key->screenSize() : logicalScreenSize();
}

// The setting counts only as a whole: "320x480" splits at index 3 and is taken, while "200x480"
// misses the minimum width of 240 and "375x66" has a side read as 0, so both give 375x667.
QSize Window::logicalScreenSize()
{
    // "WIDTHxHEIGHT", each three or four digits, spaces allowed around them. Read by hand:
    // a regular expression would be compiled on the way to the first frame.
    const QString text = Config::instance().value(QStringLiteral("ui/screenSize"));
    const qsizetype cross = text.indexOf(QLatin1Char('x'), 0, Qt::CaseInsensitive);
    // Four digits at most cannot overflow toInt(). A second cross lands in the right part and
    // makes it 0.
    const auto side = [](QStringView part) {
        part = part.trimmed();
        const bool digits = part.size() >= 3 && part.size() <= 4
                            && std::all_of(part.begin(), part.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
        return digits ? part.toInt() : 0;
    };
    if (cross < 0)
        return kDefaultScreenSize;
    const QSize size(side(QStringView(text).left(cross)), side(QStringView(text).mid(cross + 1)));
    return size.width() >= 240 && size.height() >= 320 ? size : kDefaultScreenSize;
}

void Window::setScreenSize(const QSize &size)
{
    m_screenSize = size;
    setFixedSize(size);
    // While the window is hidden or the size is unchanged, setFixedSize() sends no resize event at
    // once, so the children are laid out here too.
    relayout();
}

void Window::setRootViewController(ViewController *vc)
{
    if (vc == m_root)
        return;
    ViewController *old = m_root;
    // The old root's presentations go with it.
    while (!m_presented.isEmpty()) {
        ViewController *top = m_presented.takeLast();
        if (top) {
            top->m_presenting = nullptr;
            top->hide();
            top->deleteLater();
        }
    }
    // In a window that is not visible neither root gets appearance calls; showEvent() makes the
    // new one's later.
    const bool live = isVisible();
    if (old && live)
        old->beginAppearanceTransition(false, false);
    m_root = vc;
    if (vc) {
        vc->setParent(this);
        vc->setGeometry(rect());
        if (live)
            vc->beginAppearanceTransition(true, false);
        vc->show();
        // Beneath its siblings, so overlays already up stay above the new root.
        vc->lower();
    }
    if (old) {
        old->m_presented = nullptr;
        old->hide();
        if (live)
            old->endAppearanceTransition();
        old->deleteLater();
    }
    if (vc && live)
        vc->endAppearanceTransition();
}

ViewController *Window::topViewController() const
{
    for (auto it = m_presented.crbegin(); it != m_presented.crend(); ++it)
        if (*it)
            return *it;
    return m_root;
}

void Window::addOverlay(QWidget *overlay, OverlayGeometry geometry)
{
    if (!overlay)
        return;
    overlay->setParent(this);
    if (geometry == OverlayGeometry::FillWindow) {
        overlay->setGeometry(rect());
        // Remembered so that relayout() keeps it as large as the window; a Keep overlay retains
        // its own geometry.
        m_filling.append(overlay);
    }
    m_overlays.removeAll(nullptr);
    m_overlays.append(overlay);
    overlay->show();
    overlay->raise();
}

// The window's lists are not touched: their entries turn null when the deferred deletion runs, and
// later calls prune them.
void Window::removeOverlay(QWidget *overlay)
{
    if (!overlay)
        return;
    overlay->hide();
    overlay->setParent(nullptr);
    overlay->deleteLater();
}

QList<QWidget *> Window::overlays() const
{
    QList<QWidget *> alive;
    for (const auto &o : m_overlays)
        if (o)
            alive.append(o);
    return alive;
}

void Window::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void Window::relayout()
{
    if (m_root)
        m_root->setGeometry(rect());
    for (const auto &vc : std::as_const(m_presented))
        if (vc)
            vc->setGeometry(rect());
    m_filling.removeAll(nullptr);
    for (const auto &o : std::as_const(m_filling))
        o->setGeometry(rect());
}

void Window::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Minimising and restoring (spontaneous events) is the app's background and
    // activation, not the screens' disappearance: the screens keep their state.
    if (event->spontaneous())
        return;
    if (ViewController *top = topViewController()) {
        top->beginAppearanceTransition(true, false);
        top->endAppearanceTransition();
    }
}

void Window::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (event->spontaneous())
        return;
    if (ViewController *top = topViewController()) {
        top->beginAppearanceTransition(false, false);
        top->endAppearanceTransition();
    }
}

bool Window::holds(ViewController *vc) const
{
    return vc && (vc == m_root || m_presented.contains(vc));
}

// Both screens must be non-null. Nothing moves over time here: @p animated only reaches the hooks,
// and @p completion runs before the call returns.
void Window::present(ViewController *presenter, ViewController *vc, bool animated, std::function<void()> completion)
{
    presenter->m_presented = vc;
    vc->m_presenting = presenter;
    const bool live = isVisible() && isLive(presenter);
    if (live) {
        presenter->beginAppearanceTransition(false, animated);
        vc->beginAppearanceTransition(true, animated);
    }
    vc->setParent(this);
    vc->setGeometry(rect());
    m_presented.append(vc);
    vc->show();
    vc->raise();
    raiseOverlays();
    // Hidden only once the new screen is shown above it, so the window is not left bare in
    // between.
    presenter->hide();
    if (live) {
        presenter->endAppearanceTransition();
        vc->endAppearanceTransition();
    }
    if (completion)
        completion();
}

void Window::dismiss(ViewController *target, bool animated, std::function<void()> completion)
{
    ViewController *presenter = target->m_presenting;
    if (!presenter)
        return;
    // Whatever is presented above the target goes with it. If the root presents A and A presents
    // B, dismissing A makes the chain A, B: B, the one in view, disappears and the root appears,
    // while A gets no calls, having disappeared when B came.
    QList<ViewController *> chain{target};
    while (chain.last()->m_presented)
        chain.append(chain.last()->m_presented);
    ViewController *top = chain.last();
    const bool live = isVisible() && isLive(top);
    if (live) {
        top->beginAppearanceTransition(false, animated);
        presenter->beginAppearanceTransition(true, animated);
    }
    presenter->m_presented = nullptr;
    presenter->show();
    for (ViewController *vc : std::as_const(chain)) {
        // Cleared ahead of the deferred deletion, so a later forgetPresentation() for this screen
        // finds no presenter and leaves the screens alone.
        vc->m_presenting = nullptr;
        vc->m_presented = nullptr;
        vc->hide();
        m_presented.removeAll(vc);
    }
    if (live) {
        top->endAppearanceTransition();
        presenter->endAppearanceTransition();
    }
    for (ViewController *vc : std::as_const(chain))
        vc->deleteLater();
    // What the dismissed screens built (their heap, the glyphs they read) is given back as a
    // popped screen's is: a login screen gone after the sign-in holds the most.
    MemoryRelease::instance().releaseSoon();
    if (completion)
        completion();
}

// Drops @p vc from the stack without hiding it, deleting it or making its appearance calls. Its
// presenter is shown again and, in a visible window, appears in one go.
void Window::forgetPresentation(ViewController *vc)
{
    ViewController *presenter = vc->m_presenting;
    m_presented.removeAll(vc);
    m_presented.removeAll(nullptr);
    if (!presenter)
        return;
    presenter->m_presented = nullptr;
    presenter->show();
    if (isVisible()) {
        presenter->beginAppearanceTransition(true, false);
        presenter->endAppearanceTransition();
    }
}

// Raising in list order leaves the overlay added last on top.
void Window::raiseOverlays()
{
    m_overlays.removeAll(nullptr);
    for (const auto &o : std::as_const(m_overlays))
        o->raise();
}

#include "moc_window.cpp"
