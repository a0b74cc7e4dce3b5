/*
 * Shows one picture full screen on black and lets it be zoomed, panned and closed. The controller
 * gets its picture when its view loads, either from a download or from memory, then builds a zoom
 * view sized so that scale 1 spans the screen's width. The zoom view works out its own smallest
 * scale from its viewport, while the controller supplies the largest from the picture's shape. A
 * lone click travels back as a signal once the double-click interval has passed, and the
 * controller then pops itself.
 */
#include "photoshowviewcontroller.h"

#include "community/feed/communityui.h"

#include "platform/timer.h"
#include "platform/ui/imageloader.h"
#include "platform/ui/navigationcontroller.h"

#include <QApplication>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QProgressBar>
#include <QWheelEvent>

#include <chrono>

PhotoZoomView::PhotoZoomView(const QImage &picture, const QSizeF &frameSize, QWidget *parent)
    : QGraphicsView(parent)
    , m_item(new QGraphicsPixmapItem(QPixmap::fromImage(picture)))
    , m_frameSize(frameSize)
    , m_singleTap(new Timer(this))
{
    setObjectName(QStringLiteral("myScrollView"));
    setScene(new QGraphicsScene(this));
    // The scene takes ownership of the item here; until then nothing owns it.
    scene()->addItem(m_item);
    m_item->setTransformationMode(Qt::SmoothTransformation);
    // One scene unit is one point of the picture shown at scale 1.
    if (picture.width() > 0)
        m_item->setScale(frameSize.width() / picture.width());
    // The rectangle is fixed to the frame, because zoomToFit() centres on its middle and panning
    // stops at its edges.
    scene()->setSceneRect(QRectF(QPointF(0, 0), frameSize));
    setAlignment(Qt::AlignCenter);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setBackgroundBrush(Qt::black);
    setDragMode(QGraphicsView::ScrollHandDrag);
    // With no anchor, a new transform does not move the view by itself; the centerOn() call in
    // setZoomScale() alone decides what is in the middle.
    setTransformationAnchor(QGraphicsView::NoAnchor);
    connect(m_singleTap, &Timer::timeout, this, &PhotoZoomView::singleTapped);
}

PhotoZoomView::~PhotoZoomView() = default;

// The smallest of the width ratio, the height ratio and 1, so fitting shrinks a picture but never
// enlarges it past the frame size. A 400 x 1600 frame in a 400 x 800 viewport gives min(1, 0.5, 1)
// = 0.5. An empty frame returns 1 and so avoids a division by zero.
qreal PhotoZoomView::minimumZoomScale() const
{
    if (m_frameSize.isEmpty())
        return 1;
    return std::min({qreal(viewport()->width()) / m_frameSize.width(), qreal(viewport()->height()) / m_frameSize.height(),
                     qreal(1)});
}

void PhotoZoomView::setZoomScale(qreal scale, const QPointF &scenePoint)
{
    // std::clamp needs a lower bound no greater than the upper one, so the upper bound is raised
    // to the fitted scale if the set maximum lies below it.
    m_scale = std::clamp(scale, minimumZoomScale(), std::max(minimumZoomScale(), m_maximumScale));
    setTransform(QTransform::fromScale(m_scale, m_scale));
    centerOn(scenePoint);
}

void PhotoZoomView::zoomToFit()
{
    setZoomScale(minimumZoomScale(), scene()->sceneRect().center());
}

// The fitted scale depends on the viewport, so each resize works it out again and drops the
// current zoom and position.
void PhotoZoomView::resizeEvent(QResizeEvent *event)
{
    QGraphicsView::resizeEvent(event);
    zoomToFit();
}

void PhotoZoomView::mousePressEvent(QMouseEvent *event)
{
    m_pressed = true;
    m_pressAt = event->position().toPoint();
    QGraphicsView::mousePressEvent(event);
}

void PhotoZoomView::mouseMoveEvent(QMouseEvent *event)
{
    // Looking around a zoomed picture must not close the viewer on release.
    if (m_pressed && (event->position().toPoint() - m_pressAt).manhattanLength() >= QApplication::startDragDistance())
        m_pressed = false;
    QGraphicsView::mouseMoveEvent(event);
}

// The base class gets the release first so that it can end its hand drag, even when the press no
// longer counts as a click.
void PhotoZoomView::mouseReleaseEvent(QMouseEvent *event)
{
    QGraphicsView::mouseReleaseEvent(event);
    if (!m_pressed)
        return;
    m_pressed = false;
    // A single click is known only once no second click followed it.
    m_singleTap->start(std::chrono::milliseconds(QApplication::doubleClickInterval()), false);
}

// Stops the timer started by the first click's release, and clears the press so that the second
// release does not start it again. At the fitted scale it zooms to the largest one around the
// clicked point; from any other scale it goes back to fitted.
void PhotoZoomView::mouseDoubleClickEvent(QMouseEvent *event)
{
    m_singleTap->stop();
    m_pressed = false;
    const QPointF point = mapToScene(event->position().toPoint());
    if (qFuzzyCompare(m_scale, minimumZoomScale()))
        setZoomScale(m_maximumScale, point);
    else
        zoomToFit();
}

