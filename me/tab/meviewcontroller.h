#pragma once

#include "shell/ui/fqbaseviewcontroller.h"
#include "platform/ui/shownlabel.h"

#include <QList>
#include <QPair>
#include <QString>

#include <functional>

class QLabel;
class QPushButton;
class DragScrollView;
class QCheckBox;
class WalkingViewController;

/// The Me tab's root: the member's profile summary, the phone step-counter switch with the
/// unbinding of a paired device, the device badge, the update row and the menu of the member's
/// screens. Its observers (login success, profile update, a band sync done, a device deleted)
/// live from construction, since the tab roots are built at launch whatever tab opens first.
///
/// It keeps PhoneCounterSwitch's rule (the phone counter off while a device is bound, on when
/// none is) as devices are bound and unbound here; turning the counter on over a bound device
/// goes through the unbinding confirmation.
class MeViewController final : public FQBaseViewController
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MeViewController)
public:
    /// How a cloud band's account link is asked to unbind (product type 3 Xiaomi, 4 Misfit,
    /// 5 pedometer app); the link posts "pedometerDeviceDeleteSuccess" when it has.
    using CloudBandUnbinder = std::function<void(int productType)>;

    explicit MeViewController(QWidget *parent = nullptr);
    ~MeViewController() override;

    /// Replaces how cloud bands are unbound (tests record; empty restores the default).
    static void setCloudBandUnbinder(CloudBandUnbinder unbinder);

    /// Fills the profile summary from the signed-in member (nothing for nobody).
    void initUserInfo();
    /// On login success: an own BLE band is forgotten locally and the phone counter switched on.
    void openPhoneStepCounterAndCloseDeviceStep();
    /// "mobileStepCounterOff" off, the switch on, "MobileStepCounterStartStop", the badge.
    void openIphoneStepCounter();
    /// Only while a device is bound: "mobileStepCounterOff" on, the switch off, the notice, the badge.
    void closeIphoneStepCounter();
    /// The local unbinding: phone-only member, the link stopped, the record deleted, then
    /// "pedometerDeviceDeleteSuccess" and "pedometerDataWorkingDone".
    void removeDevice();
    /// The phone step-counter switch was changed by the member to @p on.
    void onAutoWalk(bool on);
    /// The answer to the unbinding confirmation: tag 0 "开启", tag 1 "不开启".
    void onLeftOrRightButtonSelected(int tag);

    /// The download address of the last counted "check" reply.
    QString versionUrl() const { return m_versionUrl; }

    // The menu.
    void prizeGivingBtnClicked();
    void usualProblemBtnClicked();
    void onFeedBackBtnClicked();
    void onPersonInfo();
    void onAboutUs();
    void onPersonNovelty();
    void onMyEquipment();
    void accountAndSecurityBtnClicked();
    void enterNotificationCenter();
    /// The update check on the button: the loading view, then the offer of a newer version.
    void checkVersion();

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildViews();
    void buildSummary(QWidget *content);
    void buildMenu(QWidget *content);
    QPushButton *menuRow(QWidget *parent, const QString &objectName, const QString &title, int y);
    /// The summary of nobody: no name, organisation or figures of a member who left.
    void clearUserInfo();
    void initAutoWalkSwitch();
    void setSwitchOn(bool on);
    void initDeviceStateAfterBingdingDevice();
    void updateBandingDeviceState();
    /// The pending-upload check; also asks again for a summary the member's uploads wait for.
    void checkPendingUpload();
    /// The walking home screen (the first tab's root), or nullptr.
    WalkingViewController *walkingScreen() const;
    void showDeleteDeviceView();
    void unbindOwnBand(const QString &deviceId);
    /// Sends "check"; @p onNewer gets whether the service's version is newer, on a counted reply.
    void requestCheck(bool withLoadingView, const std::function<void(bool newer, const QString &version)> &onCounted);
    void getVersionFromServer();
    void layoutContent();
    /// Bounds the member's name, organisation and group by the figures beside them.
    void layoutSummary();
    void pushOnTab(ViewController *screen);

    DragScrollView *m_scrollView = nullptr;
    QWidget *m_btnContentView = nullptr;
    QLabel *m_avatarView = nullptr;
    ShownLabel *m_name = nullptr;
    QLabel *m_infoUpdate = nullptr;
    ShownLabel *m_company = nullptr;
    ShownLabel *m_department = nullptr;
    QLabel *m_scrore = nullptr;
    QLabel *m_percentLabel = nullptr;
    QLabel *m_height = nullptr;
    QLabel *m_weight = nullptr;
    QLabel *m_target = nullptr;
    QLabel *m_age = nullptr;
    QList<QPair<QLabel *, QLabel *>> m_statColumns; // figure and caption
    QCheckBox *m_autoWalkSwitch = nullptr;
    QLabel *m_isBandingDevice = nullptr;
    QLabel *m_isBandingImage = nullptr;
    QWidget *m_versionView = nullptr;
    QWidget *m_bottomContentView = nullptr;
    QWidget *m_scoreShopView = nullptr;
    QWidget *m_secondSepView = nullptr;
    QString m_versionUrl;
    // The member whose figures the summary shows; 0 for nobody.
    int m_shownMemberId = 0;
};
