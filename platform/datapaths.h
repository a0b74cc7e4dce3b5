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
/// Creates @p dir (and its parents) readable by the owner only.
bool ensurePrivateDir(const QString &dir);

} // namespace DataPaths
