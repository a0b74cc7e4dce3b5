#include "kitrecorder.h"

QStringList KitRecorder::methods() const
{
    QStringList names;
    for (const Call &call : m_calls)
        names << call.method;
    return names;
}

void KitRecorder::record(const QString &method, const QVariantList &arguments)
{
    // Bounded, since a kit lives as long as the app.
    if (m_calls.size() >= 1000)
        m_calls.removeFirst();
    m_calls.append({method, arguments});
}
