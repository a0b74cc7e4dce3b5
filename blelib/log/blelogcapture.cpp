/*
 * Installs itself as the logger's sink, gathers each printed line under a mutex and puts the
 * previous sink back when destroyed, so nested captures must end in reverse order of their
 * creation.
 */
#include "blelogcapture.h"

BleLogCapture::BleLogCapture()
{
    m_previous = BleDebugLogger::setSink([this](const QString &line) {
        QMutexLocker lock(&m_mutex);
        m_lines << line;
    });
}

BleLogCapture::~BleLogCapture()
{
    BleDebugLogger::setSink(std::move(m_previous));
}

QStringList BleLogCapture::lines() const
{
    QMutexLocker lock(&m_mutex);
    return m_lines;
}

bool BleLogCapture::contains(const QString &text) const
{
    QMutexLocker lock(&m_mutex);
    for (const QString &line : m_lines) {
        if (line.contains(text))
            return true;
    }
    return false;
}

void BleLogCapture::clear()
{
    QMutexLocker lock(&m_mutex);
    m_lines.clear();
}
