#include "laidouttext.h"

#include "appfont.h"
#include "colouremoji.h"

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QMutex>
#include <QPaintDevice>
#include <QPainter>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace {

// An ideograph (〇): emoji break lines as ideographs do (line-breaking class ID). Its glyph
// stays within its advance at the smallest size (一's does not), so a line ending with an
// emoji is as wide as its advances and is broken as the emoji's line is.
constexpr char16_t kStandIn = 0x3007;
// The stand-in's face size: small enough never to make its line taller than the emoji does.
constexpr int kStandInPixelSize = 1;
// The most emoji kept; past it the cache starts again (a hostile text's many sequences).
constexpr qsizetype kMaxKept = 4096;

} // namespace

// Not file-local: LaidOutText's paragraphs hold it, and a class that the program may define
// once must not hold a type of one file's own.
namespace laidouttext {

// One emoji in one face and size: its metrics as the colour face lays it out, and its
// pictures by pixel ratio.
struct Emoji {
    QString cluster;
    QFont font;
    qreal advance = 0;
    qreal ascent = 0;
    qreal descent = 0;
    // Room around the picture for a glyph reaching past its advance or line.
    qreal margin = 0;
    QList<std::pair<qreal, QImage>> pictures;
};

} // namespace laidouttext

namespace {

using laidouttext::Emoji;

struct Cache {
    QMutex mutex;
    QHash<QString, std::shared_ptr<Emoji>> emoji;
    qreal standInAdvance = -1;
    int shaped = 0;
    int pictures = 0;
    std::atomic<int> laidOut = 0;
};

Cache &cache()
{
    static Cache instance;
    return instance;
}

QFont emojiFont(const QFont &font)
{
    QFont face = font;
    // The emoji face first; what it lacks comes from the app's own faces, as ColourEmoji::formats() sets it.
    face.setFamilies(QStringList{AppFont::emojiFamily()} + AppFont::families());
    return face;
}

QFont standInFont(const QFont &font)
{
    QFont face = font;
    face.setFamilies(AppFont::families());
    face.setPixelSize(kStandInPixelSize);
    face.setLetterSpacing(QFont::AbsoluteSpacing, 0);
    return face;
}

// The stand-in's own advance (without spacing), measured once.
qreal standInAdvance(const QFont &font)
{
    Cache &c = cache();
    QMutexLocker lock(&c.mutex);
    if (c.standInAdvance < 0) {
        QTextLayout layout(QString(QChar(kStandIn)), standInFont(font));
        layout.beginLayout();
        QTextLine line = layout.createLine();
        line.setLineWidth(1000);
        c.standInAdvance = line.cursorToX(1) - line.cursorToX(0);
        layout.endLayout();
    }
    return c.standInAdvance;
}

// @p face is emojiFont() of the text's font, @p faceKey its key.
std::shared_ptr<Emoji> emojiOf(const QString &cluster, const QFont &face, const QString &faceKey)
{
    const QString key = faceKey + QChar(0) + cluster;
    Cache &c = cache();
    QMutexLocker lock(&c.mutex);
    if (auto found = c.emoji.constFind(key); found != c.emoji.cend())
        return found.value();
    if (c.emoji.size() >= kMaxKept)
        c.emoji.clear();
    auto emoji = std::make_shared<Emoji>();
    emoji->cluster = cluster;
    emoji->font = face;
    // Laid out once in the colour face, as a layout with ColourEmoji::formats() lays it out.
    QTextLayout layout(cluster, face);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(0);
    emoji->advance = line.naturalTextWidth();
    emoji->ascent = line.ascent();
    emoji->descent = line.descent();
    layout.endLayout();
    emoji->margin = std::ceil((emoji->ascent + emoji->descent) / 4);
    ++c.shaped;
    c.emoji.insert(key, emoji);
    return emoji;
}

// The picture of @p emoji at @p ratio, drawn once in the colour face: its top-left is the
// emoji's place (its line's baseline less its ascent) less the margin on each side.
QImage pictureOf(Emoji &emoji, qreal ratio)
{
    Cache &c = cache();
    QMutexLocker lock(&c.mutex);
    for (const auto &[kept, picture] : std::as_const(emoji.pictures)) {
        if (qFuzzyCompare(kept, ratio))
            return picture;
    }
    const QSizeF size(emoji.advance + 2 * emoji.margin, emoji.ascent + emoji.descent + 2 * emoji.margin);
    QImage picture(std::max(1, int(std::ceil(size.width() * ratio))), std::max(1, int(std::ceil(size.height() * ratio))),
                   QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    {
        QTextLayout layout(emoji.cluster, emoji.font);
        QTextOption option;
        option.setWrapMode(QTextOption::NoWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        layout.createLine().setLineWidth(0);
        layout.endLayout();
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        layout.draw(&painter, QPointF(emoji.margin, emoji.margin));
    }
    ++c.pictures;
    emoji.pictures.append({ratio, picture});
    return picture;
}

} // namespace

struct LaidOutText::Paragraph {
    struct Placed {
        std::shared_ptr<laidouttext::Emoji> emoji;
        QPointF at; // the emoji's left edge on its line's baseline, in the text's coordinates
    };
    std::unique_ptr<QTextLayout> layout;
    std::vector<Placed> emoji;
};

LaidOutText::LaidOutText() = default;
LaidOutText::LaidOutText(LaidOutText &&) noexcept = default;
LaidOutText &LaidOutText::operator=(LaidOutText &&) noexcept = default;
LaidOutText::~LaidOutText() = default;

LaidOutText::LaidOutText(const QString &text, const QFont &font, qreal width, const QTextOption &option,
                         const Spacing &spacing)
    : m_text(text)
{
    ++cache().laidOut;
    const qreal leading = spacing.leadingBetweenLines ? QFontMetricsF(font).leading() : 0;
    qreal y = 0;
    bool first = true;
    qsizetype from = 0;
    while (from <= text.size() && !m_stopped) {
        qsizetype to = text.indexOf(QLatin1Char('\n'), from);
        if (to < 0)
            to = text.size();
        const QString paragraph = text.mid(from, to - from);
        from = to + 1;

        // Each emoji's cluster stands in the layout as one character spaced to its advance.
        auto laid = std::make_unique<Paragraph>();
        QString standing;
        QList<QTextLayout::FormatRange> formats;
        struct Stand {
            int at;
            std::shared_ptr<Emoji> emoji;
        };
        std::vector<Stand> stands;
        const auto runs = ColourEmoji::emojiRuns(paragraph);
        if (!runs.isEmpty()) {
            standing.reserve(paragraph.size());
            QTextCharFormat standIn;
            const QFont standInFace = standInFont(font);
            standIn.setFontFamilies(standInFace.families());
            standIn.setProperty(QTextFormat::FontPixelSize, kStandInPixelSize);
            standIn.setFontLetterSpacingType(QFont::AbsoluteSpacing);
            standIn.setForeground(QBrush(Qt::transparent));
            const qreal base = standInAdvance(font);
            const QFont face = emojiFont(font);
            const QString faceKey = face.key();
            int copied = 0;
            for (const auto &[start, length] : runs) {
                standing += QStringView(paragraph).mid(copied, start - copied);
                QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, paragraph.constData() + start, length);
                int at = 0;
                for (int next = int(clusters.toNextBoundary()); next > 0; next = int(clusters.toNextBoundary())) {
                    auto emoji = emojiOf(paragraph.mid(start + at, next - at), face, faceKey);
                    const int position = int(standing.size());
                    standing += QChar(kStandIn);
                    // Emoji of one advance in a row share a range.
                    const bool sameAdvance = !stands.empty() && stands.back().emoji->advance == emoji->advance;
                    if (sameAdvance && formats.last().start + formats.last().length == position) {
                        ++formats.last().length;
                    } else if (sameAdvance) {
                        formats.append({position, 1, formats.last().format});
                    } else {
                        QTextCharFormat format = standIn;
                        format.setFontLetterSpacing(emoji->advance - base);
                        formats.append({position, 1, format});
                    }
                    stands.push_back({position, std::move(emoji)});
                    at = next;
                    if (next >= length)
                        break;
                }
                copied = start + length;
            }
            standing += QStringView(paragraph).mid(copied);
        }

        laid->layout = std::make_unique<QTextLayout>(runs.isEmpty() ? paragraph : standing, font);
        QTextLayout &layout = *laid->layout;
        layout.setTextOption(option);
        layout.setFormats(formats);
        layout.beginLayout();
        auto stand = stands.cbegin();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            if (!first)
                y += leading;
            first = false;
            line.setLineWidth(std::max<qreal>(width, 0));
            // As tall as the tallest face drawn on it: an emoji's makes its line taller.
            qreal ascent = line.ascent();
            qreal descent = line.descent();
            const int end = line.textStart() + line.textLength();
            auto onLine = stand;
            for (; stand != stands.cend() && stand->at < end; ++stand) {
                ascent = std::max(ascent, stand->emoji->ascent);
                descent = std::max(descent, stand->emoji->descent);
            }
            // The line's own ascent puts its text on the baseline shared with the emoji.
            line.setPosition(QPointF(0, y + ascent - line.ascent()));
            for (; onLine != stand; ++onLine) {
                const qreal left = std::min(line.cursorToX(onLine->at), line.cursorToX(onLine->at + 1));
                laid->emoji.push_back({onLine->emoji, QPointF(left, y + ascent)});
            }
            const qreal height = std::ceil(ascent + descent); // as QTextLine::height() rounds
            if (m_lines == 0) {
                m_firstAscent = ascent;
                m_firstHeight = height;
            }
            y += height;
            m_size.setWidth(std::max(m_size.width(), line.naturalTextWidth()));
            const QRectF extent = line.naturalTextRect();
            m_left = m_lines == 0 ? extent.left() : std::min(m_left, extent.left());
            m_right = m_lines == 0 ? extent.right() : std::max(m_right, extent.right());
            ++m_lines;
            if (y >= spacing.stopAt) {
                m_stopped = line.textStart() + line.textLength() < layout.text().size() || from <= text.size();
                break;
            }
        }
        layout.endLayout();
        m_paragraphs.push_back(std::move(laid));
    }
    m_size.setHeight(y);
}

void LaidOutText::draw(QPainter *painter, const QPointF &origin) const
{
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatio() : 1;
    for (const auto &paragraph : m_paragraphs) {
        paragraph->layout->draw(painter, origin);
        for (const Paragraph::Placed &placed : paragraph->emoji) {
            Emoji &emoji = *placed.emoji;
            const QImage picture = pictureOf(emoji, ratio);
            const QPointF topLeft = origin + placed.at - QPointF(emoji.margin, emoji.ascent + emoji.margin);
            painter->drawImage(QRectF(topLeft, picture.deviceIndependentSize()), picture);
        }
    }
}

int LaidOutText::laidOutCount()
{
    return cache().laidOut;
}

int LaidOutText::picturesMade()
{
    Cache &c = cache();
    QMutexLocker lock(&c.mutex);
    return c.pictures;
}

int LaidOutText::emojiShaped()
{
    Cache &c = cache();
    QMutexLocker lock(&c.mutex);
    return c.shaped;
}
