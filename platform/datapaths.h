#pragma once

#include <QString>

/// Where the app keeps its private data: the Documents folder, the standard
/// settings and the keychain file live under one root that tests replace.
namespace DataPaths {

/// The app's private data folder (created owner-only on first use).
QString root();
/// Replaces the root (tests point it at a temporary folder); empty restores the default.
void setRoot(const QString &path);
/// The folder shared between the app and the widget for the settings suites.
QString groupSettingsDir();
/// The file of the settings suite @p group in groupSettingsDir().
QString groupSettingsFile(const QString &group);
/// Whether @p filePath lies inside the app's own folders (the data folder or the widget's
/// group folder), by its path as written: only there may the app move or remove a file.
bool holds(const QString &filePath);
/// Creates @p dir (and its parents) and makes it the owner's only; false when that fails
/// or a symbolic link, a file or another user's folder stands in its place (a link's target
/// is never changed).
bool ensurePrivateDir(const QString &dir);
/// True when @p dir is a folder (not a link) of this user's that nobody else may enter.
bool isPrivateDir(const QString &dir);
/// Checks the app's folders once at start (the root, its Documents, shared and run folders and
/// the widget's group folder): false, with @p error saying why, when one is a symbolic link, not a
/// folder, another user's, or cannot be made one of the owner's only.
bool checkRoot(QString *error = nullptr);
/// The session's runtime folder (XDG_RUNTIME_DIR) when it is this user's alone; empty
/// otherwise.
QString sessionRuntimeDir();

} // namespace DataPaths
