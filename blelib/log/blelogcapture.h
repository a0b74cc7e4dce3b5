#pragma once

#include "bledebuglogger.h"

#include <QMutex>
#include <QStringList>

/// Collects the BLE library's printed log lines for the life of a test.
class BleLogCapture
{
public:
    BleLogCapture();
    ~BleLogCapture();
    BleLogCapture(const BleLogCapture &) = delete;
    BleLogCapture &operator=(const BleLogCapture &) = delete;

    QStringList lines() const;
    /// True when some line contains @p text.
    bool contains(const QString &text) const;
    void clear();

private:
    mutable QMutex m_mutex;
    QStringList m_lines;
    BleDebugLogger::Sink m_previous;
};
