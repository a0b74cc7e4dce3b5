#pragma once

#include <QString>

class QObject;

/// The app's own plugins: features whose Qt modules are loaded only when the feature is
/// first used, so that start-up does not load them.
namespace AppPlugins {

/// The root object of the plugin @p name (a file name without its suffix): the installed one
/// in the app's library folder first, then the one beside the program (a build tree), then
/// the build's own (for programs in folders of their own, such as the tests). Null, with the
/// reasons logged, when none loads. Plugins stay loaded once loaded.
QObject *load(const QString &name);

} // namespace AppPlugins
