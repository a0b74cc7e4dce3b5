#pragma once

#include <QHash>
#include <QString>

/// The settings of the build: service hosts, the field-cipher key, the kits' ids
/// and secrets. They come from an ini file named by KORVANE_CONFIG, or
/// <user config folder>/korvane/korvane.ini. None of them is in the source tree
/// or a log.
class Config
{
public:
    static Config &instance();

    /// Loads the file named by KORVANE_CONFIG or the default path. On failure
    /// @p error says why (the file is missing or a value is malformed).
    bool load(QString *error = nullptr);
    /// Loads one file; keys missing from it keep their defaults.
    bool loadFile(const QString &path, QString *error = nullptr);
    /// The path load() reads.
    static QString defaultPath();

    QString value(const QString &key, const QString &defaultValue = {}) const;
    void setValue(const QString &key, const QString &value);
    bool isLoaded() const { return m_loaded; }

    /// The service's web host, e.g. "http://127.0.0.1:8080" (no trailing slash).
    const QString &webHost() const { return m_webHost; }
    /// The second host (crash reports, the Xiaomi redirect).
    QString secondHost() const { return m_secondHost; }
    /// The field-cipher key: exactly 32 characters.
    QString fieldCipherKey() const;

    /// Checks the values that must have a shape (the cipher key's length, the hosts' scheme).
    /// A plain http host is taken only on this machine (loopback) or with
    /// "service/allowPlainHttp" set to true.
    bool validate(QString *error) const;

private:
    void refreshHosts();

    QHash<QString, QString> m_values;
    // Read for every member record of a list (avatar addresses): kept ready, not looked up.
    QString m_webHost;
    QString m_secondHost;
    bool m_loaded = false;
};
