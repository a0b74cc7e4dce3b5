/*
 * Answers the analytics calls by appending them to an in-memory list through record(), while
 * getConfigParams() leaves the list alone and reads the table that setConfigParam() fills.
 */
#include "analyticskit.h"

AnalyticsKit::~AnalyticsKit() = default;

void AnalyticsKit::start(const QString &appKey, int reportPolicy, const QString &appVersion)
{
    // The application key is a secret of the build: it is not recorded.
    Q_UNUSED(appKey)
    record(QStringLiteral("start"), appVersion, {{QStringLiteral("reportPolicy"), reportPolicy}});
}

void AnalyticsKit::updateOnlineConfig()
{
    record(QStringLiteral("updateOnlineConfig"), {});
}

void AnalyticsKit::beginLogPageView(const QString &page)
{
    record(QStringLiteral("beginLogPageView"), page);
}

void AnalyticsKit::endLogPageView(const QString &page)
{
    record(QStringLiteral("endLogPageView"), page);
}

void AnalyticsKit::event(const QString &eventId, const QVariantMap &attributes)
{
    record(QStringLiteral("event"), eventId, attributes);
}

QString AnalyticsKit::getConfigParams(const QString &key) const
{
    // value() gives an empty string for an unknown key and adds no entry for it.
    return m_onlineParams.value(key);
}

void AnalyticsKit::record(const QString &method, const QString &name, const QVariantMap &attributes)
{
    // Keep memory bounded in a long-running app.
    if (m_calls.size() >= 10000)
        m_calls.removeFirst();
    // With 10000 entries held, the oldest has just gone, so this append brings 9999 back to 10000.
    m_calls.append({method, name, attributes});
}
