#pragma once

#include <QByteArray>
#include <QLatin1StringView>
#include <QString>

#include <optional>
#include <stop_token>

/// The app's Documents folder: small files written atomically and owner-only.
///
/// Every file the app reads back goes through readFile() or checkFile(): only a
/// regular file (not a symbolic link, FIFO, device or folder) no larger than the
/// reader's cap is read. Anything else in its place inside the app's own folders is
/// renamed to "<name>.refused", or "<name>.2.refused" and on when that is taken (eight copies
/// a name at most; a file larger than kMaxRefusedKept is removed instead), with one log line, and reads as absent, so a tampered data folder
/// can neither block a start nor exhaust memory. A file outside the app's folders is
/// never moved, renamed or written: it only reads as absent. A launch sweeps away what was
/// refused a week before, and the temporary files of writes their process never finished.
namespace Documents {

/// BackgroundWork's label of sweepLeftoversLater()'s work.
inline constexpr QLatin1StringView kSweepLabel{"leftover sweep"};

/// The largest file read when the caller names no cap.
constexpr qint64 kMaxFileSize = 64 * 1024 * 1024;
/// A refused file larger than this is removed rather than kept aside.
constexpr qint64 kMaxRefusedKept = 1024 * 1024;

/// The folder itself.
QString dir();
/// The full path of the file @p name in the folder.
QString path(const QString &name);
bool exists(const QString &name);
/// Removes the file; true when it is gone afterwards (also when it was never there).
bool remove(const QString &name);
/// Empties the file in its place (when its folder takes no new file): a link there is never
/// followed. True when it is empty or absent afterwards.
bool empty(const QString &name);
/// Renames the file @p name to "<name>.refused" with one log line giving @p why: a file whose
/// content the app never writes is kept for a look, and the next read finds nothing.
void setAside(const QString &name, const QString &why);
/// Writes @p data atomically (all or nothing), readable by the owner only.
bool write(const QString &name, const QByteArray &data);
/// Reads the whole file; nothing when it is absent, unreadable or refused (see above).
std::optional<QByteArray> read(const QString &name, qint64 maxSize = kMaxFileSize);

/// Whether anything (a link too) stands at @p filePath; inside the app's folders, reached
/// from their handles without following a link.
bool fileExists(const QString &filePath);
/// Removes the file (or link) at @p filePath, never what a link points at; true when it is
/// gone afterwards (also when it was never there).
bool removeFile(const QString &filePath);
/// Atomic, owner-only write of any path (used by the pieces that keep files elsewhere).
/// A symbolic link in the file's place is replaced by the new file, never written through;
/// no folder is made, and one of the app's folders that is a link fails the write.
bool writeFileAtomic(const QString &filePath, const QByteArray &data);
/// Checked, capped read of any path (or of a Qt resource, ":/...").
std::optional<QByteArray> readFile(const QString &filePath, qint64 maxSize = kMaxFileSize);
/// Capped read of a file of the user's outside the data folder (a link to it is followed):
/// nothing, with @p error saying why, when it cannot be opened or is no regular file
/// of at most @p maxSize bytes. Nothing is moved aside.
std::optional<QByteArray> readUserFile(const QString &filePath, qint64 maxSize, QString *error = nullptr);
/// For readers that open the file themselves (QSettings): true when @p filePath is
/// absent or a regular file of at most @p maxSize bytes; otherwise it is moved aside
/// and the result is false.
bool checkFile(const QString &filePath, qint64 maxSize);

/// Removes, from the app's own folders (the root, Documents, shared and the group folder,
/// never through a link in their place or inside them), the files refused more than seven days
/// ago and the temporary files of writes whose process (an earlier run) no longer runs; gives
/// how many went. A file set aside by this launch stays for a look. It stops at the next entry
/// once @p stop is requested.
int sweepLeftovers(std::stop_token stop = {});
/// Runs sweepLeftovers() on a worker thread (at launch), until the application ends: its
/// close never waits for the sweep (BackgroundWork::endToken()).
void sweepLeftoversLater();

} // namespace Documents
