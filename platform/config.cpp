#include "config.h"

#include "documents.h"

#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>
#include <QUrl>

#include <arpa/inet.h>
#include <cstring>

namespace {

// Far above any configuration file; anything larger (or endless, as /dev/zero) is none.
constexpr qint64 kMaxFileSize = 1024 * 1024;

// A plain ini reader: "[section]" lines, "key = value" lines (the value is the rest of
// the line, trimmed, one pair of enclosing double quotes removed) and whole-line
// comments starting with ';' or '#'. Unlike QSettings it leaves ',' ';' '#' and '\'
// inside a value alone, so secrets come through as written.
bool parseIni(const QByteArray &data, QHash<QString, QString> &values)
{
    QString section;
    const QStringList lines = QString::fromUtf8(data).split(QLatin1Char('\n'));
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            if (!line.endsWith(QLatin1Char(']')))
                return false;
            section = line.mid(1, line.size() - 2).trimmed();
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0)
            return false;
        const QString key = line.left(eq).trimmed();
        QString value = line.mid(eq + 1).trimmed();
        if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
            value = value.mid(1, value.size() - 2);
        values.insert(section.isEmpty() ? key : section + QLatin1Char('/') + key, value);
    }
    return true;
}

// Whether @p address (an address's text, as a URL's host gives it: an IPv6 one without
// brackets, perhaps with a zone after '%') is this machine: 127.0.0.0/8, ::1, or 127/8
// mapped into IPv6 (::ffff:127.x.y.z). A URL's host has IPv4's short forms ("127.1")
// already written out in four parts.
bool isLoopbackAddress(const QString &address)
{
    QByteArray text = address.trimmed().toLatin1();
    in_addr v4{};
    if (::inet_pton(AF_INET, text.constData(), &v4) == 1)
        return (ntohl(v4.s_addr) >> 24) == 127;
    // A zone names the link an address is reached on; it does not change the address.
    const qsizetype zone = text.indexOf('%');
    if (zone >= 0)
        text.truncate(zone);
    in6_addr v6{};
    if (!text.contains(':') || ::inet_pton(AF_INET6, text.constData(), &v6) != 1)
        return false;
    static constexpr unsigned char kMappedPrefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    return IN6_IS_ADDR_LOOPBACK(&v6) || (std::memcmp(v6.s6_addr, kMappedPrefix, sizeof kMappedPrefix) == 0 && v6.s6_addr[12] == 127);
}

// This machine: 127.0.0.0/8, ::1 or "localhost" (the dev service and the tests).
bool isLoopbackHost(const QString &host)
{
    return host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 || isLoopbackAddress(host);
}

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
    QString why;
    const std::optional<QByteArray> data = Documents::readUserFile(path, kMaxFileSize, &why);
    if (!data) {
        if (error)
            *error = QStringLiteral("configuration file unreadable (%1): %2").arg(why, path);
        return false;
    }
    QHash<QString, QString> values;
    if (!parseIni(*data, values)) {
        if (error)
            *error = QStringLiteral("configuration file malformed: %1").arg(path);
        return false;
    }
    m_values.insert(values);
    refreshHosts();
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
    refreshHosts();
}

void Config::refreshHosts()
{
    m_webHost = trimmedHost(value(QStringLiteral("service/webHost")));
    m_secondHost = trimmedHost(value(QStringLiteral("service/secondHost")));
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
    const QString plainHttp = value(QStringLiteral("service/allowPlainHttp"));
    const bool plainHttpAllowed = plainHttp.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0
                                  || plainHttp == QLatin1String("1");
    for (const QString &hostKey : {QStringLiteral("service/webHost"), QStringLiteral("service/secondHost")}) {
        const QUrl url(value(hostKey));
        if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))
            || url.host().isEmpty()) {
            if (error)
                *error = QStringLiteral("%1 must be an http or https address").arg(hostKey);
            return false;
        }
        // Paths are put after the host as they are ("/api/..."): a host with a path, query,
        // fragment or user name would send every request somewhere else than it says.
        const QString path = url.path();
        if (!url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment()
            || !(path.isEmpty() || path == QLatin1String("/"))) {
            if (error)
                *error = QStringLiteral("%1 must be a host alone (scheme, host and port), without a path, query, "
                                        "fragment or user name: %2")
                             .arg(hostKey, url.toDisplayString(QUrl::RemoveUserInfo));
            return false;
        }
        // The login fields and the member's token would cross the network unencrypted.
        if (url.scheme() == QLatin1String("http") && !isLoopbackHost(url.host()) && !plainHttpAllowed) {
            if (error)
                *error = QStringLiteral("%1 is a plain http address of another machine (%2): use https, or set "
                                        "service/allowPlainHttp=true to send the login and token unencrypted")
                             .arg(hostKey, url.host());
            return false;
        }
    }
    return true;
}
