/*
 * Stores cookies in one list ordered by use and finds them through two indexes: list iterators
 * grouped by domain, and pointers to the stored cookies sorted by expiry. insertCookie() enters a
 * cookie in the list and the indexes it belongs to, and remove() takes it out of them again, so
 * changes to membership must go through these two. The indexes rely on std::list keeping iterators
 * and addresses good while other nodes come, go or move. Looking up cookies for an address also
 * drops expired ones and renews the use of those returned, which is why const methods change the
 * containers.
 */
#include "cookiejar.h"

#include "platform/clock.h"

#include <QUrl>

#include <algorithm>

namespace {

// This is the key of m_domains: ".example.com" and "example.com" fall into one bucket and share
// its limit, though they stay different cookies.
QString domainOf(const QNetworkCookie &cookie)
{
    const QString domain = cookie.domain();
    return domain.startsWith(QLatin1Char('.')) ? domain.mid(1) : domain;
}

// Session cookies have no expiry to compare, so they are ruled out first. A cookie whose expiry is
// exactly now counts as expired.
bool isExpired(const QNetworkCookie &cookie, qint64 now)
{
    return !cookie.isSessionCookie() && cookie.expirationDate().toMSecsSinceEpoch() <= now;
}

// The cookie's path covers the request's: the same, or a folder above it.
bool pathMatches(const QString &requestPath, const QString &cookiePath)
{
    const QString path = requestPath.isEmpty() ? QStringLiteral("/") : requestPath;
    if (!path.startsWith(cookiePath))
        return false;
    // A cookie path "/docs" covers "/docs" and "/docs/a" but not "/docsearch". The sizes are
    // compared first, so at() is reached only when the request path is longer.
    return path.size() == cookiePath.size() || cookiePath.endsWith(QLatin1Char('/'))
        || path.at(cookiePath.size()) == QLatin1Char('/');
}

} // namespace

BoundedCookieJar::BoundedCookieJar(QObject *parent)
    : QNetworkCookieJar(parent)
{
}

BoundedCookieJar::~BoundedCookieJar() = default;

BoundedCookieJar::Order::iterator BoundedCookieJar::find(const QNetworkCookie &cookie) const
{
    const auto domain = m_domains.constFind(domainOf(cookie));
    if (domain == m_domains.cend())
        return m_order.end();
    // Name, domain and path make up a cookie's identity, so several cookies of one name can lie in
    // the same bucket. The end of m_order stands for "not found".
    for (const Order::iterator &stored : *domain)
        if (stored->cookie.hasSameIdentifier(cookie))
            return stored;
    return m_order.end();
}

void BoundedCookieJar::remove(Order::iterator stored) const
{
    const auto domain = m_domains.find(stored->domain);
    if (domain != m_domains.end()) {
        domain->removeOne(stored);
        if (domain->isEmpty())
            m_domains.erase(domain);
    }
    // The set's key is rebuilt from the stored cookie, so its expiry must not be changed in place.
    // The list node goes last because both indexes are cleared with what it holds.
    if (!stored->cookie.isSessionCookie())
        m_expiring.erase({stored->cookie.expirationDate().toMSecsSinceEpoch(), &*stored});
    m_order.erase(stored);
}

void BoundedCookieJar::touch(Order::iterator stored) const
{
    stored->used = ++m_uses;
    // Splicing moves the node without copying it, so the iterators and pointers in the indexes
    // stay good. The list's order and the used counters must agree: the whole jar evicts by the
    // first, a single domain by the second.
    m_order.splice(m_order.end(), m_order, stored);
}

void BoundedCookieJar::makeRoom(const QString &domain)
{
    const qint64 now = Clock::current()->nowMSecsSinceEpoch();
    const auto bucket = m_domains.constFind(domain);
    // One more cookie is about to come in, so a bucket holding 50 gives one up here and is back at
    // 50 after the insertion.
    if (bucket != m_domains.cend() && bucket->size() >= kPerDomain) {
        // Expired ones go first, then the least recently used.
        const QList<Order::iterator> held = *bucket;
        // The search runs on a copy of the bucket because remove() edits the original and erases
        // it once empty.
        const auto expired = std::find_if(held.cbegin(), held.cend(),
                                          [now](const Order::iterator &stored) { return isExpired(stored->cookie, now); });
        if (expired != held.cend()) {
            remove(*expired);
        } else {
            remove(*std::min_element(held.cbegin(), held.cend(), [](const Order::iterator &a, const Order::iterator &b) {
                return a->used < b->used;
            }));
        }
    }
    // Checked after the domain's own eviction, which may already have made the room needed.
    if (int(m_order.size()) < kInAll)
        return;
    // The set is sorted by expiry, so its first element alone tells whether any cookie has
    // expired. It holds a plain pointer, and find() gets back the iterator that remove() needs.
    if (!m_expiring.empty() && m_expiring.begin()->first <= now) {
        const Stored *soonest = m_expiring.begin()->second;
        remove(find(soonest->cookie));
    } else {
        remove(m_order.begin());
    }
}

