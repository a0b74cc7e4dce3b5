#pragma once

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class HTTPClient;

/// An older, self-contained way to register for push messages and post the push
/// token to the service (the application delegate's own token sync is the live one;
/// nothing starts this). It posts the token with exactly four fields and no "func".
class FQNotificationService final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FQNotificationService)
public:
    static FQNotificationService &sharedService();

    /// The token as continuous hex text; "" after a failed registration; none before either.
    std::optional<QString> deviceToken() const { return m_deviceToken; }

    void registerForRemoteNotification();
    void successRegisterWithDeviceToken(const QByteArray &token);
    void failedRegisterWithError(const QString &error);
    /// Sends the token ("device_id", "device_type" "iOS", "device_token", "userid" "");
    /// the reply is not used, a failure is ignored, nothing is retried.
    void postDeviceToken();

    /// Tests: forgets the token.
    void reset() { m_deviceToken.reset(); }

private:
    FQNotificationService();
    ~FQNotificationService() override;

    std::unique_ptr<HTTPClient> m_client;
    std::optional<QString> m_deviceToken;
};
