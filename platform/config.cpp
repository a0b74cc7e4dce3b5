#include "config.h"

#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QUrl>

namespace {
QString trimmedHost(QString host)
{
    while (host.endsWith(QLatin1Char('/')))
        host.chop(1);
    return host;
}
} // namespace

Config &Config::instance()
{
    static Config config;
    return config;
}

QString Config::defaultPath()
{
    const QString env = qEnvironmentVariable("KORVANE_CONFIG");
    if (!env.isEmpty())
        return env;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/korvane/korvane.ini");
}

bool Config::load(QString *error)
{
    return loadFile(defaultPath(), error);
}

bool Config::loadFile(const QString &path, QString *error)
{
    if (!QFileInfo::exists(path)) {
        if (error)
            *error = QStringLiteral("configuration file not found: %1").arg(path);
        return false;
    }
    QSettings ini(path, QSettings::IniFormat);
    if (ini.status() != QSettings::NoError) {
        if (error)
            *error = QStringLiteral("configuration file unreadable: %1").arg(path);
        return false;
    }
    for (const QString &key : ini.allKeys())
        m_values.insert(key, ini.value(key).toString());
    if (!validate(error))
        return false;
    m_loaded = true;
    return true;
}

QString Config::value(const QString &key, const QString &defaultValue) const
{
    return m_values.value(key, defaultValue);
}

void Config::setValue(const QString &key, const QString &value)
{
    m_values.insert(key, value);
}

QString Config::webHost() const
{
    return trimmedHost(value(QStringLiteral("service/webHost")));
}

QString Config::secondHost() const
{
    return trimmedHost(value(QStringLiteral("service/secondHost")));
}

QString Config::fieldCipherKey() const
{
    return value(QStringLiteral("cipher/fieldKey"));
}

bool Config::validate(QString *error) const
{
    const QString key = fieldCipherKey();
    if (key.size() != 32 || key.toUtf8().size() != 32) {
        if (error)
            *error = QStringLiteral("cipher/fieldKey must be exactly 32 ASCII characters (it has %1)").arg(key.size());
        return false;
    }
    for (const QString &hostKey : {QStringLiteral("service/webHost"), QStringLiteral("service/secondHost")}) {
        const QUrl url(value(hostKey));
        if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))
            || url.host().isEmpty()) {
            if (error)
                *error = QStringLiteral("%1 must be an http or https address").arg(hostKey);
            return false;
        }
    }
    return true;
}
