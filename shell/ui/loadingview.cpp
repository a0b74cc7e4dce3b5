#include "loadingview.h"

#include "platform/timer.h"
#include "platform/ui/images.h"
#include "platform/ui/window.h"
#include "shell/ui/shellimages.h"
#include "platform/ui/shownlabel.h"

#include <QLabel>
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
    connect(m_timer, &Timer::timeout, this, [this] { showFrame(m_frame % kFrameCount + 1); });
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
    m_content->move((width() - kContentSize) / 2, (height() - kContentSize) / 2);
}

void LoadingView::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    QPainter(this).fillRect(rect(), QColor(0, 0, 0, 60));
}

#include "moc_loadingview.cpp"
