/*
 * Filters the library's log lines and passes those kept to one process-wide sink, or to the Qt
 * category when none is set. Leveled messages go through the gate in object(), while
 * printlnMessage goes straight to print(). The mode flag is atomic and the sink has a mutex, so
 * several threads may log at once.
 */
#include "bledebuglogger.h"

#include <QLoggingCategory>
#include <QMetaObject>
#include <QMutex>
#include <QObject>

#include <atomic>

#ifndef KORVANE_BLE_DEBUG_PERMISSION
#define KORVANE_BLE_DEBUG_PERMISSION "qzv"
#endif

Q_LOGGING_CATEGORY(lcBle, "korvane.ble", QtInfoMsg)

namespace {

// Read from the event queue, the main thread and timer threads; written once.
std::atomic<bool> s_debugMode{false};

QMutex s_sinkMutex;
BleDebugLogger::Sink s_sink;

void print(const QString &line)
{
    // Copied under the lock but called after its release, so a sink that itself logs or calls
    // setSink does not deadlock on s_sinkMutex.
    BleDebugLogger::Sink sink;
    {
        QMutexLocker lock(&s_sinkMutex);
        sink = s_sink;
    }
    if (sink)
        sink(line);
    else
        qCInfo(lcBle).noquote() << line;
}

} // namespace

void BleDebugLogger::object(const void *, const QString &message, int level)
{
    if (level == 1 || s_debugMode.load(std::memory_order_relaxed))
        print(QStringLiteral("message = ") + message);
}

void BleDebugLogger::printlnMessage(const QString &message)
{
    print(QStringLiteral("mag - ") + message + QLatin1Char(' '));
}

void BleDebugLogger::setDebugMode(bool on)
{
    if (on)
        s_debugMode.store(true);
}

void BleDebugLogger::setDebugModeWithPermissions(const QString &permissions)
{
    if (permissions == QLatin1String(KORVANE_BLE_DEBUG_PERMISSION))
        setDebugMode(true);
}

bool BleDebugLogger::isDebugMode()
{
    return s_debugMode.load();
}

QString BleDebugLogger::className(const QObject *object)
{
    return object ? QString::fromLatin1(object->metaObject()->className()) : QString();
}

BleDebugLogger::Sink BleDebugLogger::setSink(Sink sink)
{
    QMutexLocker lock(&s_sinkMutex);
    // After the swap the parameter holds the previous sink, ready to be returned.
    std::swap(s_sink, sink);
    return sink;
}
