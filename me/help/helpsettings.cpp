#include "helpsettings.h"

#include "platform/config.h"

namespace HelpSettings {

QString hotline()
{
    return Config::instance().value(QStringLiteral("help/hotline"));
}

QString supportMail()
{
    return Config::instance().value(QStringLiteral("help/supportMail"));
}

QString versionRecordAddress()
{
    const QString address = Config::instance().value(QStringLiteral("help/versionRecordUrl"));
    // Without a setting the record is asked of the web host.
    return address.isEmpty() ? Config::instance().webHost() + QStringLiteral("/check_version.php") : address;
}

QString usualProblemAddress()
{
    return Config::instance().value(QStringLiteral("help/usualProblemUrl"));
}

} // namespace HelpSettings
