#pragma once

#include <QString>

#include <optional>

/// The keychain of the app: an owner-only (0600) file in the app's private data folder.
///
/// Two kinds of item, each under a service name:
/// - a secret the app needs back (e.g. the per-install device identifier), kept as given;
/// - a password that is only ever compared with what the member types, kept as a
///   salted PBKDF2-SHA256 digest and never as typed.
/// A missing, unreadable or corrupt file reads as empty; every write is atomic.
namespace SecretStore {

/// The file the items live in (under DataPaths::root(), so tests get their own).
QString filePath();

bool setSecret(const QString &service, const QString &value);
std::optional<QString> secret(const QString &service);

/// Replaces the password item of @p service with a fresh salt and digest of @p password.
bool setPassword(const QString &service, const QString &password);
/// True when a password item exists and @p password matches it (compared in constant time).
bool verifyPassword(const QString &service, const QString &password);
bool hasPassword(const QString &service);

/// Removes the item of @p service; true when it is gone afterwards.
bool remove(const QString &service);

} // namespace SecretStore