void PhotoZoomView::wheelEvent(QWheelEvent *event)
{
    // The exponent makes equal turns multiply the scale equally, and turning back undoes them
    // until a limit is hit. A usual notch of 120 gives about 1.2, one of -120 about 0.83.
    const qreal factor = std::pow(1.0015, event->angleDelta().y());
    setZoomScale(m_scale * factor, mapToScene(event->position().toPoint()));
}

PhotoShowViewController::PhotoShowViewController(QWidget *parent)
    : ViewController(parent)
{
    setObjectName(QStringLiteral("PhotoShowViewController"));
    setHidesBottomBarWhenPushed(true);
    setFocusPolicy(Qt::StrongFocus);
}

PhotoShowViewController::~PhotoShowViewController() = default;

float PhotoShowViewController::maximumZoomScale(const QSizeF &picture, const QSizeF &screen)
{
    if (picture.width() <= 0 || picture.height() <= 0)
        return 2;
    // The height the picture has once it spans the screen's width. On a 400 x 800 screen, a 1000 x
    // 500 picture gives 200; doubled that is still under 800, so the result is 800 / 200 = 4. A
    // 1000 x 1000 picture gives 400, and doubled it just reaches 800, so 2 is kept.
    const float f = float(picture.height() / (picture.width() / screen.width()));
    return 2 * f < screen.height() ? float(screen.height()) / f : 2.0f;
}

void PhotoShowViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("PhotoShowViewController { background: black; }"));
    m_progressView = new QProgressBar(this);
    m_progressView->setObjectName(QStringLiteral("progressView"));
    m_progressView->setRange(0, 1000);
    m_progressView->setValue(0);
    m_progressView->setTextVisible(false);
    m_progressView->hide();
    // Places the progress bar at once, since a resize that came before it was created could not.
    resizeEvent(nullptr);
    if (!m_photoUrl.isEmpty()) {
        // The one picture shown, zoomable: decoded as large as the loader allows.
        ImageLoader::shared().load(
            this, m_photoUrl, ImageLoader::fullSize(),
            [this](const QImage &image) {
                // A failed download leaves the screen black; a click or Esc still closes it.
                if (image.isNull() || image.width() <= 0)
                    return;
                m_progressView->hide();
                loadScrollView(image);
            },
            [this](qint64 received, qint64 total) {
                // The bar stays hidden until the first progress report. Its value is in
                // thousandths, so 500 of 2000 bytes gives 250; without a known total it keeps its
                // last value.
                m_progressView->show();
                if (total > 0)
                    m_progressView->setValue(int(1000.0f * float(received) / float(total)));
            });
    } else if (!m_photoImage.isNull() && m_photoImage.width() > 0) {
        loadScrollView(m_photoImage);
    }
}

void PhotoShowViewController::resizeEvent(QResizeEvent *event)
{
    ViewController::resizeEvent(event);
    const QSize screen = size();
    if (m_progressView)
        m_progressView->setGeometry((screen.width() - 150) / 2, screen.height() / 2, 150, 2);
    if (m_myScrollView)
        m_myScrollView->setGeometry(rect());
}

// Needs a picture wider than zero, as it divides by the width; both callers check this first.
void PhotoShowViewController::loadScrollView(const QImage &picture)
{
    // The screen's size, not the view's: a picture given in memory is shown while the
    // view loads, before it is laid out.
    const QSizeF screen = CommunityUi::mainScreenSize();
    const QSizeF frame(screen.width(), picture.height() * screen.width() / picture.width());
    m_myScrollView = new PhotoZoomView(picture, frame, this);
    m_myScrollView->setMaximumZoomScale(maximumZoomScale(picture.size(), screen));
    // The geometry comes before zoomToFit(), which reads the viewport's size.
    m_myScrollView->setGeometry(rect());
    m_myScrollView->show();
    m_myScrollView->zoomToFit();
    connect(m_myScrollView, &PhotoZoomView::singleTapped, this, &PhotoShowViewController::closeViewer);
}

void PhotoShowViewController::closeViewer()
{
    if (NavigationController *nav = navigationController())
        nav->popViewController(true);
}

void PhotoShowViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    CommunityUi::setMainTabBarHidden(true);
    // Takes the keyboard focus so that Esc reaches keyPressEvent() without a click first.
    setFocus();
}

void PhotoShowViewController::viewWillDisappear(bool animated)
{
    ViewController::viewWillDisappear(animated);
    CommunityUi::setMainTabBarHidden(false);
}

void PhotoShowViewController::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        closeViewer();
        return;
    }
    ViewController::keyPressEvent(event);
}

void PhotoShowViewController::mouseReleaseEvent(QMouseEvent *event)
{
    // Only reached while no picture is shown: the zoom view takes the clicks after that.
    ViewController::mouseReleaseEvent(event);
    if (!m_myScrollView)
        closeViewer();
}

#include "moc_photoshowviewcontroller.cpp"
