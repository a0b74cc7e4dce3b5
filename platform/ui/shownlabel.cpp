#include "shownlabel.h"

#include "drawntext.h"
#include "laidouttext.h"
#include "outsidetext.h"

#include "platform/uithread.h"

#include <QFontMetricsF>
#include <QPaintEngine>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>
#include <cmath>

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

namespace {

// @p text with each line or paragraph break a space.
QString oneLine(QString text)
{
    for (QChar &c : text) {
        const char16_t u = c.unicode();
        if (u == u'\n' || u == u'\r' || u == u'\v' || u == u'\f' || u == 0x2028 || u == 0x2029 || u == 0x85)
            c = u' ';
    }
    return text;
}

} // namespace

void ShownLabel::setElideMode(Qt::TextElideMode mode)
{
    if (mode == m_elideMode)
        return;
    m_elideMode = mode;
    m_source = QString(); // shown again: an elided line folds its line breaks
    m_kept = {};
    m_keptText.clear();
    update();
}

QString ShownLabel::shownText() const
{
    const QString text = QLabel::text();
    if (!text.isSharedWith(m_source)) {
        // Set through QLabel::setText(): cut here, once per text.
        m_source = text;
        m_shown = OutsideText::shortened(text, wordWrap() ? OutsideText::kMaxBodyLength : OutsideText::kMaxLength);
        // An elided line is one line: a break in it would draw a second line over what
        // lies below the label.
        if (m_elideMode != Qt::ElideNone && !wordWrap())
            m_shown = oneLine(m_shown);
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

std::shared_ptr<const LaidOutText> ShownLabel::lines(qreal width, Qt::Alignment alignment) const
{
    const QString shown = shownText();
    const bool wrap = wordWrap();
    if (!shown.isSharedWith(m_keptText) || m_keptWrap != wrap || m_keptFont != font()) {
        m_kept = {};
        m_keptText = shown;
        m_keptWrap = wrap;
        m_keptFont = font();
    }
    // Only the horizontal alignment places lines; the least recently used layout goes first.
    const Qt::Alignment horizontal = alignment & Qt::AlignHorizontal_Mask;
    ++m_uses;
    Kept *oldest = &m_kept.front();
    for (Kept &kept : m_kept) {
        if (kept.lines && kept.width == width && kept.alignment == horizontal) {
            kept.used = m_uses;
            return kept.lines;
        }
        if (kept.used < oldest->used)
            oldest = &kept;
    }
    QTextOption option(horizontal);
    option.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    LaidOutText::Spacing spacing;
    spacing.leadingBetweenLines = true; // as the painter's text adds it
    auto laidOut = std::make_shared<const LaidOutText>(shown, font(), std::max<qreal>(width, 0), option, spacing);
    if (!wrap && m_elideMode != Qt::ElideNone && width > 0 && laidOut->size().width() > width) {
        // Shortened by whole glyphs until the laid-out line fits: the font's measure and the
        // lines' (emoji in their own face) may differ by a few pixels.
        const QFontMetricsF metrics(font());
        qreal room = width;
        for (int attempt = 0; attempt < 4 && laidOut->size().width() > width && room > 0; ++attempt) {
            const QString elided = metrics.elidedText(shown, m_elideMode, room);
            laidOut = std::make_shared<const LaidOutText>(elided, font(), width, option, spacing);
            room -= laidOut->size().width() - width + 1;
        }
    }
    *oldest = {width, horizontal, m_uses, std::move(laidOut)};
    return oldest->lines;
}

QSize ShownLabel::sizeFor(qreal textWidth) const
{
    // Measured as laid out to be drawn at that width (the alignment moves lines, never sizes
    // them). A line that never wraps is measured once whatever the width.
    const LaidOutText &lines = *this->lines(wordWrap() ? textWidth : 0, QStyle::visualAlignment(layoutDirection(), alignment()));
    m_measured = lines.text();
    // What surrounds the text: the frame and margins, and the indent as textRect() takes it.
    const QRect outer = rect();
    const QRect inner = textRect();
    const int extraWidth = outer.width() - inner.width();
    const int extraHeight = outer.height() - inner.height();
    return QSize(int(std::ceil(lines.size().width())) + extraWidth, int(std::ceil(lines.size().height())) + extraHeight)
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
    const std::shared_ptr<const LaidOutText> lines = this->lines(room.width(), align);
    m_drawn = lines->text();
    qreal top = room.top();
    if (align & Qt::AlignBottom) {
        top = room.bottom() + 1 - lines->size().height();
    } else if (align & Qt::AlignVCenter) {
        top = room.top() + (room.height() - lines->size().height()) / 2;
    } else if ((align & Qt::AlignBaseline) && lines->firstLineHeight() > 0) {
        // Centred as if the first line held every face, and on that line's baseline: a
        // figure beside a Chinese caption sits on the caption's baseline, not 2 px above it.
        const DrawnText::FullLine full = DrawnText::fullLine(font());
        const qreal block = lines->size().height() - lines->firstLineHeight() + full.height;
        top = room.top() + (room.height() - block) / 2 + full.ascent - lines->firstLineAscent();
    }
    QStyleOption option;
    option.initFrom(this);
    const QColor pen = option.palette.brush(foregroundRole()).color();
    // Drawn into the picture at the same sub-pixel offset as on the label, with room around
    // for glyphs reaching past their lines.
    const int margin = int(std::ceil(QFontMetricsF(font()).height()));
    const QPointF origin(room.left(), top);
    const QPoint at(int(std::floor(origin.x())) - margin, int(std::floor(origin.y())) - margin);
    const QPointF offset = origin - QPointF(at);
    // The ratio of what the label is painted on: its window's, or that of an image a render
    // draws it into, so the text is as sharp there as text drawn straight onto the image.
    QPainter painter(this);
    const QPaintDevice *target = painter.paintEngine() ? painter.paintEngine()->paintDevice() : nullptr;
    const qreal ratio = target ? target->devicePixelRatioF() : devicePixelRatioF();
    // The picture spans the glyphs, not the label: a short text in a wide label keeps a small
    // one. It starts a whole number of pixels in, so the glyphs keep their sub-pixel places.
    const int skipped = std::max(0, int(std::floor(lines->left())));
    const QSizeF size(std::max<qreal>(std::ceil(lines->right()) - skipped, 0) + 2 * margin + 1,
                      lines->size().height() + 2 * margin + 1);
    const QSize pixels(std::max(1, int(std::ceil(size.width() * ratio))), std::max(1, int(std::ceil(size.height() * ratio))));
    const bool drawnBefore = m_picture.lines == lines && m_picture.pen == pen && m_picture.ratio == ratio
                             && m_picture.offset == offset;
    if (!drawnBefore) {
        m_picture = {lines, pen, ratio, offset, QImage()};
        // Most labels are painted once and never again: a first paint draws its lines into a
        // picture shared by all labels, pixel for pixel what a picture of its own would give,
        // and only a label painted again keeps one. A start's first frame then makes one
        // picture, not one per label.
        if (QImage *shared = sharedPicture(pixels)) {
            shared->setDevicePixelRatio(ratio);
            drawPicture(*shared, pixels, *lines, pen, offset - QPointF(skipped, 0));
            painter.drawImage(QPointF(at + QPoint(skipped, 0)), *shared, QRectF(QPointF(0, 0), QSizeF(pixels)));
            return;
        }
    }
    if (m_picture.image.isNull()) {
        QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        drawPicture(image, pixels, *lines, pen, offset - QPointF(skipped, 0));
        m_picture.image = std::move(image);
    }
    painter.drawImage(at + QPoint(skipped, 0), m_picture.image);
}

QImage *ShownLabel::sharedPicture(const QSize &pixels)
{
    // Bounded, as it is kept: a larger text (a long body) draws through a picture of its own.
    constexpr int kMaxSide = 1024;
    constexpr qint64 kMaxPixels = 256 * 1024;
    if (pixels.width() > kMaxSide || pixels.height() > kMaxSide || qint64(pixels.width()) * pixels.height() > kMaxPixels)
        return nullptr;
    UiThread::check(Q_FUNC_INFO);
    static QImage shared;
    if (shared.width() < pixels.width() || shared.height() < pixels.height()) {
        shared = QImage(std::max(shared.width(), pixels.width()), std::max(shared.height(), pixels.height()),
                        QImage::Format_ARGB32_Premultiplied);
    }
    return &shared;
}

void ShownLabel::drawPicture(QImage &image, const QSize &pixels, const LaidOutText &lines, const QColor &pen,
                             const QPointF &at)
{
    // Only the top left @p pixels are cleared and shown: whatever glyphs draw beyond them
    // (in a shared picture larger than this one) is never shown.
    for (int y = 0; y < pixels.height(); ++y)
        std::fill_n(reinterpret_cast<QRgb *>(image.scanLine(y)), pixels.width(), QRgb(0));
    QPainter drawing(&image);
    drawing.setPen(QPen(pen, 1));
    drawing.setFont(font());
    lines.draw(&drawing, at);
}

void ShownLabel::hideEvent(QHideEvent *event)
{
    m_picture = {};
    QLabel::hideEvent(event);
}

#include "moc_shownlabel.cpp"
