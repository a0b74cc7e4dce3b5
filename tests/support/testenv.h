#pragma once

#include <QTemporaryDir>
#include <QTimeZone>

/// The device's time zone while a TestEnv of the default zone lives.
inline const QTimeZone kShanghai("Asia/Shanghai");

/// Pins a test's environment: a fresh temporary data root (Documents, settings,
/// keychain file) and the device's time zone, restored when it goes.
class TestEnv
{
public:
    explicit TestEnv(const QByteArray &zone = "Asia/Shanghai");
    ~TestEnv();

    QString root() const { return m_dir.path(); }
    /// Empties the data root again (a new temporary folder).
    void resetData();

private:
    QTemporaryDir m_dir;
    QByteArray m_previousTz;
};
