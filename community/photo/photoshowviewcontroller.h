#pragma once

#include "platform/ui/viewcontroller.h"

#include <QGraphicsView>
#include <QImage>

class QGraphicsPixmapItem;
class QProgressBar;
class Timer;

/// The zooming view of the photo viewer: the picture fitted to the view at the smallest
/// scale and centred while smaller than the view; a double click toggles between the
/// fitted and the largest scale centred on the point, the wheel zooms between them, and
/// a single click that is not part of a double click is reported. A press that moves
/// further than the drag distance pans the picture and is no click.
class PhotoZoomView final : public QGraphicsView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PhotoZoomView)
public:
    /// @p picture shown @p frameSize large at scale 1 (the screen's width across).
    PhotoZoomView(const QImage &picture, const QSizeF &frameSize, QWidget *parent = nullptr);
    ~PhotoZoomView() override;

    qreal zoomScale() const { return m_scale; }
    qreal minimumZoomScale() const;
    qreal maximumZoomScale() const { return m_maximumScale; }
    void setMaximumZoomScale(qreal scale) { m_maximumScale = scale; }
    /// Scales to @p scale (kept between the smallest and largest) centred on @p scenePoint.
    void setZoomScale(qreal scale, const QPointF &scenePoint);
    /// The fitted scale, centred.
    void zoomToFit();

Q_SIGNALS:
    void singleTapped();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QGraphicsPixmapItem *m_item;
    QSizeF m_frameSize;
    qreal m_scale = 1;
    qreal m_maximumScale = 2;
    Timer *m_singleTap;
    bool m_pressed = false; // a press that may still end as a click
    QPoint m_pressAt;
};

/// A picture full screen on black: downloaded from an address with a progress bar, or
/// given in memory; zoomable, and closed by a single click (or Esc, also while no
/// picture is shown).
class PhotoShowViewController final : public ViewController
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PhotoShowViewController)
public:
    explicit PhotoShowViewController(QWidget *parent = nullptr);
    ~PhotoShowViewController() override;

    /// The address to download; when set and not empty it wins over a picture.
    void setPhotoUrl(const QString &url) { m_photoUrl = url; }
    QString photoUrl() const { return m_photoUrl; }
    void setPhotoImage(const QImage &image) { m_photoImage = image; }
    QImage photoImage() const { return m_photoImage; }

    /// The largest zoom scale of a @p picture shown across a @p screen: 2, or the scale
    /// at which a wide picture's height fills the screen.
    static float maximumZoomScale(const QSizeF &picture, const QSizeF &screen);

    QProgressBar *progressView() const { return m_progressView; }
    PhotoZoomView *zoomView() const { return m_myScrollView; }
    /// Closes the viewer (pops it).
    void closeViewer();

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void loadScrollView(const QImage &picture);

    QString m_photoUrl;
    QImage m_photoImage;
    QProgressBar *m_progressView = nullptr;
    PhotoZoomView *m_myScrollView = nullptr;
};
