#pragma once

#include <QHash>
#include <QList>
#include <QNetworkCookie>
#include <QNetworkCookieJar>

#include <list>
#include <set>
#include <utility>

/// The cookies a service sets, kept as browsers keep them: at most kPerDomain for one
/// domain, kInAll in all and kMaxCookieBytes each, the least recently used going first when
/// there are more (expired ones before them). A service that sends thousands of new cookies
/// with every reply costs a bounded jar and a bounded time per cookie, never a scan of all.
///
/// Cookies are accepted and sent by QNetworkCookieJar's rules (the domain must match the
/// reply's host and not be a public suffix; secure ones go over https only; expired ones
/// are dropped), with "now" from Clock. They are found by their domain: a request's host
/// and each domain above it, never a walk of the whole jar.
class BoundedCookieJar final : public QNetworkCookieJar
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BoundedCookieJar)
public:
    static constexpr int kPerDomain = 50;
    static constexpr int kInAll = 3000;
    /// Name, value and attributes together.
    static constexpr qsizetype kMaxCookieBytes = 4096;

    explicit BoundedCookieJar(QObject *parent = nullptr);
    ~BoundedCookieJar() override;

    QList<QNetworkCookie> cookiesForUrl(const QUrl &url) const override;
    bool insertCookie(const QNetworkCookie &cookie) override;
    bool updateCookie(const QNetworkCookie &cookie) override;
    bool deleteCookie(const QNetworkCookie &cookie) override;

    /// Cookies held now.
    int count() const { return int(m_order.size()); }
    /// Every cookie held, the least recently used first.
    QList<QNetworkCookie> cookies() const;

private:
    struct Stored {
        QNetworkCookie cookie;
        QString domain; // without its leading dot: the cookies counted together
        quint64 created;
        quint64 used;
    };
    using Order = std::list<Stored>;

    Order::iterator find(const QNetworkCookie &cookie) const;
    void remove(Order::iterator stored) const;
    void touch(Order::iterator stored) const;
    // Makes room for one more cookie in @p domain and in all.
    void makeRoom(const QString &domain);

    // Least recently used first. Changed by lookups too: sending a cookie uses it.
    mutable Order m_order;
    mutable QHash<QString, QList<Order::iterator>> m_domains;
    // Cookies with an expiry, soonest first.
    mutable std::set<std::pair<qint64, const Stored *>> m_expiring;
    mutable quint64 m_uses = 0;
    quint64 m_created = 0;
};
