#pragma once

#include <QProxyStyle>

class QPushButton;

/// The app's drawing of the controls no screen styles itself, as on a phone: a push
/// button is its text (a light grey fill while held), nothing shows keyboard focus,
/// and scroll bars take no room (a phone shows none; views move under a drag).
class PhoneStyle final : public QProxyStyle
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PhoneStyle)
public:
    PhoneStyle();
    ~PhoneStyle() override;

    /// Makes the application draw with a PhoneStyle (once; later calls do nothing).
    static void install();

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption *option = nullptr,
                    const QWidget *widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption *option = nullptr, const QWidget *widget = nullptr,
                  QStyleHintReturn *returnData = nullptr) const override;
    void polish(QWidget *widget) override;
    using QProxyStyle::polish;
};

// Plain colours go through the palette. A style sheet would give the widget, and everything
// inside it, a style of its own whose rules are parsed and matched when it is first shown:
// more than a screen of coloured labels needs at start.
void setTextColour(QWidget *widget, const QColor &colour);
/// Fills the widget's background with @p colour.
void setBackgroundColour(QWidget *widget, const QColor &colour);
/// Makes @p button show only its icon or text: no frame, and no fill while held either (a
/// tap area over other views, or an icon on a coloured bar).
void makeClearButton(QPushButton *button);
