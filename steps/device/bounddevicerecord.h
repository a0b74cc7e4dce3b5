#pragma once

#include "blelib/records/vddeviceinfo.h"
#include "deviceinfo.h"

#include <QList>

#include <variant>

/// The bound-device record: at most one device or account, kept in the Documents file
/// "DeviceInfo.plist" as a pretty JSON list of one dictionary of texts. The band's pairing
/// password and an account's "uuid" live in the SecretStore, never in the file.
namespace BoundDeviceRecord {

/// An own BLE band (productType 1), or an account or other device (2 to 5).
using PairDevice = std::variant<VDDeviceInfoPtr, DeviceInfo>;

QString fileName();

/// Replaces the record with @p device: the new file is written atomically over the old,
/// then the secrets are swapped. False (and the old record and secrets kept) when
/// @p device is no device or nothing could be written.
bool write(const PairDevice &device);
/// The bound devices (at most one); empty when there is no record or it cannot be read.
/// A pairing password or "uuid" still in clear text in the file moves into the
/// SecretStore, and the file is written again without it.
QList<PairDevice> read();
/// Deletes the record and its secrets; true when there was a record.
bool remove();

/// The file's dictionary of a device, without its secret.
QVariantMap toDictionary(const PairDevice &device);

} // namespace BoundDeviceRecord
