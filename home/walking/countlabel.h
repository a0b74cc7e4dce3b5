#pragma once

#include <QColor>
#include <QImage>
#include <QLabel>

/// The day's step count: its text over a soft glow of one colour, a shadow without offset.
///
/// The label draws the glow itself, around the text only, and makes it again only when the
/// text, the font, the size or the pixel ratio change. A graphics effect would draw the whole
/// label into a picture and blur that at every repaint, and the count repaints at every step.
class CountLabel final : public QLabel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CountLabel)
public:
    /// A glow of @p colour reaching about @p reach pixels out from the text.
    CountLabel(const QColor &colour, int reach, QWidget *parent = nullptr);
    ~CountLabel() override;

    QColor glowColour() const { return m_colour; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    /// The glow for the label as it is now (made when anything it depends on changed).
    const QImage &glow();

    QColor m_colour;
    int m_reach;
    QImage m_glow;
    QPoint m_glowAt;
    QString m_glowText;
    QFont m_glowFont;
    QSize m_glowSize;
    Qt::Alignment m_glowAlignment;
};
