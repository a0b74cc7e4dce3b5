/*
 * Looks for a plugin in a fixed order of folders and returns the first root object that loads.
 */
#include "pluginloader.h"

#include <QCoreApplication>
#include <QDir>
#include <QLoggingCategory>
#include <QPluginLoader>
#include <QStringList>

namespace {
Q_LOGGING_CATEGORY(lcPlugins, "korvane.plugins", QtWarningMsg)
}

namespace AppPlugins {

QObject *load(const QString &name)
{
    const QDir programDir(QCoreApplication::applicationDirPath());
    QStringList candidates;
#ifdef KORVANE_INSTALLED_PLUGIN_DIR
    // filePath() leaves an absolute path unchanged, so the configured folder may be absolute or
    // relative to the program.
    candidates << programDir.filePath(QStringLiteral(KORVANE_INSTALLED_PLUGIN_DIR "/") + name);
#endif
    candidates << programDir.filePath(name);
#ifdef KORVANE_BUILT_PLUGIN_DIR
    candidates << QDir(QStringLiteral(KORVANE_BUILT_PLUGIN_DIR)).filePath(name);
#endif
    for (const QString &path : std::as_const(candidates)) {
        // Destroying a QPluginLoader does not unload its library, so the returned object outlives
        // this loop.
        QPluginLoader loader(path);
        if (QObject *instance = loader.instance())
            return instance;
        qCDebug(lcPlugins) << "no" << name << "at" << path << loader.errorString();
    }
    qCWarning(lcPlugins) << "plugin" << name << "not found";
    return nullptr;
}

} // namespace AppPlugins
