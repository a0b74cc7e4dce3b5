#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

#include <memory>

class UserInfo;

/// The application's root object, reached everywhere through instance(): it holds the
/// signed-in member and the small process-wide state other parts read (push token,
/// device marketing name, launch push payload, last accepted step data).
class AppDelegate final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppDelegate)
public:
    static AppDelegate &instance();

    /// The signed-in member, or nullptr when nobody is signed in. When none is in memory
    /// the archive "user_info.plist" is read back (a missing or unreadable one: nobody).
    std::shared_ptr<UserInfo> userInfo();
    /// Stores the member (after every change of it): keeps it in memory, archives it
    /// (nullptr removes the archive) and writes its deviceType (0 for nobody) to the
    /// widget's shared settings. False when the archive or settings could not be written.
    bool setUserInfo(std::shared_ptr<UserInfo> userInfo);

    /// The push token as hexadecimal text; "" until one is delivered.
    QString deviceToken() const { return m_deviceToken; }
    void setDeviceToken(const QString &token) { m_deviceToken = token; }
    /// The device's marketing name, sent with every request as "phone_model".
    QString iphoneType() const { return m_iphoneType; }
    void setIphoneType(const QString &type) { m_iphoneType = type; }
    /// The push payload the app was launched with (empty when none).
    QVariantMap remoteNotification() const { return m_remoteNotification; }
    void setRemoteNotification(const QVariantMap &payload) { m_remoteNotification = payload; }
    /// The compact JSON text of the last day map the service accepted.
    QString upDataString() const { return m_upDataString; }
    void setUpDataString(const QString &text) { m_upDataString = text; }

private:
    AppDelegate() = default;
    ~AppDelegate() override = default;

    std::shared_ptr<UserInfo> m_userInfo;
    QString m_deviceToken = QStringLiteral("");
    QString m_iphoneType;
    QVariantMap m_remoteNotification;
    QString m_upDataString;
};
