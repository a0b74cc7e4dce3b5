#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QString>

#include <optional>

/// The JSON lookup tables that ship with the app (resources/data).
namespace ResourceData {

/// The bytes of the table @p name ("zrt_city.json", ...), or nothing when it is missing.
std::optional<QByteArray> bytes(const QString &name);
/// The table parsed as a JSON array; empty when missing, broken or not an array.
QJsonArray array(const QString &name);
/// Tests: reads the tables from @p folder instead of the resources (empty restores them).
void setOverrideFolder(const QString &folder);

} // namespace ResourceData
