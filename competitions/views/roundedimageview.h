#pragma once

#include <QColor>
#include <QLabel>

/// A picture view that paints its picture filling it, clipped to rounded corners
/// (a circle when the radius is half its side), with an optional border (a hairline unless set wider).
/// The image loader sets its pixmap like any label's.
class RoundedImageView final : public QLabel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RoundedImageView)
public:
    explicit RoundedImageView(qreal radius, QWidget *parent = nullptr);
    ~RoundedImageView() override;

    qreal cornerRadius() const { return m_radius; }
    void setCornerRadius(qreal radius);
    /// An invalid colour draws no border.
    QColor borderColor() const { return m_border; }
    void setBorderColor(const QColor &color);
    qreal borderWidth() const { return m_borderWidth; }
    void setBorderWidth(qreal width);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal m_radius;
    QColor m_border;
    qreal m_borderWidth = 1;
};
