#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QVariantMap>

/// Push notifications: registration with the push kit, the token sync with the
/// service ("sync_data"), and an incoming payload turned into an alert and the
/// message centre, subject to the two kind switches and the quiet hours.
///
/// A payload is {"aps": {"alert": text}, "type": "system" | "comment"}; anything
/// of another shape or type is ignored.
class PushHandler final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PushHandler)
public:
    /// The standard-settings key of the token the service last accepted.
    static QString pushDeviceTokenKey() { return QStringLiteral("keyPushDeviceToken"); }
    explicit PushHandler(QObject *parent = nullptr);
    ~PushHandler() override;
    /// The app's one handler (its replies live as long as the application object).
    static PushHandler &shared();

    /// Starts the push kit and registers the notification types with the category
    /// "category1" (actions "action1_identifier" "Accept", "action2_identifier" "Reject").
    void initPushService(const QVariantMap &launchOptions);
    /// The token arrived: kept as lower-case hexadecimal in the app delegate, then synced.
    void didRegisterForRemoteNotificationsWithDeviceToken(const QByteArray &token);
    /// Sends the token with "sync_data" when a member is signed in and the service
    /// does not have it yet; an accepted reply stores the token that was sent.
    void uploadPushDeviceToken();

    /// A payload that arrived while running: handled only for a signed-in member.
    void didReceiveRemoteNotification(const QVariantMap &payload);
    /// Handles the launch payload once a member is signed in (then forgets it).
    void showRemoteNotification();
    void dealWithRemoteNotification(const QVariantMap &payload);
    /// True when a push may show now (quiet hours off, or now outside them).
    static bool controlTimeShowRemoteNotification();
    /// The quiet-hours rule on "HHmm" numbers: both ends included, an end of 0 is
    /// 2400, a begin after the end runs through midnight, equal ends quiet one minute.
    static bool isQuietTime(int now, int begin, int end);
    /// Keeps @p payload as the app delegate's notificationInfo; while the app is active,
    /// shows the alert "Tessaly健康" whose button sends the push kit's click report.
    void showPushMessageAlert(const QVariantMap &payload);
};
