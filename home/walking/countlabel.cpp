#include "countlabel.h"

#include "boxblur.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <QTextOption>
#include <QtMath>

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

CountLabel::CountLabel(const QColor &colour, int reach, QWidget *parent)
    : QLabel(parent), m_colour(colour), m_reach(std::max(1, reach))
{
}

CountLabel::~CountLabel() = default;

const QTextLayout &CountLabel::laidOutLine()
{
    if (m_lineValid && m_lineText == text() && m_lineFont == font())
        return m_line;
    m_lineText = text();
    m_lineFont = font();
    m_lineValid = true;
    m_line.clearLayout();
    m_line.setText(m_lineText);
    m_line.setFont(m_lineFont);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    m_line.setTextOption(option);
    m_line.beginLayout();
    QTextLine line = m_line.createLine();
    if (line.isValid())
        line.setPosition(QPointF(0, 0));
    m_line.endLayout();
    return m_line;
}

QPointF CountLabel::linePosition()
{
    const QTextLayout &layout = laidOutLine();
    const QRect contents = contentsRect();
    const qreal width = layout.lineCount() > 0 ? layout.lineAt(0).naturalTextWidth() : 0;
    const int height = QFontMetrics(font()).height();
    const Qt::Alignment align = QStyle::visualAlignment(layoutDirection(), alignment());
    qreal x = contents.x();
    if (align & Qt::AlignRight)
        x = contents.right() + 1 - width;
    else if (align & Qt::AlignHCenter)
        x = contents.x() + (contents.width() - width) / 2;
    int y = contents.y();
    if (align & Qt::AlignBottom)
        y = contents.bottom() + 1 - height;
    else if (align & Qt::AlignVCenter)
        y = contents.y() + (contents.height() - height) / 2;
    return QPointF(x, y);
}

const QImage &CountLabel::figureGlow(const QString &figure, qreal dpr)
{
    if (m_figuresFont != font() || m_figuresRatio != dpr) {
        m_figureGlows.clear();
        m_figuresFont = font();
        m_figuresRatio = dpr;
    }
    auto found = m_figureGlows.find(figure);
    if (found != m_figureGlows.end())
        return *found;

    // The figure on its line, with room for the glow around it.
    const QFontMetrics metrics(font());
    const int margin = 2 * m_reach;
    const QSize area(metrics.horizontalAdvance(figure) + 2 * margin, metrics.height() + 2 * margin);
    QImage mask((QSizeF(area) * dpr).toSize(), QImage::Format_Alpha8);
    QImage &glow = m_figureGlows[figure];
    if (mask.isNull())
        return glow;
    ++m_figureGlowsMade;
    mask.setDevicePixelRatio(dpr);
    mask.fill(0);
    {
        QPainter p(&mask);
        p.setFont(font());
        p.setPen(Qt::black);
        p.drawText(QPoint(margin, margin + metrics.ascent()), figure);
    }

    // Two box passes each way: close to a Gaussian, reaching twice the box radius.
    const int radius = std::max(1, int(m_reach * dpr / 2));
    std::vector<int> scratch;
    for (int pass = 0; pass < 2; ++pass) {
        for (int y = 0; y < mask.height(); ++y)
            BoxBlur::line(mask.scanLine(y), mask.width(), 1, radius, scratch);
        for (int x = 0; x < mask.width(); ++x)
            BoxBlur::line(mask.bits() + x, mask.height(), mask.bytesPerLine(), radius, scratch);
    }

    // The glow's colour at each of the mask's 256 levels, worked out once, not per pixel.
    const QRgb colour = m_colour.rgba();
    std::array<QRgb, 256> shades{};
    for (int level = 0; level < 256; ++level) {
        const int a = level * qAlpha(colour) / 255;
        shades[size_t(level)] = qPremultiply(qRgba(qRed(colour), qGreen(colour), qBlue(colour), a));
    }
    glow = QImage(mask.size(), QImage::Format_ARGB32_Premultiplied);
    glow.setDevicePixelRatio(dpr);
    for (int y = 0; y < mask.height(); ++y) {
        const uchar *alpha = mask.constScanLine(y);
        auto *out = reinterpret_cast<QRgb *>(glow.scanLine(y));
        for (int x = 0; x < mask.width(); ++x)
            out[x] = shades[alpha[x]];
    }
    return glow;
}

