#include "stringextensions.h"

#include <QByteArray>
#include <QCryptographicHash>

#include <cwctype>

namespace {

// The C library's blank class: space and tab below 128, the locale's blanks above.
bool isBlankUnit(char16_t unit)
{
    if (unit < 128)
        return unit == u' ' || unit == u'\t';
    return std::iswblank(static_cast<wint_t>(unit)) != 0;
}

bool isWideUnit(char16_t unit)
{
    return unit > 127 && !isBlankUnit(unit);
}

} // namespace

QString MD5String(const QString &text)
{
    if (text.isEmpty())
        return {};
    QByteArray bytes = text.toUtf8();
    // The digest covers the text as a C string: it stops at an embedded zero.
    const qsizetype zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

QString URLEncodedString(const QString &text)
{
    QByteArray out;
    appendURLEncoded(out, text);
    return QString::fromLatin1(out);
}

void appendURLEncoded(QByteArray &out, const QString &text)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    const QByteArray bytes = text.toUtf8();
    const qsizetype start = out.size();
    out.resize(start + bytes.size() * 3); // the most it can take; cut back below
    char *dst = out.data() + start;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9')
            || b == '-' || b == '.' || b == '_' || b == '~') {
            *dst++ = c;
        } else if (b == ' ') {
            *dst++ = '+';
        } else {
            *dst++ = '%';
            *dst++ = hex[b >> 4];
            *dst++ = hex[b & 0x0f];
        }
    }
    out.truncate(dst - out.constData());
}

bool isContainsString(const QString &text, const QString &part)
{
    return !part.isEmpty() && text.contains(part);
}

bool hasChineseCharacter(const QString &text)
{
    for (const QChar c : text) {
        if (isWideUnit(c.unicode()))
            return true;
    }
    return false;
}

namespace {

// Running weighted length over UTF-16 units. A text of blanks only measures 0.
class WeightedLength
{
public:
    void add(char16_t unit)
    {
        if (isWideUnit(unit)) {
            ++m_wide;
        } else {
            ++m_other;
            if (!isBlankUnit(unit))
                m_narrowSeen = true;
        }
    }
    qint64 value() const
    {
        if (m_wide == 0 && !m_narrowSeen)
            return 0;
        return m_wide + (m_other + 1) / 2;
    }

private:
    qint64 m_wide = 0;
    qint64 m_other = 0;
    bool m_narrowSeen = false;
};

} // namespace

int lengthForChineseCharacter(const QString &text)
{
    WeightedLength length;
    for (const QChar c : text)
        length.add(c.unicode());
    return static_cast<int>(length.value());
}

QString stringByTruncateTailForChineseCharacterToLength(const QString &text, unsigned limit)
{
    WeightedLength length;
    for (qsizetype i = 0; i < text.size(); ++i) {
        length.add(text.at(i).unicode());
        if (length.value() > static_cast<qint64>(limit)) {
            // Cutting between the halves of a surrogate pair would leave a broken character.
            qsizetype cut = i;
            if (cut > 0 && text.at(cut).isLowSurrogate() && text.at(cut - 1).isHighSurrogate())
                --cut;
            return text.left(cut);
        }
    }
    return text;
}
