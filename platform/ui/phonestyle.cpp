/*
 * Draws push buttons flat over the Fusion style by answering a few drawing calls itself and
 * handing the rest to the base style. Once install() has set it, Qt calls the overrides as widgets
 * are polished, measured and painted. The free functions change one widget each; makeClearButton()
 * leaves a property on the button that drawPrimitive() looks up when it paints a held one.
 */
#include "phonestyle.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QPainter>
#include <QPushButton>
#include <QStyleFactory>
#include <QStyleOption>

namespace {
const QColor kHeldFill(0xe5, 0xe5, 0xe5);
/// Marks a push button that draws no panel, not even while held.
const char *const kClearButton = "phoneClearButton";
} // namespace

void setTextColour(QWidget *widget, const QColor &colour)
{
    // Labels read WindowText and push buttons ButtonText, so setting both lets one call serve
    // either.
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::ButtonText, colour);
    widget->setPalette(palette);
}

void setBackgroundColour(QWidget *widget, const QColor &colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
    // Without this a plain child widget would not paint its Window colour.
    widget->setAutoFillBackground(true);
}

void makeClearButton(QPushButton *button)
{
    // A flat button still draws its panel while pressed, so the property is needed to suppress
    // that too.
    button->setFlat(true);
    button->setProperty(kClearButton, true);
}

PhoneStyle::PhoneStyle()
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
{
    setObjectName(QStringLiteral("phoneStyle"));
}

PhoneStyle::~PhoneStyle() = default;

void PhoneStyle::install()
{
    if (qobject_cast<PhoneStyle *>(QApplication::style()))
        return;
    QApplication::setStyle(new PhoneStyle);
}

void PhoneStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                               const QWidget *widget) const
{
    switch (element) {
    case PE_PanelButtonCommand:
    case PE_PanelButtonBevel:
        // State_On keeps a checked button filled as well. At rest nothing is drawn, and the base
        // style is not asked.
        if (option->state & (State_Sunken | State_On) && !(widget && widget->property(kClearButton).toBool())) {
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setPen(Qt::NoPen);
            painter->setBrush(kHeldFill);
            painter->drawRoundedRect(QRectF(option->rect), 4, 4);
            painter->restore();
        }
        return;
    case PE_FrameDefaultButton:
    case PE_FrameFocusRect:
        return;
    default:
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
}

int PhoneStyle::pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const
{
    switch (metric) {
    case PM_ScrollBarExtent:
    // With no shift the text stays put while the button is pressed.
    case PM_ButtonShiftHorizontal:
    case PM_ButtonShiftVertical:
        return 0;
    default:
        break;
    }
    return QProxyStyle::pixelMetric(metric, option, widget);
}

int PhoneStyle::styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                          QStyleHintReturn *returnData) const
{
    if (hint == SH_ScrollView_FrameOnlyAroundContents)
        return 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

void PhoneStyle::polish(QWidget *widget)
{
    QProxyStyle::polish(widget);
    if (auto *area = qobject_cast<QAbstractScrollArea *>(widget)) {
        // Replaces a policy set before polishing; the area can still be scrolled from code.
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
}

#include "moc_phonestyle.cpp"
