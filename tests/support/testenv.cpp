/*
 * Swaps the process-wide TZ, data root and settings for a test's own, then restores TZ and clears
 * the root on destruction.
 */
#include "testenv.h"

#include "platform/datapaths.h"
#include "platform/settings.h"

#include <QDir>

#include <ctime>

TestEnv::TestEnv(const QByteArray &zone)
    : m_previousTz(qgetenv("TZ"))
{
    qputenv("TZ", zone);
    tzset();
    DataPaths::setRoot(m_dir.path());
    Settings::reset();
}

TestEnv::~TestEnv()
{
    Settings::reset();
    DataPaths::setRoot({});
    // An unset TZ also reads as empty, so it is unset again here.
    if (m_previousTz.isEmpty())
        qunsetenv("TZ");
    else
        qputenv("TZ", m_previousTz);
    tzset();
}

void TestEnv::resetData()
{
    Settings::reset();
    QDir(m_dir.path()).removeRecursively();
    QDir().mkpath(m_dir.path());
    DataPaths::setRoot(m_dir.path());
}
