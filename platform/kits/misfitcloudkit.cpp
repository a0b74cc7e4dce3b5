/*
 * Records the cloud kit's calls and carries one authorisation at a time from connect() to its
 * completion. connect() stores the completion under a new state number, which the return URL must
 * repeat to pass canHandleOpenUrl(). handleOpenUrl() then takes the token or error from the URL
 * and runs the completion. The self-made answer takes the same path, with a URL built by
 * returnUrl().
 */
#include "misfitcloudkit.h"

#include "platform/timer.h"

#include <QCoreApplication>
#include <QUrlQuery>

bool MisfitCloudKit::isMisfitAppInstalled()
{
    record(QStringLiteral("isMisfitAppInstalled"));
    return m_installed;
}

bool MisfitCloudKit::isConnected()
{
    record(QStringLiteral("isConnected"));
    return m_connected;
}

void MisfitCloudKit::requestProfile(std::function<void(const QVariantMap &)> completion)
{
    record(QStringLiteral("requestProfile"));
    // The empty map is handed over at once, before requestProfile() returns.
    if (completion)
        completion({});
}

void MisfitCloudKit::handleDidBecomeActive()
{
    record(QStringLiteral("handleDidBecomeActive"));
}

void MisfitCloudKit::connect(const QString &key, const QString &secret, const QString &responseType,
                             Completion completion)
{
    // The application's key and secret are secrets of the build: only whether they came is kept.
    record(QStringLiteral("connect"), {!key.isEmpty(), !secret.isEmpty(), responseType});
    m_pending = std::move(completion);
    // Each connect raises the state, so the return of a replaced one no longer matches: after a
    // second connect, state=1 is refused and state=2 taken.
    const quint32 state = ++m_state;
    if (!m_answersByItself)
        return;
    Timer::singleShot(kAnswerDelay, QCoreApplication::instance(), [this, state] {
        // A newer connect has raised m_state, and this older timer must not answer it.
        if (state == m_state)
            handleOpenUrl(returnUrl(QStringLiteral("dev-token-%1").arg(state)));
    });
}

bool MisfitCloudKit::canHandleOpenUrl(const QUrl &url)
{
    // The URL itself may carry a token: only the call is kept.
    record(QStringLiteral("canHandleOpenUrl"));
    // m_state keeps its value after a completion, so m_pending is tested too: the same URL opened
    // twice is refused the second time.
    return m_pending && url.scheme() == returnScheme() && url.host() == QLatin1String("misfit")
        && url.path() == QLatin1String("/authorize")
        && QUrlQuery(url).queryItemValue(QStringLiteral("state")) == QString::number(m_state);
}

bool MisfitCloudKit::handleOpenUrl(const QUrl &url)
{
    if (!canHandleOpenUrl(url))
        return false;
    record(QStringLiteral("handleOpenUrl"));
    const QUrlQuery query(url);
    const QString error = query.queryItemValue(QStringLiteral("error"), QUrl::FullyDecoded);
    QVariantMap result;
    if (error.isEmpty() && query.hasQueryItem(QStringLiteral("access_token")))
        result.insert(QStringLiteral("access_token"), query.queryItemValue(QStringLiteral("access_token"), QUrl::FullyDecoded));
    // Emptied before the call, so that a completion which starts a new connect() does not lose its
    // pending one.
    const Completion completion = std::exchange(m_pending, {});
    completion(result, error);
    return true;
}

QUrl MisfitCloudKit::returnUrl(const QString &token, const QString &error) const
{
    QUrl url;
    url.setScheme(returnScheme());
    url.setHost(QStringLiteral("misfit"));
    url.setPath(QStringLiteral("/authorize"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("state"), QString::number(m_state));
    if (error.isEmpty())
        query.addQueryItem(QStringLiteral("access_token"), token);
    else
        query.addQueryItem(QStringLiteral("error"), error);
    url.setQuery(query);
    return url;
}
