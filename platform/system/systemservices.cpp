/*
 * Answers whether an address has a taker and hands it to QDesktopServices. Web addresses pass
 * without a lookup; for other schemes the mimeapps.list files are read again at each question.
 * Both asking and opening go through forDesktop(), so they judge the same address. The recording
 * variant answers from its own list and opens nothing.
 */
#include "systemservices.h"

#include <QDesktopServices>
#include <QFile>
#include <QStandardPaths>
#include <QStringList>

namespace {

bool isWeb(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

// The desktop dials "tel"; the asking-first variant is the app's own way of saying it.
QUrl forDesktop(const QUrl &url)
{
    if (url.scheme().compare(QLatin1String("telprompt"), Qt::CaseInsensitive) != 0)
        return url;
    QUrl tel;
    tel.setScheme(QStringLiteral("tel"));
    tel.setPath(url.host().isEmpty() ? url.path() : url.host());
    return tel;
}

// Whether some mimeapps.list names a handler for the scheme.
bool desktopHandles(const QString &scheme)
{
    // For "mailto" the key is "x-scheme-handler/mailto=". The closing '=' keeps a scheme from
    // matching a longer one that begins the same way.
    const QByteArray key = "x-scheme-handler/" + scheme.toLower().toLatin1() + '=';
    QStringList dirs = QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation);
    for (const QString &data : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        dirs << data + QStringLiteral("/applications");
    for (const QString &dir : dirs) {
        QFile file(dir + QStringLiteral("/mimeapps.list"));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        while (!file.atEnd()) {
            const QByteArray line = file.readLine(4096).trimmed();
            // A line with nothing after the '=' names no handler and does not count.
            if (line.startsWith(key) && line.size() > key.size())
                return true;
        }
    }
    return false;
}

} // namespace

SystemServices::~SystemServices() = default;

bool SystemServices::canOpenUrl(const QUrl &url) const
{
    if (!url.isValid() || url.scheme().isEmpty())
        return false;
    return isWeb(url) || desktopHandles(forDesktop(url).scheme());
}

bool SystemServices::openUrl(const QUrl &url)
{
    return QDesktopServices::openUrl(forDesktop(url));
}

bool SystemServices::canSendMail() const
{
    return desktopHandles(QStringLiteral("mailto"));
}

bool RecordingSystemServices::canOpenUrl(const QUrl &url) const
{
    return url.isValid() && m_schemes.contains(url.scheme().toLower());
}

bool RecordingSystemServices::openUrl(const QUrl &url)
{
    // Recorded before the answer is worked out, so opened() also holds addresses that were
    // refused.
    m_opened.append(url);
    return m_openSucceeds && canOpenUrl(url);
}
