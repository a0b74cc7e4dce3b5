/*
 * Derives the age text, the update verdict and the avatar check from plain values, touching no
 * widget.
 */
#include "meprofile.h"

#include "platform/config.h"
#include "platform/ui/imageloader.h"
#include "shell/app/zrtonline.h"
#include "shell/models/userinfo.h"

namespace MeProfile {

std::optional<QString> ageText(const QString &birthDay, int currentYear)
{
    if (birthDay.isEmpty())
        return std::nullopt;
    bool ok = false;
    const int year = birthDay.left(4).toInt(&ok);
    // A birthday never set ("0000-00-00") or too short to hold a year has no age.
    if (birthDay.size() < 4 || !ok || year <= 0)
        return QStringLiteral("--");
    // Months are ignored: born in December 1990, a member shows 34 from January 2024.
    const int age = currentYear - year;
    if (age < 0)
        return std::nullopt;
    return QString::asprintf("%d岁", age);
}

bool isServiceVersionNewer(const QString &appVersion, const QString &serviceVersion)
{
    // A negative result puts the app's version before the service's; equal ones give false.
    return ZRTOnline::compareVersions(appVersion, serviceVersion) < 0;
}

bool hasOwnAvatar(const QString &icon)
{
    return !icon.isEmpty() && icon != ImageLoader::imageBase(Config::instance().secondHost());
}

} // namespace MeProfile
