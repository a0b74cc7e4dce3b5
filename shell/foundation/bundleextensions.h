#pragma once

#include <QString>

// The app's own name and version, as main() sets them on the application object.
// The build number is the application's "buildNumber" property; without one the
// version stands in for it.

QString appName();
QString appDisplayName();
QString appVersion();
QString appBuild();
/// "<version>.<build>"
QString appVersionString();
