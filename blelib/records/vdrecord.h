#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <type_traits>

// The library's records are plain value holders: a getter and a setter per field,
// fields initialised to zero, NO or absent (a null QString), and a property
// dictionary for the log lines (VDFormatConverter::dictionaryWithProperty).
//
// A record lists its fields once, in declaration order, as
//     #define VDFOO_FIELDS(X) X(QString, date, setDate) X(qint64, userNo, setUserNo) ...
// and expands them with VD_RECORD_FIELDS(VDFOO_FIELDS) inside the class.

namespace VDRecord {

/// A field's value in the property dictionary: an absent text reads "null".
inline QVariant propertyValue(const QString &text)
{
    return text.isNull() ? QVariant(QStringLiteral("null")) : QVariant(text);
}
inline QVariant propertyValue(bool flag) { return QVariant(flag); }
inline QVariant propertyValue(const QVariant &value)
{
    return value.isValid() ? value : QVariant(QStringLiteral("null"));
}
template <typename Number>
QVariant propertyValue(Number number)
{
    // Bytes print as numbers, not as characters.
    if constexpr (std::is_integral_v<Number> && sizeof(Number) < sizeof(int))
        return QVariant(int(number));
    else
        return QVariant::fromValue(number);
}

} // namespace VDRecord

#define VD_RECORD_DECLARE_FIELD(Type, name, setter)                                                \
public:                                                                                            \
    Type name() const { return m_##name; }                                                         \
    void setter(const Type &value) { m_##name = value; }                                           \
                                                                                                   \
private:                                                                                           \
    Type m_##name{};

#define VD_RECORD_LIST_FIELD(Type, name, setter)                                                   \
    properties.insert(QStringLiteral(#name), VDRecord::propertyValue(m_##name));

#define VD_RECORD_FIELDS(FIELDS)                                                                   \
    FIELDS(VD_RECORD_DECLARE_FIELD)                                                                \
public:                                                                                            \
    /** Field name -> value for every field of this class (absent texts as "null"). */             \
    QVariantMap propertyDictionary() const                                                         \
    {                                                                                              \
        QVariantMap properties;                                                                    \
        FIELDS(VD_RECORD_LIST_FIELD)                                                               \
        return properties;                                                                         \
    }                                                                                              \
                                                                                                   \
private:
