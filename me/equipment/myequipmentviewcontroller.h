#pragma once

#include "shell/ui/fqbaseviewcontroller.h"

#include <QPointer>
#include <QVariant>

#include <chrono>

class DragScrollView;
class FQPageControl;
class QLabel;
class QPushButton;
class Timer;

/// The equipment screen: binds one step device (an own BLE band, found, paired and
/// verified with the service, or a Xiaomi, Misfit or pedometer-app account through the
/// cloud-band links), shows it with its last sync and unbinds it. It never switches the
/// phone counter itself: the Me tab follows the binding.
class MyEquipmentViewController final : public FQBaseViewController
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MyEquipmentViewController)
public:
    static constexpr std::chrono::seconds kPairingWait{60};

    explicit MyEquipmentViewController(QWidget *parent = nullptr);
    /// Ends a band search still waiting, so that no band is bound later without verification.
    ~MyEquipmentViewController() override;

    /// 0 own band, 1 Xiaomi, 2 Misfit, 3 pedometer app: what the next confirm or unbind acts on.
    int buttonType() const { return m_buttonType; }
    /// The pairing wait; null or invalid when none runs.
    Timer *myTimer() const { return m_myTimer; }

    // The member's actions.
    void goBack();
    void zrtDeviceBanding();
    void bandingXiaomiSDKAction();
    void bandingMisfitAction();
    void bandingJibuqiAction();
    void unBindingDeviceAction();
    void bandingOtherDevice();
    /// The add-device dialog's buttons: 0 cancel, 1 confirm.
    void onAddDeviceSelector(int tag);
    /// The unbind dialog's buttons: 0 unbind, 1 think again.
    void onLeftOrRightButtonSelected(int tag);

    /// The screen's alert box with @p text and one "确定".
    void showAlertWithTitle(const QString &text);
    void timerCallBack();
    /// "pairBluetoothDevice": a band paired (true) is verified with the service.
    void bandingZrtDevice(const QVariant &paired);

    void initBandingButtonState();
    void initAfterBingdingView();
    void initScrollview();
    /// A guide came to rest: the page control follows a whole page.
    void scrollViewDidEndDecelerating(DragScrollView *scrollView);

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildBindArea(QWidget *content);
    void buildAfterBindingView(QWidget *content);
    DragScrollView *buildGuide(const QString &name, const QStringList &pages);
    void showGuides(int kind);
    void showAddDeviceDialog();
    void searchBand(bool stopFirst);
    void verifyBand();
    /// A refused or lost verification: the band paired for @p userId is removed unless the
    /// record has changed since; @p screen, when still there, shows why.
    static void verificationRefused(const QPointer<MyEquipmentViewController> &screen, int userId, const QString &deviceId,
                                    const QString &message, bool transport);
    void unbindOwnBand();
    void stopWaiting();

    int m_buttonType = 0;
    Timer *m_myTimer = nullptr;

    DragScrollView *m_scroll = nullptr;
    QPushButton *m_zrtBandingButton = nullptr;
    QWidget *m_afterBindingVIew = nullptr;
    QLabel *m_deviceIconImageView = nullptr;
    QLabel *m_deviceNameLabel = nullptr;
    QLabel *m_timeLabel = nullptr;
    QLabel *m_xiaomiImageView = nullptr;
    QLabel *m_vandryImageView = nullptr;
    QLabel *m_showToast = nullptr;
    QLabel *m_jibuqiToast = nullptr;
    DragScrollView *m_scrollviewXiaomi = nullptr;
    DragScrollView *m_scrollviewMisfit = nullptr;
    FQPageControl *m_pageControl = nullptr;
};
