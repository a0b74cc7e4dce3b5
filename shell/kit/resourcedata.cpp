/*
 * Reads JSON tables by name from the built-in resources, or from a folder set in their place, and
 * hands them out raw or parsed as an array.
 */
#include "resourcedata.h"

#include "platform/documents.h"

#include <QDir>
#include <QJsonDocument>

// Outside any namespace: the resource initialiser of a static library must be called so.
static void initDataResources()
{
    Q_INIT_RESOURCE(data);
}

namespace {

QString &overrideFolder()
{
    static QString folder;
    return folder;
}

} // namespace

namespace ResourceData {

std::optional<QByteArray> bytes(const QString &name)
{
    // A static local is initialised once, so the resources are registered on the first call and
    // before any path is read.
    static const bool initialised = (initDataResources(), true);
    Q_UNUSED(initialised);
    const QString path = overrideFolder().isEmpty() ? QStringLiteral(":/data/") + name
                                                    : QDir(overrideFolder()).filePath(name);
    return Documents::readFile(path, 8 * 1024 * 1024);
}

QJsonArray array(const QString &name)
{
    const auto data = bytes(name);
    if (!data)
        return {};
    const QJsonDocument doc = QJsonDocument::fromJson(*data);
    return doc.isArray() ? doc.array() : QJsonArray();
}

void setOverrideFolder(const QString &folder)
{
    // Nothing is cached, so the next read already uses the new folder.
    overrideFolder() = folder;
}

} // namespace ResourceData
