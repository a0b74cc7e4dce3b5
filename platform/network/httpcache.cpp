#include "httpcache.h"

#include <QByteArrayView>
#include <QTime>

#include <algorithm>

namespace HttpCache {
namespace {

// Delta-seconds past this are read as this: a year of years is "for ever" enough.
constexpr qint64 kMaxDeltaSeconds = 2147483648LL;

// What a Cache-Control (and an old Pragma) asks.
struct Directives {
    bool noStore = false;
    bool noCache = false;
    bool mustRevalidate = false;
    std::optional<qint64> maxAge;
};

QByteArray valueOf(const Headers &headers, QByteArrayView name)
{
    for (const auto &[known, value] : headers)
        if (QByteArrayView(known).compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

bool has(const Headers &headers, QByteArrayView name)
{
    return std::any_of(headers.cbegin(), headers.cend(), [name](const auto &header) {
        return QByteArrayView(header.first).compare(name, Qt::CaseInsensitive) == 0;
    });
}

// Delta-seconds: digits only; anything else is none.
std::optional<qint64> deltaSeconds(QByteArray text)
{
    if (text.startsWith('"') && text.endsWith('"') && text.size() >= 2)
        text = text.mid(1, text.size() - 2);
    if (text.isEmpty() || !std::all_of(text.cbegin(), text.cend(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    if (text.size() > 10)
        return kMaxDeltaSeconds;
    return std::min(text.toLongLong(), kMaxDeltaSeconds);
}

Directives directives(const QByteArray &cacheControl, const QByteArray &pragma)
{
    Directives d;
    for (const QByteArray &item : cacheControl.split(',')) {
        const qsizetype equals = item.indexOf('=');
        const QByteArray name = (equals < 0 ? item : item.left(equals)).trimmed().toLower();
        if (name == "no-store") {
            d.noStore = true;
        } else if (name == "no-cache") {
            // A no-cache naming fields is taken whole: asking again costs less than a wrong field.
            d.noCache = true;
        } else if (name == "must-revalidate" || name == "proxy-revalidate") {
            d.mustRevalidate = true;
        } else if (name == "max-age" && !d.maxAge) {
            // A max-age that is no number makes the reply stale, not fresh for ever.
            d.maxAge = equals < 0 ? 0 : deltaSeconds(item.mid(equals + 1).trimmed()).value_or(0);
        }
    }
    if (cacheControl.trimmed().isEmpty() && pragma.toLower().contains("no-cache"))
        d.noCache = true;
    return d;
}

Directives directives(const Headers &headers)
{
    return directives(valueOf(headers, "Cache-Control"), valueOf(headers, "Pragma"));
}

Directives directives(const QNetworkRequest &request)
{
    return directives(request.rawHeader("Cache-Control"), request.rawHeader("Pragma"));
}

std::optional<qint64> defaultLifetime(const QNetworkRequest &request)
{
    bool ok = false;
    const qint64 seconds = request.attribute(DefaultLifetimeAttribute).toLongLong(&ok);
    if (!ok || seconds < 0)
        return std::nullopt;
    return std::min(seconds, kMaxDeltaSeconds);
}

int statusOf(const QNetworkCacheMetaData &stored)
{
    // Entries stored before the status was kept were all 200s.
    return stored.attributes().value(QNetworkRequest::HttpStatusCodeAttribute, 200).toInt();
}

// Fields about one connection, or about the member, are never stored.
bool isStoredField(const QByteArray &name)
{
    static const QByteArrayList dropped{"connection", "keep-alive",     "proxy-connection", "te",
                                        "trailer",    "transfer-encoding", "upgrade",       "content-length",
                                        "set-cookie", "set-cookie2",    "proxy-authenticate"};
    return !dropped.contains(name.toLower());
}

// Whether a reply of @p status may be kept on a freshness it does not state.
bool isGuessable(int status)
{
    return status == 200 || status == 301 || status == 308;
}

// A lifetime for a reply that states none: the caller's default, else a tenth of the time
// since it last changed (at most a day), else a day for a permanent redirect.
std::optional<qint64> guessedLifetime(int status, const Headers &headers, const QNetworkRequest &request,
                                      const QDateTime &dated)
{
    if (!isGuessable(status))
        return std::nullopt;
    if (const std::optional<qint64> given = defaultLifetime(request))
        return given;
    const QDateTime modified = parseDate(valueOf(headers, "Last-Modified"));
    if (modified.isValid() && modified < dated)
        return std::min(modified.secsTo(dated) / 10, kMaxHeuristicSeconds);
    if (status != 200)
        return kMaxHeuristicSeconds;
    return std::nullopt;
}

// When a reply of @p status that arrived at @p now with @p headers stops being fresh;
// invalid when it has no freshness at all.
QDateTime expiry(int status, const Headers &headers, const QNetworkRequest &request, const QDateTime &now)
{
    const Directives d = directives(headers);
    const QDateTime date = parseDate(valueOf(headers, "Date"));
    // A reply without a date is dated when it came.
    const QDateTime dated = date.isValid() ? date : now;
    // The age it had when it came: what it says, or how far its date lies behind.
    qint64 age = std::max<qint64>(0, dated.secsTo(now));
    age = std::max(age, deltaSeconds(valueOf(headers, "Age").trimmed()).value_or(0));
    std::optional<qint64> lifetime = d.maxAge;
    if (!lifetime && has(headers, "Expires")) {
        // An Expires that is no date ("0", "-1") says the reply is stale already.
        const QDateTime expires = parseDate(valueOf(headers, "Expires"));
        lifetime = expires.isValid() ? dated.secsTo(expires) : 0;
    }
    if (!lifetime)
        lifetime = guessedLifetime(status, headers, request, dated);
    if (!lifetime)
        return {};
    return now.toUTC().addSecs(*lifetime - age);
}

void describe(QNetworkCacheMetaData &meta, int status, const Headers &headers, const QNetworkRequest &request,
              const QDateTime &now)
{
    meta.setRawHeaders(headers);
    meta.setLastModified(parseDate(valueOf(headers, "Last-Modified")));
    meta.setExpirationDate(expiry(status, headers, request, now));
}

} // namespace

bool isFresh(const QNetworkCacheMetaData &stored, const QDateTime &now)
{
    const Directives d = directives(stored.rawHeaders());
    return !d.noCache && !d.mustRevalidate && stored.expirationDate().isValid() && now < stored.expirationDate();
}

bool isRedirect(const QNetworkCacheMetaData &stored)
{
    const int status = statusOf(stored);
    return (status == 301 || status == 302 || status == 307 || status == 308)
        && !valueOf(stored.rawHeaders(), "Location").isEmpty();
}

Lookup lookup(const QNetworkRequest &request, const QNetworkCacheMetaData &stored, const QDateTime &now)
{
    const auto control = QNetworkRequest::CacheLoadControl(
        request.attribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferNetwork).toInt());
    if (control == QNetworkRequest::AlwaysNetwork)
        return {};
    if (!stored.isValid())
        return {control == QNetworkRequest::AlwaysCache ? Use::Missing : Use::Network, {}};
    if (control == QNetworkRequest::AlwaysCache)
        return {Use::Stored, {}};
    // A caller's own conditional or partial request is answered by the service, as asked.
    for (const char *name : {"Range", "If-None-Match", "If-Modified-Since", "If-Match", "If-Unmodified-Since"})
        if (request.hasRawHeader(name))
            return {};
    const Directives asked = directives(request);
    if (!asked.noCache && asked.maxAge.value_or(1) > 0 && isFresh(stored, now))
        return {Use::Stored, {}};
    Lookup stale;
    if (statusOf(stored) == 200) {
        const Headers headers = stored.rawHeaders();
        if (const QByteArray tag = valueOf(headers, "ETag"); !tag.isEmpty())
            stale.validators.append({"If-None-Match", tag});
        // The date as the service wrote it: it compares its own text best.
        if (const QByteArray modified = valueOf(headers, "Last-Modified"); !modified.isEmpty())
            stale.validators.append({"If-Modified-Since", modified});
    }
    stale.use = stale.validators.isEmpty() ? Use::Network : Use::Revalidate;
    return stale;
}

std::optional<QNetworkCacheMetaData> toStore(const QNetworkRequest &request, const QUrl &url, int status,
                                             const QByteArray &reason, const Headers &headers,
                                             const QDateTime &now, std::optional<qint64> length)
{
    // A permanent answer may be kept on a guessed freshness; a temporary redirect only on its own.
    const bool temporary = status == 302 || status == 307;
    if (!isGuessable(status) && !temporary)
        return std::nullopt;
    if (directives(headers).noStore || directives(request).noStore || valueOf(headers, "Vary").trimmed() == "*")
        return std::nullopt;
    if (status != 200 && valueOf(headers, "Location").isEmpty())
        return std::nullopt;
    Headers kept;
    for (const auto &header : headers)
        if (isStoredField(header.first))
            kept.append(header);
    if (length && status == 200)
        kept.append({"Content-Length", QByteArray::number(*length)});
    QNetworkCacheMetaData meta;
    meta.setUrl(url);
    meta.setSaveToDisk(true);
    describe(meta, status, kept, request, now);
    if (temporary && !meta.expirationDate().isValid())
        return std::nullopt;
    meta.setAttributes({{QNetworkRequest::HttpStatusCodeAttribute, status},
                        {QNetworkRequest::HttpReasonPhraseAttribute, reason}});
    return meta;
}

QNetworkCacheMetaData merge(const QNetworkCacheMetaData &stored, const QNetworkRequest &request,
                            const Headers &headers, const QDateTime &now)
{
    Headers merged = stored.rawHeaders();
    // The stored reply's date and age are of its first coming; this answer's (or none) count now.
    merged.removeIf([](const auto &header) {
        return header.first.compare("Date", Qt::CaseInsensitive) == 0
            || header.first.compare("Age", Qt::CaseInsensitive) == 0;
    });
    for (const auto &header : headers) {
        // The stored body may have been decoded as it came: its head says what it is now.
        if (!isStoredField(header.first) || header.first.compare("Content-Encoding", Qt::CaseInsensitive) == 0)
            continue;
        merged.removeIf([&header](const auto &old) { return old.first.compare(header.first, Qt::CaseInsensitive) == 0; });
        merged.append(header);
    }
    QNetworkCacheMetaData meta = stored;
    describe(meta, statusOf(stored), merged, request, now);
    return meta;
}

QDateTime parseDate(const QByteArray &text)
{
    // "Sun, 06 Nov 1994 08:49:37 GMT", "Sunday, 06-Nov-94 08:49:37 GMT", "Sun Nov  6 08:49:37 1994".
    static constexpr QByteArrayView kMonths = "janfebmaraprmayjunjulaugsepoctnovdec";
    QByteArray normal = text.left(64);
    normal.replace(',', ' ').replace('-', ' ');
    const QList<QByteArray> tokens = normal.simplified().split(' ');
    int month = 0;
    QTime time;
    QList<QByteArray> numbers; // the day, then the year
    for (const QByteArray &token : tokens) {
        if (token.isEmpty())
            continue;
        if (token.contains(':')) {
            if (time.isValid())
                return {};
            time = QTime::fromString(QString::fromLatin1(token), QStringLiteral("hh:mm:ss"));
            if (!time.isValid())
                return {};
        } else if (token.front() >= '0' && token.front() <= '9') {
            numbers.append(token);
        } else if (const qsizetype at = kMonths.indexOf(token.toLower()); token.size() == 3 && at >= 0 && at % 3 == 0) {
            if (month != 0)
                return {};
            month = int(at / 3) + 1;
        }
        // A weekday's name and the zone ("GMT") add nothing.
    }
    if (numbers.size() != 2 || month == 0 || !time.isValid() || numbers.at(0).size() > 2
        || (numbers.at(1).size() != 2 && numbers.at(1).size() != 4))
        return {};
    bool dayOk = false;
    bool yearOk = false;
    const int day = numbers.at(0).toInt(&dayOk);
    int year = numbers.at(1).toInt(&yearOk);
    if (!dayOk || !yearOk)
        return {};
    if (numbers.at(1).size() == 2)
        year += year < 70 ? 2000 : 1900;
    const QDate date(year, month, day);
    if (!date.isValid())
        return {};
    return QDateTime(date, time, Qt::UTC);
}

} // namespace HttpCache
