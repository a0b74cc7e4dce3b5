#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

/// Where the app keeps its private data: the Documents folder, the standard
/// settings and the keychain file live under one root that tests replace.
///
/// The root and the widget's group folder are each opened once, as folder handles; every
/// folder and file of the app inside them is reached from those handles a component at a
/// time without following a link, so a link swapped in at any moment is refused, never
/// followed (a folder renamed away keeps being the app's, and nothing goes where a link
/// in its old place points).
namespace DataPaths {

/// An open folder (closed with the object); invalid when it could not be opened.
class Folder
{
public:
    Folder() = default;
    explicit Folder(int fd)
        : m_fd(fd)
    {
    }
    Folder(Folder &&other) noexcept;
    Folder &operator=(Folder &&other) noexcept;
    Folder(const Folder &) = delete;
    Folder &operator=(const Folder &) = delete;
    ~Folder();

    bool isValid() const { return m_fd >= 0; }
    int fd() const { return m_fd; }
    /// Gives the descriptor up to the caller, who closes it.
    int release();

private:
    int m_fd = -1;
};

/// A file's place: the open folder that holds it and its name there.
struct Place
{
    Folder folder;
    QByteArray name;
    /// Inside the app's own folders (only there may the app move or remove a file).
    bool ours = false;
};

/// The app's private data folder (created owner-only on first use).
QString root();
/// Replaces the root (tests point it at a temporary folder); empty restores the default.
/// The handles are opened again on next use.
void setRoot(const QString &path);
/// The folder shared between the app and the widget for the settings suites.
QString groupSettingsDir();
/// The file of the settings suite @p group in groupSettingsDir().
QString groupSettingsFile(const QString &group);
/// Whether @p filePath lies inside the app's own folders (the data folder or the widget's
/// group folder), by its path as written: only there may the app move or remove a file.
bool holds(const QString &filePath);
/// Opens the folder @p dir: inside the app's folders from their handles without following a
/// link (missing folders made owner-only when @p make), elsewhere by its path. A folder of
/// the app's that is a link, a file or another user's is refused with one log line a run
/// and the notice (see setRefusalNotice()).
Folder openFolder(const QString &dir, bool make = false);
/// The place of the file @p filePath: its folder opened as openFolder() opens one, never
/// made. Nothing when that folder cannot be opened.
std::optional<Place> place(const QString &filePath);
/// Creates @p dir (and its parents) and makes it the owner's only; false when that fails
/// or a symbolic link, a file or another user's folder stands in its place (a link's target
/// is never changed).
bool ensurePrivateDir(const QString &dir);
/// True when @p dir is a folder (not a link) of this user's that nobody else may enter.
bool isPrivateDir(const QString &dir);
/// Checks the app's folders at start (the root, its Documents, shared and run folders and
/// the widget's group folder): false, with @p error saying why, when one is a symbolic link, not a
/// folder, another user's, or cannot be made one of the owner's only.
bool checkRoot(QString *error = nullptr);
/// Called, on whichever thread met it, the first time in a run that a folder of the app's is
/// refused while the app runs, with that folder's path: the app tells the member.
void setRefusalNotice(std::function<void(const QString &folder)> notice);
/// The session's runtime folder (XDG_RUNTIME_DIR) when it is this user's alone; empty
/// otherwise.
QString sessionRuntimeDir();

} // namespace DataPaths
