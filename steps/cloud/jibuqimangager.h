#pragma once

#include <QObject>

/// The pedometer app account link: binds the member's pedometer app account as the bound device.
class JibuqiMangager final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(JibuqiMangager)
public:
    static JibuqiMangager &sharedJibuqiMangager();

    /// Writes the bound-device record for the signed-in member's account (product type 5)
    /// and posts "pedometerDeviceBandingSuccess".
    void saveJibuqiDeviceLogin();

private:
    JibuqiMangager() = default;
    ~JibuqiMangager() override = default;
};
