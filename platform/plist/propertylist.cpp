/*
 * Converts between QVariant trees and XML property lists with one recursive writer and one
 * recursive reader. toXml() wraps writeValue() in the plist element, and fromXml() checks that
 * wrapper before handing the value to readValue(), which passes containers on to readArray() and
 * readDict(). Failure at any depth travels straight up, so a caller gets a whole value or nothing.
 * The reading functions share the stream's position: each starts on its element's start tag and,
 * on success, leaves the reader on the matching end tag.
 */
#include "propertylist.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace PropertyList {

namespace {

// Deeper nesting than this is no file of ours; refusing it keeps the reader's
// recursion bounded on hostile input.
constexpr int kMaxDepth = 32;

// Writes one value and its children, returning false at the first one that has no property list
// form. What was written before that stays in the stream, so the caller must discard the output.
bool writeValue(QXmlStreamWriter &w, const QVariant &value, int depth)
{
    // The outermost value has depth 0, so 33 levels (0 to 32) are accepted; readValue() applies
    // the same limit, so nesting that can be written can also be read.
    if (depth > kMaxDepth)
        return false;
    switch (value.typeId()) {
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        w.writeStartElement(QStringLiteral("array"));
        // A QStringList is converted item by item here and comes back from fromXml() as a
        // QVariantList.
        for (const QVariant &item : value.toList()) {
            if (!writeValue(w, item, depth + 1))
                return false;
        }
        w.writeEndElement();
        return true;
    }
    case QMetaType::QVariantMap: {
        // QVariantMap iterates in key order, so the same map always gives the same file.
        const QVariantMap map = value.toMap();
        w.writeStartElement(QStringLiteral("dict"));
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            w.writeTextElement(QStringLiteral("key"), it.key());
            if (!writeValue(w, it.value(), depth + 1))
                return false;
        }
        w.writeEndElement();
        return true;
    }
    case QMetaType::QString:
        w.writeTextElement(QStringLiteral("string"), value.toString());
        return true;
    case QMetaType::Bool:
        w.writeEmptyElement(value.toBool() ? QStringLiteral("true") : QStringLiteral("false"));
        return true;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        w.writeTextElement(QStringLiteral("integer"), value.toString());
        return true;
    case QMetaType::Double:
    case QMetaType::Float:
        // Seventeen significant digits are enough to restore the same double; 0.1 is written as
        // 0.10000000000000001.
        w.writeTextElement(QStringLiteral("real"), QString::number(value.toDouble(), 'g', 17));
        return true;
    default:
        return false;
    }
}

std::optional<QVariant> readValue(QXmlStreamReader &r, int depth);

// Reads the children of <array> or <dict>; the reader stands on the start element.
std::optional<QVariant> readArray(QXmlStreamReader &r, int depth)
{
    QVariantList list;
    // The loop ends both at the closing tag and on a parse error, so the error check after it is
    // what tells a complete array from a broken one. An empty array gives an empty list.
    while (r.readNextStartElement()) {
        auto item = readValue(r, depth + 1);
        if (!item)
            return std::nullopt;
        list.append(*item);
    }
    if (r.hasError())
        return std::nullopt;
    return list;
}

std::optional<QVariant> readDict(QXmlStreamReader &r, int depth)
{
    QVariantMap map;
    while (r.readNextStartElement()) {
        // Children must alternate between key and value, so anything but a key here refuses the
        // whole document.
        if (r.name() != QLatin1String("key"))
            return std::nullopt;
        const QString key = r.readElementText();
        // The reader now stands on the key's end tag and must find the value's start tag next; a
        // key followed by the end of the dict is refused.
        if (r.hasError() || !r.readNextStartElement())
            return std::nullopt;
        auto item = readValue(r, depth + 1);
        if (!item)
            return std::nullopt;
        // When a key occurs twice, the later value replaces the earlier one.
        map.insert(key, *item);
    }
    if (r.hasError())
        return std::nullopt;
    return map;
}

std::optional<QVariant> readValue(QXmlStreamReader &r, int depth)
{
    if (depth > kMaxDepth)
        return std::nullopt;
    const auto name = r.name();
    if (name == QLatin1String("array"))
        return readArray(r, depth);
    if (name == QLatin1String("dict"))
        return readDict(r, depth);
    if (name == QLatin1String("true") || name == QLatin1String("false")) {
        const bool value = name == QLatin1String("true");
        // Moves to the element's end tag, as the callers' loops expect; without this they would
        // take that end tag for the end of the container.
        r.skipCurrentElement();
        if (r.hasError())
            return std::nullopt;
        return value;
    }
    if (name == QLatin1String("string")) {
        // Text is kept as it stands, surrounding spaces included, unlike the numbers below. A
        // child element inside it is a reader error.
        const QString text = r.readElementText();
        if (r.hasError())
            return std::nullopt;
        return text;
    }
    if (name == QLatin1String("integer")) {
        bool ok = false;
        // Surrounding whitespace is accepted, but empty text or a number outside the qlonglong
        // range is refused. An int written by toXml() therefore comes back as a qlonglong.
        const qlonglong n = r.readElementText().trimmed().toLongLong(&ok);
        if (r.hasError() || !ok)
            return std::nullopt;
        return n;
    }
    if (name == QLatin1String("real")) {
        bool ok = false;
        const double d = r.readElementText().trimmed().toDouble(&ok);
        if (r.hasError() || !ok)
            return std::nullopt;
        return d;
    }
    return std::nullopt;
}

} // namespace

QByteArray toXml(const QVariant &value)
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(-1); // one tab per level
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("plist"));
    w.writeAttribute(QStringLiteral("version"), QStringLiteral("1.0"));
    // The writer has already put the document's opening into the output, so a refused value
    // returns a fresh empty array instead.
    if (!writeValue(w, value, 0))
        return {};
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

std::optional<QVariant> fromXml(const QByteArray &xml)
{
    QXmlStreamReader r(xml);
    // QXmlStreamReader caps entity expansion, so a hostile DOCTYPE cannot blow up the reader.
    if (!r.readNextStartElement() || r.name() != QLatin1String("plist"))
        return std::nullopt;
    if (!r.readNextStartElement())
        return std::nullopt;
    auto value = readValue(r, 0);
    if (!value)
        return std::nullopt;
    // Exactly one value inside <plist>.
    if (r.readNextStartElement() || r.hasError())
        return std::nullopt;
    return value;
}

} // namespace PropertyList
