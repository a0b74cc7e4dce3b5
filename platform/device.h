#pragma once

#include <QString>

/// What the app may learn about the machine it runs on.
namespace Device {

/// The hardware model string (uname's machine field on Linux, e.g. "x86_64").
QString hardwareModel();

/// The per-install device identifier: a random UUID text (upper-case, with hyphens,
/// 36 characters) made on first use and kept in the SecretStore. Nothing of the
/// hardware goes into it.
QString uniqueGlobalDeviceIdentifier();

/// The link-level address of the interface "en0" as "%02X:%02X:%02X:%02X:%02X:%02X";
/// empty when there is no such interface (the usual case on Linux).
QString macaddress();

} // namespace Device
