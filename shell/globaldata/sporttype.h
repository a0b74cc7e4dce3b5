#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

/// One sport type of "sporttypes.json" or of the member's favourites; values are
/// kept as the JSON gives them (a number stays a number).
class SportType
{
public:
    SportType() = default;
    /// From "id" (or "type" when "id" gives nothing), "name", "met", "parent", "is_leaf".
    explicit SportType(const QJsonObject &dict);
    /// For anything but an object, a sport type with every field empty.
    static SportType initWithDict(const QJsonValue &value);

    QJsonValue identifier() const { return m_identifier; }
    /// The identifier as text ("12" for 12 or "12"); empty when there is none.
    QString identifierKey() const;
    QJsonValue name() const { return m_name; }
    /// The name as shown in a picker.
    QString nameText() const;
    QJsonValue met() const { return m_met; }
    QJsonValue parent() const { return m_parent; }
    bool isLeaf() const { return m_isLeaf; }

private:
    QJsonValue m_identifier = QJsonValue::Undefined;
    QJsonValue m_name = QJsonValue::Undefined;
    QJsonValue m_met = QJsonValue::Undefined;
    QJsonValue m_parent = QJsonValue::Undefined;
    bool m_isLeaf = false;
};
