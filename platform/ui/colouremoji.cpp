#include "colouremoji.h"

#include "appfont.h"
#include "codepoint.h"

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTextCharFormat>
#include <QTextDocument>

#include <algorithm>
#include <iterator>

namespace {

// Symbols of the first plane that are emoji without a selector (their default presentation).
constexpr std::pair<char32_t, char32_t> kEmojiByDefault[] = {
    {0x231A, 0x231B}, {0x23E9, 0x23EC}, {0x23F0, 0x23F0}, {0x23F3, 0x23F3}, {0x25FD, 0x25FE},
    {0x2614, 0x2615}, {0x2648, 0x2653}, {0x267F, 0x267F}, {0x2693, 0x2693}, {0x26A1, 0x26A1},
    {0x26AA, 0x26AB}, {0x26BD, 0x26BE}, {0x26C4, 0x26C5}, {0x26CE, 0x26CE}, {0x26D4, 0x26D4},
    {0x26EA, 0x26EA}, {0x26F2, 0x26F3}, {0x26F5, 0x26F5}, {0x26FA, 0x26FA}, {0x26FD, 0x26FD},
    {0x2705, 0x2705}, {0x270A, 0x270B}, {0x2728, 0x2728}, {0x274C, 0x274C}, {0x274E, 0x274E},
    {0x2753, 0x2755}, {0x2757, 0x2757}, {0x2795, 0x2797}, {0x27B0, 0x27B0}, {0x27BF, 0x27BF},
    {0x2B1B, 0x2B1C}, {0x2B50, 0x2B50}, {0x2B55, 0x2B55},
};

// Pictographs of the symbol and dingbat blocks whose default is text (faces, hearts, weather,
// hands, stars of the zodiac...). People write them without a selector and phones show them as
// emoji all the same, so they are drawn in colour unless the text selector asks for text. The
// ticks, crosses and arrows of the same blocks stay text: they mark things in ordinary writing.
constexpr std::pair<char32_t, char32_t> kPictographsShownAsEmoji[] = {
    {0x2600, 0x2604}, {0x260E, 0x260E}, {0x2618, 0x2618}, {0x261D, 0x261D}, {0x2620, 0x2620},
    {0x2622, 0x2623}, {0x2626, 0x2626}, {0x262A, 0x262A}, {0x262E, 0x262F}, {0x2638, 0x263A},
    {0x2640, 0x2640}, {0x2642, 0x2642}, {0x265F, 0x2660}, {0x2663, 0x2663}, {0x2665, 0x2666},
    {0x2668, 0x2668}, {0x267B, 0x267B}, {0x267E, 0x267E}, {0x2692, 0x2697}, {0x2699, 0x2699},
    {0x269B, 0x269C}, {0x26A0, 0x26A0}, {0x26A7, 0x26A7}, {0x26B0, 0x26B1}, {0x26C8, 0x26C8},
    {0x26CF, 0x26CF}, {0x26D1, 0x26D1}, {0x26D3, 0x26D3}, {0x26E9, 0x26E9}, {0x26F0, 0x26F1},
    {0x26F4, 0x26F4}, {0x26F7, 0x26F9}, {0x2702, 0x2702}, {0x2708, 0x2709}, {0x270C, 0x270D},
    {0x270F, 0x270F}, {0x2712, 0x2712}, {0x271D, 0x271D}, {0x2721, 0x2721}, {0x2744, 0x2744},
    {0x2763, 0x2764},
};

constexpr char32_t kEmojiSelector = 0xFE0F;
constexpr char32_t kTextSelector = 0xFE0E;
constexpr char32_t kJoiner = 0x200D;
constexpr char32_t kKeycap = 0x20E3;

template<std::size_t N>
bool inRanges(char32_t c, const std::pair<char32_t, char32_t> (&ranges)[N])
{
    return std::any_of(std::begin(ranges), std::end(ranges),
                       [c](const auto &range) { return c >= range.first && c <= range.second; });
}

bool isEmojiByDefault(char32_t c)
{
    // The pictographs, emoticons, transport, flags and supplemental symbols planes.
    return (c >= 0x1F000 && c <= 0x1FAFF) || inRanges(c, kEmojiByDefault);
}

bool isPictographShownAsEmoji(char32_t c)
{
    return inRanges(c, kPictographsShownAsEmoji);
}

// Marks that belong to the emoji before them.
bool joinsEmoji(char32_t c)
{
    return c == kEmojiSelector || c == kJoiner || c == kKeycap || (c >= 0xE0020 && c <= 0xE007F);
}

QList<CodePoint> codePoints(const QString &text)
{
    QList<CodePoint> points;
    for (qsizetype i = 0; i < text.size(); i += points.constLast().length)
        points.append(codePointAt(text, i));
    return points;
}

// Gives a line edit's emoji their formats again after each change of its text.
class FieldEmoji final : public QObject
{
public:
    explicit FieldEmoji(QLineEdit *field)
        : QObject(field), m_field(field)
    {
        field->installEventFilter(this);
        connect(field, &QLineEdit::textChanged, this, &FieldEmoji::apply);
        apply();
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_field && event->type() == QEvent::InputMethod && !m_applying) {
            // An input method's own text in progress is left as it draws it.
            m_composing = !static_cast<QInputMethodEvent *>(event)->preeditString().isEmpty();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void apply()
    {
        // A secret field shows no emoji, and an input method's event would clear it.
        if (m_composing || m_field->echoMode() != QLineEdit::Normal || m_field->isReadOnly())
            return;
        const QString text = m_field->text();
        QList<QInputMethodEvent::Attribute> attributes;
        const int cursor = m_field->cursorPosition();
        // The field places an input method's formats from its cursor.
        for (const QTextLayout::FormatRange &range : ColourEmoji::formats(text))
            attributes.append({QInputMethodEvent::TextFormat, range.start - cursor, range.length, range.format});
        if (attributes.isEmpty() && !m_hadFormats)
            return;
        m_hadFormats = !attributes.isEmpty();
        QInputMethodEvent formats(QString(), attributes);
        m_applying = true;
        QCoreApplication::sendEvent(m_field, &formats);
        m_applying = false;
    }

    QLineEdit *m_field;
    bool m_composing = false;
    bool m_applying = false;
    bool m_hadFormats = false;
};

} // namespace

void ColourEmoji::keepInField(QLineEdit *field)
{
    static const char *const kKept = "colourEmojiKept";
    if (!field || field->property(kKept).toBool())
        return;
    field->setProperty(kKept, true);
    new FieldEmoji(field);
}

ColourEmoji::ColourEmoji(QTextDocument *document)
    : QSyntaxHighlighter(document)
{
}

ColourEmoji::~ColourEmoji() = default;

QList<std::pair<int, int>> ColourEmoji::emojiRuns(const QString &text)
{
    const QList<CodePoint> points = codePoints(text);
    QList<std::pair<int, int>> runs;
    for (qsizetype i = 0; i < points.size(); ++i) {
        const char32_t next = i + 1 < points.size() ? points.at(i + 1).value : 0;
        const char32_t c = points.at(i).value;
        const bool emoji = next == kEmojiSelector
            || (next != kTextSelector && (isEmojiByDefault(c) || isPictographShownAsEmoji(c)));
        if (!emoji)
            continue;
        const int start = points.at(i).at;
        qsizetype end = i + 1;
        // A sequence goes on through its marks, and after a joiner with the next emoji.
        while (end < points.size()) {
            const char32_t c = points.at(end).value;
            if (joinsEmoji(c) || (c >= 0x1F3FB && c <= 0x1F3FF) || (points.at(end - 1).value == kJoiner))
                ++end;
            else
                break;
        }
        const CodePoint &last = points.at(end - 1);
        if (!runs.isEmpty() && runs.last().first + runs.last().second == start)
            runs.last().second = last.at + last.length - runs.last().first;
        else
            runs.append({start, last.at + last.length - start});
        i = end - 1;
    }
    return runs;
}

QList<QTextLayout::FormatRange> ColourEmoji::formats(const QString &text)
{
    QList<QTextLayout::FormatRange> ranges;
    const auto runs = emojiRuns(text);
    if (runs.isEmpty())
        return ranges;
    QTextCharFormat emoji;
    // The emoji face first; what it lacks comes from the app's own faces as before.
    emoji.setFontFamilies(QStringList{AppFont::emojiFamily()} + AppFont::families());
    ranges.reserve(runs.size());
    for (const auto &[start, length] : runs)
        ranges.append({start, length, emoji});
    return ranges;
}

void ColourEmoji::highlightBlock(const QString &text)
{
    for (const QTextLayout::FormatRange &range : formats(text))
        setFormat(range.start, range.length, range.format);
}

#include "moc_colouremoji.cpp"
