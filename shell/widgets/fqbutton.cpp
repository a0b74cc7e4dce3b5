/*
 * Supplies two layouts to the base button's painting: rectangles stored by the caller, and a fixed
 * grid cell with its own font, colours and title shadow.
 */
#include "fqbutton.h"

#include <QPainter>

void FQButton::setIconRect(const QRect &rect)
{
    m_iconRect = rect;
    update();
}

void FQButton::setTitleRect(const QRect &rect)
{
    m_titleRect = rect;
    update();
}

FQGridButton::FQGridButton(QWidget *parent)
    : ImageTitleButton(parent)
{
    QFont f = font();
    f.setPixelSize(12);
    setFont(f);
    setTitleColor(QColor(115, 109, 100), Qt::black);
    m_elide = Qt::ElideMiddle;
}

QRect FQGridButton::imageRectForContentRect(const QRect &content) const
{
    return {content.x(), content.y(), content.width(), 55};
}

QRect FQGridButton::titleRectForContentRect(const QRect &content) const
{
    return {content.x(), 55, content.width(), 20};
}

void FQGridButton::drawTitleShadow(QPainter &painter, const QRect &rect, const QString &title) const
{
    // This runs before the base class draws the title, which then sets its own pen, so the white
    // does not carry over.
    painter.setPen(Qt::white);
    painter.drawText(rect.translated(0, 1), Qt::AlignCenter, title);
}

#include "moc_fqbutton.cpp"
