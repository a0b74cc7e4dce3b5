#pragma once

#include <QAbstractButton>
#include <QPixmap>

/// A button that draws an image and a title, each in a rectangle its
/// subclass lays out from the content rectangle.
class ImageTitleButton : public QAbstractButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ImageTitleButton)
public:
    explicit ImageTitleButton(QWidget *parent = nullptr);

    QPixmap image() const { return m_image; }
    void setImage(const QPixmap &image);
    void setTitleColor(const QColor &normal, const QColor &highlighted);

    virtual QRect imageRectForContentRect(const QRect &content) const = 0;
    virtual QRect titleRectForContentRect(const QRect &content) const = 0;

protected:
    void paintEvent(QPaintEvent *event) override;
    QSize sizeHint() const override;
    /// Extra drawing of the title (the grid button's shadow); the default draws nothing.
    virtual void drawTitleShadow(QPainter &painter, const QRect &rect, const QString &title) const;
    Qt::TextElideMode m_elide = Qt::ElideRight;

private:
    QPixmap m_image;
    QColor m_normal = Qt::black;
    QColor m_highlighted = Qt::black;
};
