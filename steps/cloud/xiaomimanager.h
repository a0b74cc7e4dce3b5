#pragma once

#include <QObject>

/// The Xiaomi account link: binds the member's Xiaomi account as the bound device.
class XiaomiManager final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(XiaomiManager)
public:
    static XiaomiManager &sharedXiaomiManager();

    /// Writes the bound-device record for the signed-in member's account (product type 3)
    /// and posts "pedometerDeviceBandingSuccess".
    void saveXiaomiDeviceLogin();

private:
    XiaomiManager() = default;
    ~XiaomiManager() override = default;
};
