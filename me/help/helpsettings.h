#pragma once

#include <QString>

/// The build settings of help and About ("help/..." in the configuration).
namespace HelpSettings {

/// The customer-service telephone number.
QString hotline();
/// The support mail address.
QString supportMail();
/// The full address of the update record ("check_version.php" on the host that serves it).
QString versionRecordAddress();
/// The common-problems article on the messaging service.
QString usualProblemAddress();

} // namespace HelpSettings
