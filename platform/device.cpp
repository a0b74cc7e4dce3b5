#include "device.h"

#include "secretstore.h"

#include <QFile>
#include <QHash>
#include <QUuid>

#include <sys/utsname.h>

namespace {
const QString kIdentifierService = QStringLiteral("com.tessaly.korvane.deviceid");
} // namespace

namespace Device {

QString hardwareModel()
{
    struct utsname name {};
    if (uname(&name) != 0)
        return {};
    return QString::fromUtf8(name.machine);
}

QString uniqueGlobalDeviceIdentifier()
{
    // When the store cannot be written the identifier still lasts for this run.
    static QHash<QString, QString> s_unsaved;
    const auto stored = SecretStore::secret(kIdentifierService);
    if (stored && stored->size() == 36 && !QUuid::fromString(*stored).isNull())
        return *stored;
    const QString file = SecretStore::filePath();
    if (s_unsaved.contains(file))
        return s_unsaved.value(file);
    const QString fresh = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    if (!SecretStore::setSecret(kIdentifierService, fresh))
        s_unsaved.insert(file, fresh);
    return fresh;
}

QString macaddress()
{
    // The kernel's own text of the interface's link-level address: lower-case hex pairs
    // joined by ':', an empty line for a link without one, and no file without the link.
    QFile file(QStringLiteral("/sys/class/net/en0/address"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString address = QString::fromLatin1(file.read(64)).trimmed().toUpper();
    return address.size() == 17 ? address : QString();
}

} // namespace Device