const QImage &CountLabel::glow()
{
    const qreal dpr = devicePixelRatioF();
    const bool sameFrame = m_glowFont == font() && m_glowSize == size() && m_glowAlignment == alignment()
                           && (m_glow.isNull() || m_glow.devicePixelRatio() == dpr);
    if (sameFrame && m_glowText == text())
        return m_glow;
    m_glowText = text();
    m_glowFont = font();
    m_glowSize = size();
    m_glowAlignment = alignment();
    std::vector<PlacedFigure> figures;
    std::swap(figures, m_glowFigures);
    m_glowRedone = rect();
    if (m_glowText.isEmpty()) {
        m_glow = QImage();
        return m_glow;
    }

    // The text where the label draws it, with room for the glow around it.
    const QTextLayout &layout = laidOutLine();
    if (layout.lineCount() == 0) {
        m_glow = QImage();
        return m_glow;
    }
    const QTextLine line = layout.lineAt(0);
    const QRect textRect = QRectF(linePosition(), QSizeF(line.naturalTextWidth(), QFontMetrics(font()).height())).toAlignedRect();
    const int margin = 2 * m_reach;
    const QRect area = textRect.adjusted(-margin, -margin, margin, margin);
    for (qsizetype i = 0, length = 0; i < m_glowText.size(); i += length) {
        const bool pair = m_glowText.at(i).isHighSurrogate() && i + 1 < m_glowText.size();
        length = pair ? 2 : 1;
        m_glowFigures.push_back({m_glowText.mid(i, length), qRound(line.cursorToX(int(i)))});
    }
    const auto figureArea = [this, dpr](const PlacedFigure &placed) {
        return QRect(QPoint(placed.x, 0), figureGlow(placed.figure, dpr).deviceIndependentSize().toSize());
    };

    // A step usually changes a figure or two and leaves the line's width alone: then only
    // where those figures' glows lie is put together again.
    QRect redo(QPoint(), area.size());
    if (sameFrame && !m_glow.isNull() && area.topLeft() == m_glowAt
        && m_glow.deviceIndependentSize().toSize() == area.size() && figures.size() == m_glowFigures.size()) {
        redo = QRect();
        m_glowRedone = QRect();
        for (size_t i = 0; i < figures.size(); ++i) {
            if (figures[i] != m_glowFigures[i])
                redo |= figureArea(figures[i]) | figureArea(m_glowFigures[i]);
        }
    } else {
        m_glow = QImage((QSizeF(area.size()) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
        if (m_glow.isNull())
            return m_glow;
        m_glow.setDevicePixelRatio(dpr);
        m_glowAt = area.topLeft();
    }
    if (redo.isEmpty())
        return m_glow;
    m_glowRedone |= redo.translated(m_glowAt);
    {
        // Glows that overlap add up, as the blur of the whole text would.
        QPainter p(&m_glow);
        p.setClipRect(redo);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.fillRect(redo, Qt::transparent);
        p.setCompositionMode(QPainter::CompositionMode_Plus);
        for (const PlacedFigure &placed : m_glowFigures) {
            if (const QRect at = figureArea(placed); at.intersects(redo))
                p.drawImage(at.topLeft(), figureGlow(placed.figure, dpr));
        }
    }
    return m_glow;
}

void CountLabel::setBackdrop(QWidget *backdrop)
{
    m_backdrop = backdrop;
    m_backdropPicture = QPixmap();
    setAttribute(Qt::WA_OpaquePaintEvent, backdrop != nullptr);
    update();
}

const QPixmap &CountLabel::backdropPicture()
{
    const QRect place(mapTo(m_backdrop.data(), QPoint()), size());
    const qreal dpr = devicePixelRatioF();
    if (!m_backdropPicture.isNull() && m_backdropRect == place && m_backdropSize == m_backdrop->size()
        && m_backdropPicture.devicePixelRatio() == dpr) {
        return m_backdropPicture;
    }
    m_backdropRect = place;
    m_backdropSize = m_backdrop->size();
    m_backdropPicture = QPixmap((QSizeF(size()) * dpr).toSize());
    m_backdropPicture.setDevicePixelRatio(dpr);
    m_backdropPicture.fill(Qt::transparent);
    if (const auto *own = dynamic_cast<const CountBackdrop *>(m_backdrop.data())) {
        QPainter painter(&m_backdropPicture);
        painter.translate(-place.topLeft());
        painter.setClipRect(place);
        own->paintBackdrop(painter, place);
    } else {
        m_backdrop->render(&m_backdropPicture, QPoint(), QRegion(place), QWidget::RenderFlags());
    }
    return m_backdropPicture;
}

const QImage &CountLabel::backdropWithGlow()
{
    const QPixmap &backdrop = backdropPicture();
    const QImage &image = glow();
    QRect redo = std::exchange(m_glowRedone, QRect());
    if (m_backdropWithGlow.size() != backdrop.size() || m_backdropWithGlowKey != backdrop.cacheKey()
        || m_backdropWithGlow.devicePixelRatio() != backdrop.devicePixelRatio()) {
        // The backdrop is opaque, so the picture has no alpha and the label copies it rather
        // than blending it.
        m_backdropWithGlow = QImage(backdrop.size(), QImage::Format_RGB32);
        m_backdropWithGlow.setDevicePixelRatio(backdrop.devicePixelRatio());
        m_backdropWithGlowKey = backdrop.cacheKey();
        m_backdropWithGlow.fill(Qt::black);
        redo = rect();
    }
    if (redo.isEmpty())
        return m_backdropWithGlow;
    QPainter painter(&m_backdropWithGlow);
    painter.setClipRect(redo);
    painter.drawPixmap(0, 0, backdrop);
    if (!image.isNull())
        painter.drawImage(m_glowAt, image);
    return m_backdropWithGlow;
}

void CountLabel::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    // One painter for the whole paint: each one begun on the label costs about as much as
    // drawing a figure.
    QPainter painter(this);
    if (m_backdrop && m_backdrop->isAncestorOf(this)) {
        painter.drawImage(0, 0, backdropWithGlow());
    } else if (const QImage &image = glow(); !image.isNull()) {
        painter.drawImage(m_glowAt, image);
    }
    if (text().isEmpty())
        return;
    // The line already laid out, where a label would draw it.
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
    laidOutLine().draw(&painter, linePosition());
}

#include "moc_countlabel.cpp"
