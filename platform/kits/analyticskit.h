#pragma once

#include "platform/replaceableinstance.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVariantMap>

/// The analytics service client. The default implementation only records the
/// calls in memory (no analytics service is reached from here); tests read them.
class AnalyticsKit : public ReplaceableInstance<AnalyticsKit>
{
public:
    struct Call {
        QString method; ///< "start", "beginLogPageView", "endLogPageView", "event", "updateOnlineConfig"
        QString name;
        QVariantMap attributes;
    };

    virtual ~AnalyticsKit();

    virtual void start(const QString &appKey, int reportPolicy, const QString &appVersion);
    virtual void updateOnlineConfig();
    virtual void beginLogPageView(const QString &page);
    virtual void endLogPageView(const QString &page);
    virtual void event(const QString &eventId, const QVariantMap &attributes = {});
    /// An online parameter of the analytics service; empty when it has none of that name.
    virtual QString getConfigParams(const QString &key) const;
    /// Sets what getConfigParams() answers (the default kit has no service to ask).
    void setConfigParam(const QString &key, const QString &value) { m_onlineParams.insert(key, value); }

    QList<Call> calls() const { return m_calls; }
    void clear() { m_calls.clear(); }

protected:
    void record(const QString &method, const QString &name, const QVariantMap &attributes = {});

private:
    QList<Call> m_calls;
    QHash<QString, QString> m_onlineParams;
};
