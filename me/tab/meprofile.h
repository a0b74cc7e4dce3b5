#pragma once

#include <QString>

#include <optional>

class UserInfo;

/// The rules behind the Me tab's profile summary and its update checks, apart from the screen.
namespace MeProfile {

/// The age label's text for @p birthDay in @p currentYear: "%d岁" of the difference of the years,
/// "--" when the birthday has no year above 0 in its first four characters ("0000-00-00", a short
/// text), and nothing (the label keeps its text) for an empty birthday or one in a later year.
std::optional<QString> ageText(const QString &birthDay, int currentYear);

/// True when @p serviceVersion is newer than @p appVersion, segment by segment ("1.10" is newer
/// than "1.9", "2.0" against "2.0.0" is not, "2.0" is newer than "1.9.1").
bool isServiceVersionNewer(const QString &appVersion, const QString &serviceVersion);

/// True when the avatar path names a picture: not empty, and not the second host's bare image base.
bool hasOwnAvatar(const QString &icon);

} // namespace MeProfile
