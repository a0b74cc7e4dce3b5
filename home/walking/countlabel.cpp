#include "countlabel.h"

#include <QPainter>

#include <vector>

namespace {

/// One pass of a box blur of @p radius over @p count values @p stride apart, in place;
/// @p scratch holds a copy of the line. Outside the line counts as 0.
void boxBlurLine(uchar *values, int count, int stride, int radius, std::vector<int> &scratch)
{
    scratch.resize(size_t(count));
    for (int i = 0; i < count; ++i)
        scratch[size_t(i)] = values[i * stride];
    const int window = 2 * radius + 1;
    int sum = 0;
    for (int i = 0; i < std::min(radius, count); ++i)
        sum += scratch[size_t(i)];
    for (int i = 0; i < count; ++i) {
        if (i + radius < count)
            sum += scratch[size_t(i + radius)];
        if (i - radius - 1 >= 0)
            sum -= scratch[size_t(i - radius - 1)];
        values[i * stride] = uchar((sum + window / 2) / window);
    }
}

} // namespace

CountLabel::CountLabel(const QColor &colour, int reach, QWidget *parent)
    : QLabel(parent), m_colour(colour), m_reach(std::max(1, reach))
{
}

CountLabel::~CountLabel() = default;

const QImage &CountLabel::glow()
{
    const qreal dpr = devicePixelRatioF();
    if (m_glowText == text() && m_glowFont == font() && m_glowSize == size() && m_glowAlignment == alignment()
        && (m_glow.isNull() || m_glow.devicePixelRatio() == dpr)) {
        return m_glow;
    }
    m_glowText = text();
    m_glowFont = font();
    m_glowSize = size();
    m_glowAlignment = alignment();
    m_glow = QImage();
    if (m_glowText.isEmpty())
        return m_glow;

    // The text where the label draws it, with room for the glow around it.
    const QRect textRect = fontMetrics().boundingRect(contentsRect(), int(alignment()), m_glowText);
    const QRect area = textRect.adjusted(-2 * m_reach, -2 * m_reach, 2 * m_reach, 2 * m_reach);
    QImage mask((QSizeF(area.size()) * dpr).toSize(), QImage::Format_Alpha8);
    if (mask.isNull())
        return m_glow;
    mask.setDevicePixelRatio(dpr);
    mask.fill(0);
    {
        QPainter p(&mask);
        p.setFont(font());
        p.setPen(Qt::black);
        p.translate(-area.topLeft());
        p.drawText(contentsRect(), int(alignment()), m_glowText);
    }

    // Two box passes each way: close to a Gaussian, reaching twice the box radius.
    const int radius = std::max(1, int(m_reach * dpr / 2));
    std::vector<int> scratch;
    for (int pass = 0; pass < 2; ++pass) {
        for (int y = 0; y < mask.height(); ++y)
            boxBlurLine(mask.scanLine(y), mask.width(), 1, radius, scratch);
        for (int x = 0; x < mask.width(); ++x)
            boxBlurLine(mask.bits() + x, mask.height(), int(mask.bytesPerLine()), radius, scratch);
    }

    m_glow = QImage(mask.size(), QImage::Format_ARGB32_Premultiplied);
    m_glow.setDevicePixelRatio(dpr);
    for (int y = 0; y < mask.height(); ++y) {
        const uchar *alpha = mask.constScanLine(y);
        auto *out = reinterpret_cast<QRgb *>(m_glow.scanLine(y));
        for (int x = 0; x < mask.width(); ++x) {
            const int a = alpha[x] * m_colour.alpha() / 255;
            out[x] = qPremultiply(qRgba(m_colour.red(), m_colour.green(), m_colour.blue(), a));
        }
    }
    m_glowAt = area.topLeft();
    return m_glow;
}

void CountLabel::paintEvent(QPaintEvent *event)
{
    if (const QImage &image = glow(); !image.isNull())
        QPainter(this).drawImage(m_glowAt, image);
    QLabel::paintEvent(event);
}

#include "moc_countlabel.cpp"
