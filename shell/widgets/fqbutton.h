#pragma once

#include "imagetitlebutton.h"

/// A button whose image and title rectangles are set from outside.
class FQButton final : public ImageTitleButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FQButton)
public:
    using ImageTitleButton::ImageTitleButton;
    QRect iconRect() const { return m_iconRect; }
    void setIconRect(const QRect &rect);
    QRect titleRect() const { return m_titleRect; }
    void setTitleRect(const QRect &rect);
    QRect imageRectForContentRect(const QRect &) const override { return m_iconRect; }
    QRect titleRectForContentRect(const QRect &) const override { return m_titleRect; }

private:
    QRect m_iconRect;
    QRect m_titleRect;
};

/// A grid button: image in the top 55 points, title in the 20 below, in
/// grey that turns black while pressed, with a white shadow one point down.
class FQGridButton final : public ImageTitleButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FQGridButton)
public:
    explicit FQGridButton(QWidget *parent = nullptr);
    QRect imageRectForContentRect(const QRect &content) const override;
    QRect titleRectForContentRect(const QRect &content) const override;

protected:
    void drawTitleShadow(QPainter &painter, const QRect &rect, const QString &title) const override;
};
