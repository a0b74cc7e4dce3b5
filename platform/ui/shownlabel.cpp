#include "shownlabel.h"

#include "colouremoji.h"
#include "drawntext.h"
#include "outsidetext.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QTextLayout>

#include <cmath>
#include <memory>
#include <vector>

namespace {

// The lines of a text as the label draws them: a layout per paragraph, as a label keeps
// the text's line breaks, with the leading between lines that the painter's text adds.
struct Lines {
    std::vector<std::unique_ptr<QTextLayout>> paragraphs;
    QSizeF size;
};

Lines laidOut(const QString &text, const QFont &font, qreal width, bool wrap, Qt::Alignment alignment)
{
    Lines lines;
    QTextOption option(alignment & Qt::AlignHorizontal_Mask);
    option.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    const qreal leading = QFontMetricsF(font).leading();
    qreal y = 0;
    bool first = true;
    for (const QString &paragraph : text.split(QLatin1Char('\n'))) {
        auto layout = std::make_unique<QTextLayout>(paragraph, font);
        layout->setTextOption(option);
        layout->setFormats(ColourEmoji::formats(paragraph));
        layout->beginLayout();
        for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
            if (!first)
                y += leading;
            first = false;
            line.setLineWidth(std::max<qreal>(width, 0));
            line.setPosition(QPointF(0, y));
            // As tall as the tallest face drawn on it: an emoji's line is taller than a Latin one.
            y += line.height();
            lines.size.setWidth(std::max(lines.size.width(), line.naturalTextWidth()));
        }
        layout->endLayout();
        lines.paragraphs.push_back(std::move(layout));
    }
    lines.size.setHeight(y);
    return lines;
}

} // namespace

ShownLabel::ShownLabel(QWidget *parent)
    : QLabel(parent)
{
    // Outside text is never read as markup.
    setTextFormat(Qt::PlainText);
}

ShownLabel::ShownLabel(const QString &text, QWidget *parent)
    : ShownLabel(parent)
{
    setText(text);
}

ShownLabel::~ShownLabel() = default;

void ShownLabel::setText(const QString &text)
{
    QLabel::setText(OutsideText::shortened(text, wordWrap() ? OutsideText::kMaxBodyLength : OutsideText::kMaxLength));
}

QString ShownLabel::shownText() const
{
    const QString text = QLabel::text();
    if (!text.isSharedWith(m_source)) {
        // Set through QLabel::setText(): cut here, once per text.
        m_source = text;
        m_shown = OutsideText::shortened(text, wordWrap() ? OutsideText::kMaxBodyLength : OutsideText::kMaxLength);
    }
    return m_shown;
}

QRect ShownLabel::textRect() const
{
    QRect rect = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    int inset = indent();
    if (inset < 0 && frameWidth() > 0)
        inset = fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2 - margin();
    if (inset > 0) {
        const Qt::Alignment align = QStyle::visualAlignment(layoutDirection(), alignment());
        if (align & Qt::AlignLeft)
            rect.setLeft(rect.left() + inset);
        if (align & Qt::AlignRight)
            rect.setRight(rect.right() - inset);
        if (align & Qt::AlignTop)
            rect.setTop(rect.top() + inset);
        if (align & Qt::AlignBottom)
            rect.setBottom(rect.bottom() - inset);
    }
    return rect;
}

QSize ShownLabel::sizeFor(qreal textWidth) const
{
    const Lines lines = laidOut(shownText(), font(), textWidth, wordWrap(), alignment());
    // What surrounds the text: the frame and margins, and the indent as textRect() takes it.
    const QRect outer = rect();
    const QRect inner = textRect();
    const int extraWidth = outer.width() - inner.width();
    const int extraHeight = outer.height() - inner.height();
    return QSize(int(std::ceil(lines.size.width())) + extraWidth, int(std::ceil(lines.size.height())) + extraHeight)
        .expandedTo(minimumSize());
}

QSize ShownLabel::sizeHint() const
{
    if (shownText().isEmpty())
        return QLabel::sizeHint(); // a picture, or nothing
    if (!wordWrap())
        return sizeFor(0);
    // A wrapping label is as wide as it is now, or some 80 characters when it has no width yet.
    const int width = textRect().width();
    return sizeFor(width > 0 ? width : fontMetrics().averageCharWidth() * 80);
}

QSize ShownLabel::minimumSizeHint() const
{
    if (shownText().isEmpty())
        return QLabel::minimumSizeHint();
    if (!wordWrap())
        return sizeHint();
    // As wide as its widest character, as high as one line of it.
    return QSize(sizeFor(0).width(), sizeFor(QWIDGETSIZE_MAX).height());
}

int ShownLabel::heightForWidth(int width) const
{
    if (shownText().isEmpty())
        return QLabel::heightForWidth(width);
    const int extraWidth = rect().width() - textRect().width();
    return sizeFor(width - extraWidth).height();
}

void ShownLabel::paintEvent(QPaintEvent *event)
{
    const QString shown = shownText();
    if (shown.isEmpty()) {
        QLabel::paintEvent(event); // a picture, or nothing
        return;
    }
    // The frame and the style sheet's background as a label draws them, then the text.
    QFrame::paintEvent(event);
    const QRect room = textRect();
    const Qt::Alignment align = QStyle::visualAlignment(layoutDirection(), alignment());
    const Lines lines = laidOut(shown, font(), room.width(), wordWrap(), align);
    qreal top = room.top();
    if (align & Qt::AlignBottom) {
        top = room.bottom() + 1 - lines.size.height();
    } else if (align & Qt::AlignVCenter) {
        top = room.top() + (room.height() - lines.size.height()) / 2;
    } else if (const QTextLine first = lines.paragraphs.front()->lineAt(0); (align & Qt::AlignBaseline) && first.isValid()) {
        // Centred as if the first line held every face, and on that line's baseline: a
        // figure beside a Chinese caption sits on the caption's baseline, not 2 px above it.
        const DrawnText::FullLine full = DrawnText::fullLine(font());
        const qreal block = lines.size.height() - first.height() + full.height;
        top = room.top() + (room.height() - block) / 2 + full.ascent - first.ascent();
    }
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    painter.setPen(QPen(option.palette.brush(foregroundRole()), 1));
    for (const auto &paragraph : lines.paragraphs)
        paragraph->draw(&painter, QPointF(room.left(), top));
}

#include "moc_shownlabel.cpp"
