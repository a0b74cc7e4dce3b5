#pragma once

#include <QString>

/// Where the app keeps its private data: the Documents folder, the standard
/// settings and the keychain file live under one root that tests replace.
namespace DataPaths {

/// The app's private data folder (created owner-only on first use).
QString root();
/// Replaces the root (tests point it at a temporary folder); empty restores the default.
void setRoot(const QString &path);
/// The folder shared between the app and the widget for the settings suite @p group.
QString groupSettingsFile(const QString &group);
/// Creates @p dir (and its parents) and makes it the owner's only; false when that fails
/// or a symbolic link or a file stands in its place (a link's target is never changed).
bool ensurePrivateDir(const QString &dir);
/// Checks the root once at start: false, with @p error saying why, when it is a symbolic
/// link or not a folder, or cannot be made one of the owner's only.
bool checkRoot(QString *error = nullptr);

} // namespace DataPaths
