#pragma once

#include <QColor>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QTextLayout>

#include <vector>

class QPainter;

/// A backdrop that paints part of its own painting on request: a count label over it then
/// copies that part without rendering the backdrop, which would first lay out every widget
/// inside it (hidden ones included) on the way to the first frame.
class CountBackdrop
{
public:
    /// Paints what the backdrop itself paints over @p area, in its own coordinates.
    virtual void paintBackdrop(QPainter &painter, const QRect &area) const = 0;

protected:
    ~CountBackdrop() = default;
};

/// The day's step count: its text over a soft glow of one colour, a shadow without offset.
///
/// The label draws the glow itself, around the text only. The count changes at every step
/// while its figures do not: each figure's glow is blurred once for the font and pixel ratio
/// and kept, and the text's glow is put together from them (the blur of a text is the sum
/// of its figures' blurs). A graphics effect would draw the whole label into a picture and
/// blur that at every repaint. The text is one line.
///
/// Given a backdrop, the label paints what that ancestor paints beneath it and is opaque,
/// so a step repaints the label alone rather than every widget under it; it must then
/// overlap nothing else that paints.
///
/// The count's line is laid out once for each text and font, and both the glow and the text
/// are drawn from that layout: a step lays the text out once, not once for the glow's place,
/// once per figure and once more for the painting.
class CountLabel final : public QLabel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CountLabel)
public:
    /// A glow of @p colour reaching about @p reach pixels out from the text.
    CountLabel(const QColor &colour, int reach, QWidget *parent = nullptr);
    ~CountLabel() override;

    QColor glowColour() const { return m_colour; }
    /// The ancestor whose own painting (its children left out) lies beneath the label; null:
    /// the label is transparent, as labels are. A CountBackdrop paints that part itself;
    /// another widget is rendered.
    void setBackdrop(QWidget *backdrop);
    /// How many figures' glows were blurred since the label was made.
    int figureGlowsMade() const { return m_figureGlowsMade; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    /// The count's line, laid out for the text and font as they are now.
    const QTextLayout &laidOutLine();
    /// Where the line's top left goes in the label, by the alignment in the contents.
    QPointF linePosition();
    /// The glow for the label as it is now (put together when anything it depends on changed).
    const QImage &glow();
    /// The glow of one figure drawn at (2 reach, 2 reach) from its line's top left.
    const QImage &figureGlow(const QString &figure, qreal dpr);
    /// The backdrop's painting under the label (made again when the label moves in it or
    /// either is resized).
    const QPixmap &backdropPicture();
    /// The backdrop's painting with the glow over it, redone only where either changed.
    const QImage &backdropWithGlow();

    struct PlacedFigure
    {
        QString figure;
        int x = 0; // from the line's left
        bool operator==(const PlacedFigure &) const = default;
    };

    QColor m_colour;
    int m_reach;
    QTextLayout m_line;
    QString m_lineText;
    QFont m_lineFont;
    bool m_lineValid = false;
    QImage m_glow;
    QPoint m_glowAt;
    QString m_glowText;
    QFont m_glowFont;
    QSize m_glowSize;
    Qt::Alignment m_glowAlignment;
    /// The figures m_glow was put together from.
    std::vector<PlacedFigure> m_glowFigures;
    QRect m_glowRedone; // where the glow changed since backdropWithGlow() last took it
    /// Each figure's glow, for m_figuresFont at m_figuresRatio.
    QHash<QString, QImage> m_figureGlows;
    QFont m_figuresFont;
    qreal m_figuresRatio = 0;
    int m_figureGlowsMade = 0;
    QPointer<QWidget> m_backdrop;
    QPixmap m_backdropPicture;
    QRect m_backdropRect; // the label's place in the backdrop when the picture was made
    QSize m_backdropSize;
    QImage m_backdropWithGlow;
    qint64 m_backdropWithGlowKey = 0;
};
