/*
 * Animates a series of pictures in the middle of a dimmed overlay and cuts holes in it for widgets
 * that must stay usable. showOn() gives a new view to a window; belongTo() then ties it to a
 * screen, after which events of the screen and its buttons re-cut the mask. Views are found again
 * among the window's direct children, so no list is kept and several can be up at once.
 */
#include "loadingview.h"

#include "platform/timer.h"
#include "platform/ui/images.h"
#include "platform/ui/window.h"
#include "shell/ui/shellimages.h"
#include "platform/ui/shownlabel.h"

#include <QEvent>
#include <QLabel>
#include <QRegion>
#include <QPainter>

namespace {
constexpr int kContentSize = 80;
constexpr std::chrono::milliseconds kLoop{1500};
} // namespace

LoadingView::LoadingView(QWidget *parent)
    : QWidget(parent)
{
    ensureShellImages();
    setObjectName(QStringLiteral("loadingView"));
    m_content = new QWidget(this);
    m_content->setObjectName(QStringLiteral("iamgeContentView"));
    m_content->resize(kContentSize, kContentSize);
    m_imageView = new ShownLabel(m_content);
    m_imageView->setObjectName(QStringLiteral("loadingImageView"));
    m_imageView->setAlignment(Qt::AlignCenter);
    m_imageView->setGeometry(m_content->rect());
    showFrame(1);
    m_timer = new Timer(this);
    // Frames count from 1: 1 % 20 + 1 = 2, and 20 % 20 + 1 = 1 starts the loop again.
    connect(m_timer, &Timer::timeout, this, [this] { showFrame(m_frame % kFrameCount + 1); });
    // 1500 ms over 20 frames is 75 ms each.
    m_timer->start(kLoop / kFrameCount, true);
}

LoadingView::~LoadingView() = default;

LoadingView *LoadingView::showOn(Window *window)
{
    if (!window)
        window = Window::keyWindow();
    if (!window)
        return nullptr;
    auto *view = new LoadingView;
    window->addOverlay(view);
    return view;
}

void LoadingView::hideAll(Window *window)
{
    const auto views = onWindow(window);
    for (LoadingView *view : views) {
        Window::removeOverlay(view);
    }
}

void LoadingView::hideOwnedBy(const QWidget *owner, Window *window)
{
    const auto views = onWindow(window);
    // Views without an owner hold a null pointer too, so a null argument must match nothing.
    for (LoadingView *view : views)
        if (owner && view->m_owner == owner)
            Window::removeOverlay(view);
}

void LoadingView::belongTo(QWidget *owner, const QList<QWidget *> &passThrough)
{
    m_owner = owner;
    if (!owner)
        return;
    // A screen destroyed without leaving first (its stack torn down) still takes its view.
    connect(owner, &QObject::destroyed, this, [this] {
        // Hidden at once, since the deletion waits for the event loop.
        hide();
        deleteLater();
    });
    // The owner is watched as well: a button gets no Move event of its own when the screen around
    // it moves.
    owner->installEventFilter(this);
    for (QWidget *widget : passThrough) {
        m_passThrough.append(widget);
        widget->installEventFilter(this);
    }
    updateMask();
}

bool LoadingView::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::ParentChange:
        updateMask();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void LoadingView::updateMask()
{
    QRegion covered(rect());
    bool holes = false;
    for (const QPointer<QWidget> &widget : std::as_const(m_passThrough)) {
        // Skips widgets that are gone, out of sight or in another window. While this view is not
        // yet in a window it is its own window(), and there is nothing to map through.
        if (!widget || !widget->isVisible() || widget->window() != window() || window() == this)
            continue;
        // Button and view are not ancestors of each other, so the position goes through the window
        // they share.
        covered -= QRect(mapFrom(window(), widget->mapTo(window(), QPoint())), widget->size());
        holes = true;
    }
    // Without holes the mask is dropped, or an old one would keep clipping the view.
    if (holes)
        setMask(covered);
    else
        clearMask();
}

QList<LoadingView *> LoadingView::onWindow(Window *window)
{
    if (!window)
        window = Window::keyWindow();
    if (!window)
        return {};
    return window->findChildren<LoadingView *>(QString(), Qt::FindDirectChildrenOnly);
}

void LoadingView::showFrame(int frame)
{
    m_frame = frame;
    const QPixmap pixmap = Images::named(QStringLiteral("loading_base_icon%1").arg(frame));
    m_imageView->setPixmap(pixmap);
}

void LoadingView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The mask is cut from rect(), so a new size needs a new one.
    updateMask();
    // In a view 320 wide the content starts at (320 - 80) / 2 = 120.
    m_content->move((width() - kContentSize) / 2, (height() - kContentSize) / 2);
}

void LoadingView::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    QPainter(this).fillRect(rect(), QColor(0, 0, 0, 60));
}

#include "moc_loadingview.cpp"
