#pragma once

#include <QObject>

/// The pedometer app account link: binds the member's pedometer app account (its virtual
/// device, which needs no outside kit) as the bound device.
class JibuqiMangager final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(JibuqiMangager)
public:
    static JibuqiMangager &sharedJibuqiMangager();

    /// Sends "grant" for the virtual device (member's step source 3 on success).
    void grantJibuqiAPP();
    /// Sends "unbind_device" with "code" "jibuqi".
    void deleteGrantJibuqiAPP();
    /// Writes the bound-device record for the signed-in member's account (product type 5)
    /// and posts "pedometerDeviceBandingSuccess".
    void saveJibuqiDeviceLogin();

private:
    JibuqiMangager() = default;
    ~JibuqiMangager() override = default;
};
