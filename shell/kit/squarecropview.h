#pragma once

#include <QImage>
#include <QWidget>

class QPushButton;

/// The square crop of a picked picture: the picture fitted into the view with a
/// square frame the member drags into place; "选取" gives the square, "取消" nothing.
class SquareCropView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SquareCropView)
public:
    SquareCropView(const QImage &image, QWidget *parent = nullptr);
    ~SquareCropView() override;

    /// The framed square of the picture, in the picture's own pixels.
    QRect cropRect() const { return m_crop; }
    /// Moves the frame to @p rect (kept square and inside the picture).
    void setCropRect(const QRect &rect);
    QImage croppedImage() const;

    QPushButton *chooseButton() const { return m_choose; }
    QPushButton *cancelButton() const { return m_cancel; }

Q_SIGNALS:
    void chosen(const QImage &image);
    void cancelled();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QRectF imageArea() const;
    double scale() const;

    QImage m_image;
    QRect m_crop;
    QPoint m_dragStart;
    QRect m_cropAtDragStart;
    QPushButton *m_choose;
    QPushButton *m_cancel;
};
