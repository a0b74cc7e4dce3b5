/*
 * Paints a pill-shaped switch over the checkable state that QAbstractButton keeps: the base class
 * toggles it on a click, and the painting reads isChecked() for the colours and the knob's side.
 */
#include "switchbutton.h"

#include <QPainter>
#include <QPainterPath>

SwitchButton::SwitchButton(QWidget *parent)
    : QAbstractButton(parent)
{
    setCheckable(true);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    resize(sizeHint());
}

SwitchButton::~SwitchButton() = default;

void SwitchButton::setOn(bool on)
{
    // Holds back toggled() until the end of the scope; the new state is still repainted.
    const QSignalBlocker quiet(this);
    setChecked(on);
}

QSize SwitchButton::sizeHint() const
{
    return {51, 31};
}

void SwitchButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    const qreal radius = track.height() / 2;
    p.setPen(isChecked() ? Qt::NoPen : QPen(QColor(0xe5, 0xe5, 0xe5), 1.5));
    p.setBrush(isChecked() ? QColor(0x4c, 0xd9, 0x64) : QColor(Qt::white));
    p.drawRoundedRect(track, radius, radius);
    const qreal knob = track.height() - 2;
    // At 51 by 31 the track is 29 high and the knob 27, so x is 2 when off and 50 - 27 - 1 = 22
    // when on.
    const qreal x = isChecked() ? track.right() - knob - 1 : track.left() + 1;
    p.setPen(QPen(QColor(0xdd, 0xdd, 0xdd), 0.5));
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(x, track.top() + 1, knob, knob));
}

#include "moc_switchbutton.cpp"
