#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <optional>

class QFileSystemWatcher;

/// The settings suite the app shares with the widget, read-only: the ini file at the
/// path both programs derive from the suite's name. Every read opens the file again, so
/// a value the app has just written is the one read. A file that is not a plain file of
/// a sensible size (a link, a FIFO, a device, a huge one) reads as no keys at all.
///
/// changed() follows the app's writes: the app replaces the file as a whole, which ends a
/// watch on the old file, so the watch is set again after each change (and the folder is
/// watched for the file's first appearance).
class SharedSettings final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SharedSettings)
public:
    /// The file of @p suite under the user's data folder, where the app writes it.
    static QString defaultFilePath(const QString &suite);
    /// Larger files are no settings of the app.
    static constexpr qint64 kMaxFileSize = 64 * 1024;

    explicit SharedSettings(const QString &filePath, QObject *parent = nullptr);
    ~SharedSettings() override;

    /// The integer under @p key; 0 when absent, unreadable or no number.
    qint64 integerForKey(const QString &key) const;
    QString filePath() const { return m_filePath; }
    /// The bytes of @p filePath when it is a regular file (not a link) of at most
    /// kMaxFileSize bytes in a folder of the user's own that is no link either; a FIFO,
    /// device or link is never waited on or followed.
    static std::optional<QByteArray> readFile(const QString &filePath);
    /// The text of @p key in the "[General]" section of ini @p data; empty when absent.
    static QString iniValue(const QByteArray &data, const QString &key);

Q_SIGNALS:
    void changed();

private:
    void watch();

    QString m_filePath;
    QFileSystemWatcher *m_watcher;
};
