#pragma once

#include <QImage>
#include <QLabel>

#include <array>
#include <memory>

class LaidOutText;

/// The label of a text from outside the app (a reply, the store, the shared settings) or
/// typed by a member: the one place where such a text becomes shown text. It shows the
/// text cut (OutsideText::shortened(), with the bound of a body when the label wraps), as
/// plain text, with its emoji in the colour face, and measures it as it draws it.
///
/// The cut also holds when the text is set through a QLabel pointer: what is drawn and
/// measured is always cut, so no text can freeze the screen by its size. Without a text
/// it is a plain QLabel (a picture), so any label of the app can be one.
///
/// Texts side by side share a baseline whatever faces they are drawn in when their labels
/// take Qt::AlignBaseline as their vertical alignment: the text is centred as with
/// Qt::AlignVCenter, but its first line counts as tall as a line holding every face of the
/// font, and the text sits on that line's baseline. Two such labels of one top, height and
/// font size, a Chinese caption and a figure say, draw their first lines on one baseline.
class ShownLabel : public QLabel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ShownLabel)
public:
    explicit ShownLabel(QWidget *parent = nullptr);
    explicit ShownLabel(const QString &text, QWidget *parent = nullptr);
    ~ShownLabel() override;

    /// Shows @p text cut; text() then gives the cut text.
    void setText(const QString &text);
    /// How a line that does not wrap and is wider than the label is drawn: cut at the edge
    /// (Qt::ElideNone, the default), or shortened by whole glyphs with an ellipsis, on one
    /// line: a line break in the text shows as a space.
    void setElideMode(Qt::TextElideMode mode);
    Qt::TextElideMode elideMode() const { return m_elideMode; }
    /// The text as drawn: text() cut.
    QString shownText() const;

    /// The text the label last measured (a size hint, a height for a width) and last drew:
    /// always the cut text, however the text arrived.
    QString measuredText() const { return m_measured; }
    QString drawnText() const { return m_drawn; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    /// Out of sight, the label keeps its lines but not their picture, drawn again when shown.
    void hideEvent(QHideEvent *event) override;

private:
    // The room the text has inside the frame, margins and indent.
    QRect textRect() const;
    QSize sizeFor(qreal textWidth) const;
    // The shown text laid out @p width wide with @p alignment: the lines kept from an earlier
    // measure or paint of the same text, font, width and alignment, or laid out now and kept.
    // A label is measured at a few widths and drawn at one: its glyphs and emoji are shaped
    // once while its text, font and size stay, never again at each paint.
    std::shared_ptr<const LaidOutText> lines(qreal width, Qt::Alignment alignment) const;
    // The picture every label's first paint draws through when @p pixels fit it (grown to
    // them), or null for a picture too large to keep.
    static QImage *sharedPicture(const QSize &pixels);
    // @p lines drawn with @p pen at @p at into the top left @p pixels of @p image, cleared first.
    void drawPicture(QImage &image, const QSize &pixels, const LaidOutText &lines, const QColor &pen, const QPointF &at);

    struct Kept {
        qreal width = 0;
        Qt::Alignment alignment;
        quint64 used = 0;
        std::shared_ptr<const LaidOutText> lines;
    };
    Qt::TextElideMode m_elideMode = Qt::ElideNone;
    mutable QString m_source;
    mutable QString m_shown;
    // What the kept lines were laid out for.
    mutable QString m_keptText;
    mutable QFont m_keptFont;
    mutable bool m_keptWrap = false;
    mutable std::array<Kept, 4> m_kept;
    mutable quint64 m_uses = 0;
    mutable QString m_measured;
    mutable QString m_drawn;
    // The lines last drawn, with the pen, pixel ratio and sub-pixel offset they were drawn
    // at; painted again with all of them unchanged (a row scrolling, a grab), the label draws
    // them once into a picture of its own and then draws that picture, emoji and all.
    struct Picture {
        std::shared_ptr<const LaidOutText> lines;
        QColor pen;
        qreal ratio = 0;
        QPointF offset;
        QImage image;
    };
    Picture m_picture;
};
