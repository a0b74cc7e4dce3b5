/*
 * Stores maps and lists in files whose suffix picks the format, either at once on the caller's
 * thread or through BackgroundWork's queue for that path. Immediate writes and removals first
 * discard what is queued for the file, so that the latest call decides its content. Values given
 * as Qt JSON types are turned into variants before encoding, while replies encode themselves.
 */
#include "cachefile.h"

#include "platform/archive.h"
#include "platform/backgroundwork.h"
#include "platform/documents.h"
#include "shell/client/replyvalue.h"


#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

namespace {

bool isJsonName(const QString &path)
{
    return path.endsWith(QLatin1String(".json"), Qt::CaseSensitive);
}

bool isPlistName(const QString &path)
{
    return path.endsWith(QLatin1String(".plist"), Qt::CaseSensitive);
}

// A JSON text's map or list in the variant form.
QVariant variantOf(const QJsonDocument &doc)
{
    // A document that is neither, such as an empty one, would come out as an empty map, which is
    // why read() checks the kind before calling this.
    return doc.isArray() ? QVariant(doc.array().toVariantList()) : QVariant(doc.object().toVariantMap());
}

// Reply objects reach the cache as QJsonObject/QJsonArray or as variants;
// both formats take the variant form.
QVariant plainVariant(const QVariant &object)
{
    // Only the outermost type is converted: a QVariantMap that holds a QJsonObject passes through
    // as it is.
    switch (object.typeId()) {
    case QMetaType::QJsonObject:
        return object.toJsonObject().toVariantMap();
    case QMetaType::QJsonArray:
        return object.toJsonArray().toVariantList();
    case QMetaType::QJsonValue:
        return object.toJsonValue().toVariant();
    case QMetaType::QJsonDocument:
        return variantOf(object.toJsonDocument());
    default:
        return object;
    }
}

QByteArray jsonData(const QVariant &object)
{
    const QJsonValue value = QJsonValue::fromVariant(object);
    if (value.isObject())
        return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    return {}; // JSON text is a map or a list
}

// The write itself, on whichever thread.
bool writeNow(const QString &filePath, const QVariant &object)
{
    const QVariant plain = plainVariant(object);
    QByteArray data;
    if (isJsonName(filePath))
        data = jsonData(plain);
    else if (isPlistName(filePath))
        data = Archive::encode(plain);
    // No bytes means nothing to store, and the file already there is left alone: the number 5 for
    // "a.json" ends here, while an empty map encodes as "{}" and is written.
    if (data.isEmpty())
        return false;
    return Documents::writeFileAtomic(filePath, data);
}

} // namespace

namespace CacheFile {

bool write(const QString &filePath, const QVariant &object)
{
    // An older write still in the queue would otherwise run after this one and put stale content
    // back.
    BackgroundWork::supersedeWrites(filePath);
    return writeNow(filePath, object);
}

void updateMapLater(const QString &filePath, std::function<bool(QVariantMap &map)> change)
{
    BackgroundWork::queueWrite(filePath, [filePath, change = std::move(change)] {
        const QVariant stored = read(filePath);
        // A missing, unreadable or list-holding file starts the change from an empty map; if the
        // change then answers true, a stored list is replaced by that map.
        QVariantMap map = stored.typeId() == QMetaType::QVariantMap ? stored.toMap() : QVariantMap();
        // Goes to writeNow() and not write(), which would discard the writes queued for this file
        // after this change.
        if (change(map))
            writeNow(filePath, map);
    });
}

void writeLater(const QString &filePath, const ReplyValue &value)
{
    const bool json = isJsonName(filePath);
    if ((!json && !isPlistName(filePath)) || !(value.isObject() || value.isArray()))
        return;
    // The path and the value are captured by copy because the task runs after the caller has
    // returned.
    BackgroundWork::queueWrite(filePath, [filePath, value, json] {
        const QByteArray data = json ? value.toJson() : value.toArchive();
        if (!data.isEmpty())
            Documents::writeFileAtomic(filePath, data);
    });
}

bool remove(const QString &filePath)
{
    // Dropped before the removal, since a queued write running later would bring the file back.
    BackgroundWork::supersedeWrites(filePath);
    return Documents::removeFile(filePath);
}

QVariant read(const QString &filePath)
{
    const bool json = isJsonName(filePath);
    if (!json && !isPlistName(filePath))
        return {};
    const auto data = Documents::readFile(filePath);
    if (!data)
        return {};
    if (json) {
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(*data, &error);
        // Text that fails to parse counts as no stored value, so callers cannot tell a damaged
        // file from a missing one.
        if (error.error != QJsonParseError::NoError || (!doc.isArray() && !doc.isObject()))
            return {};
        return variantOf(doc);
    }
    return Archive::decode(*data).value_or(QVariant());
}

} // namespace CacheFile
