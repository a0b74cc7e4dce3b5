#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QNetworkCacheMetaData>
#include <QNetworkRequest>
#include <QPair>

#include <optional>

/// What a private HTTP cache decides, as values: whether a stored reply may be served as it
/// is, what a stale one is asked after with, what of a reply is stored and until when it is
/// fresh, and what a "not modified" answer makes of the stored reply. The manager's exchange
/// asks and acts; nothing here touches a socket or a disk.
///
/// A stored reply is fresh until its expiry: its max-age, or its Expires less its Date (a
/// service whose clock runs ahead does not lengthen it), counted from when it arrived less
/// the age it already had. A reply or permanent redirect without either gets the caller's
/// default lifetime (DefaultLifetimeAttribute), or else a tenth of the time since it was
/// last modified, at most a day (a permanent redirect without a date: a day). "no-cache" and "must-revalidate" replies are asked after every
/// time; "no-store" ones are never stored. Redirects are stored as themselves (a permanent
/// one like any reply, a temporary one only with a freshness of its own), so an address that
/// redirects finds its target's stored reply, and the redirect is asked again once stale.
namespace HttpCache {

using Headers = QList<QPair<QByteArray, QByteArray>>;

/// A request attribute: seconds (qint64) a reply that carries no freshness of its own stays
/// fresh, where a caller knows its addresses name things that do not change.
constexpr auto DefaultLifetimeAttribute = QNetworkRequest::Attribute(QNetworkRequest::User + 0x4b43);

/// Longest a reply is guessed fresh from its Last-Modified alone.
constexpr qint64 kMaxHeuristicSeconds = 24 * 3600;

enum class Use {
    Network,    ///< ask the network, as if nothing were stored
    Stored,     ///< serve the stored reply without asking
    Revalidate, ///< ask the network with the stored reply's validators
    Missing,    ///< the cache only was asked for, and it holds nothing
};

struct Lookup {
    Use use = Use::Network;
    /// The request header fields that ask whether the stored reply still holds.
    Headers validators;
};

/// What to do for a GET of @p request's address, @p stored being what the cache holds for it
/// (invalid: nothing). The request's CacheLoadControlAttribute is honoured: AlwaysNetwork asks
/// the network, AlwaysCache serves whatever is stored, fresh or not; PreferCache and
/// PreferNetwork serve a fresh reply and revalidate a stale one.
Lookup lookup(const QNetworkRequest &request, const QNetworkCacheMetaData &stored, const QDateTime &now);

/// Whether @p stored may be served at @p now without asking (its expiry is later, and it does
/// not ask to be revalidated every time).
bool isFresh(const QNetworkCacheMetaData &stored, const QDateTime &now);

/// What to store for a reply to a GET of @p url (@p status, its head @p headers) that arrived
/// at @p now; nothing when it must not be stored. A 200 whose body is stored as it came, @p length
/// bytes, names its length (Content-Length), so that a cache may refuse a body larger than it
/// keeps; the length on the wire of a body stored decoded says nothing, and is not given.
std::optional<QNetworkCacheMetaData> toStore(const QNetworkRequest &request, const QUrl &url, int status,
                                             const QByteArray &reason, const Headers &headers,
                                             const QDateTime &now, std::optional<qint64> length = std::nullopt);

/// The stored reply @p stored brought up to date by a "304 Not Modified" with @p headers that
/// arrived at @p now: its header fields replace the stored ones (not the body's length,
/// framing or encoding: a body stored decoded stays so), and its freshness is counted again.
QNetworkCacheMetaData merge(const QNetworkCacheMetaData &stored, const QNetworkRequest &request,
                            const Headers &headers, const QDateTime &now);

/// Whether the stored reply is a redirect (its target in its Location field).
bool isRedirect(const QNetworkCacheMetaData &stored);

/// An HTTP date (IMF-fixdate, the obsolete RFC 850 form or asctime's), in UTC; invalid when
/// @p text is none of them.
QDateTime parseDate(const QByteArray &text);

} // namespace HttpCache