bool BoundedCookieJar::insertCookie(const QNetworkCookie &cookie)
{
    const Order::iterator old = find(cookie);
    // A cookie set again keeps the place its first setting gave it among equals.
    const quint64 created = old != m_order.end() ? old->created : ++m_created;
    // The old cookie goes before the new one is judged, so setting a cookie again with a past date
    // deletes it, though the call returns false. Its created number has to be read before this.
    if (old != m_order.end())
        remove(old);
    if (isExpired(cookie, Clock::current()->nowMSecsSinceEpoch())
        || cookie.toRawForm(QNetworkCookie::Full).size() > kMaxCookieBytes)
        return false;
    const QString domain = domainOf(cookie);
    // Room is made before the new cookie is in the list, so it cannot be chosen for eviction
    // itself.
    makeRoom(domain);
    m_order.push_back({cookie, domain, created, ++m_uses});
    const Order::iterator stored = std::prev(m_order.end());
    m_domains[domain].append(stored);
    if (!cookie.isSessionCookie())
        m_expiring.insert({cookie.expirationDate().toMSecsSinceEpoch(), &*stored});
    return true;
}

bool BoundedCookieJar::updateCookie(const QNetworkCookie &cookie)
{
    // This goes through insertCookie() too, so an update with a past date removes the cookie and
    // returns false.
    return find(cookie) != m_order.end() && insertCookie(cookie);
}

bool BoundedCookieJar::deleteCookie(const QNetworkCookie &cookie)
{
    const Order::iterator stored = find(cookie);
    if (stored == m_order.end())
        return false;
    remove(stored);
    return true;
}

QList<QNetworkCookie> BoundedCookieJar::cookiesForUrl(const QUrl &url) const
{
    const qint64 now = Clock::current()->nowMSecsSinceEpoch();
    const QString host = url.host();
    const bool encrypted = url.scheme() == QLatin1String("https");
    QList<Order::iterator> found;
    QList<Order::iterator> expired;
    // The host's own cookies, then those of each domain above it.
    for (qsizetype from = 0; from >= 0 && from < host.size();) {
        // For "a.example.com" the buckets tried are "a.example.com", "example.com" and "com"; past
        // the last dot, from becomes -1 and ends the loop. An empty host tries none.
        const QString domain = host.mid(from);
        const auto bucket = m_domains.constFind(domain);
        if (bucket != m_domains.cend()) {
            for (const Order::iterator &stored : *bucket) {
                const QNetworkCookie &cookie = stored->cookie;
                // A cookie without a Domain goes back to its own host only.
                if (from > 0 && !cookie.domain().startsWith(QLatin1Char('.')))
                    continue;
                if (!cookie.domain().startsWith(QLatin1Char('.')) && cookie.domain() != host)
                    continue;
                if (isExpired(cookie, now))
                    expired.append(stored);
                else if ((encrypted || !cookie.isSecure()) && pathMatches(url.path(), cookie.path()))
                    found.append(stored);
            }
        }
        const qsizetype dot = host.indexOf(QLatin1Char('.'), from);
        from = dot < 0 ? -1 : dot + 1;
    }
    // Removal waits until the walk is over, since remove() changes the very buckets being
    // iterated.
    for (const Order::iterator &stored : std::as_const(expired))
        remove(stored);
    // Longer paths first; among equals, the earlier set.
    std::sort(found.begin(), found.end(), [](const Order::iterator &a, const Order::iterator &b) {
        // A cookie for "/a/b" comes before one for "/a". Each stored cookie has its own created
        // number, so equal path lengths still give a fixed order.
        const qsizetype pathA = a->cookie.path().size();
        const qsizetype pathB = b->cookie.path().size();
        return pathA != pathB ? pathA > pathB : a->created < b->created;
    });
    QList<QNetworkCookie> result;
    result.reserve(found.size());
    for (const Order::iterator &stored : std::as_const(found)) {
        result.append(stored->cookie);
        // Touched in the order returned, so the last cookie, with the shortest path, ends up as
        // the most recently used.
        touch(stored);
    }
    return result;
}

QList<QNetworkCookie> BoundedCookieJar::cookies() const
{
    QList<QNetworkCookie> all;
    all.reserve(qsizetype(m_order.size()));
    // Expired cookies not yet dropped are listed as well, and listing does not count as use.
    for (const Stored &stored : m_order)
        all.append(stored.cookie);
    return all;
}

#include "moc_cookiejar.cpp"
