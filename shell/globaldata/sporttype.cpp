/*
 * Picks a sport type's fields out of a JSON object as raw values and turns the identifier and name
 * into text only when asked.
 */
#include "sporttype.h"

#include "shell/client/nullreplace.h"

SportType::SportType(const QJsonObject &dict)
{
    m_identifier = objectForKeyNotNull(dict, QStringLiteral("id"));
    // Only an undefined result falls back to "type"; anything else, even an empty text, stands.
    if (m_identifier.isUndefined())
        m_identifier = objectForKeyNotNull(dict, QStringLiteral("type"));
    m_name = objectForKeyNotNull(dict, QStringLiteral("name"));
    m_met = objectForKeyNotNull(dict, QStringLiteral("met"));
    m_parent = objectForKeyNotNull(dict, QStringLiteral("parent"));
    m_isLeaf = boolForKey(dict, QStringLiteral("is_leaf"));
}

SportType SportType::initWithDict(const QJsonValue &value)
{
    return value.isObject() ? SportType(value.toObject()) : SportType();
}

QString SportType::identifierKey() const
{
    return textValueOf(m_identifier);
}

QString SportType::nameText() const
{
    return textValueOf(m_name);
}
