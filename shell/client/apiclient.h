#pragma once

#include "httpclient.h"

/// The shared service client: every service request of the app goes through
/// requestPath(), which adds the common fields and the member's login token.
///
/// The common fields: "app_version_code", "phone_system_version", "phone_model",
/// "phone_manufacturer" "iPhone", "phone_type" "1", "telephone" (the member's prize
/// phone when it has exactly 11 characters, else ""), and "vcode": a signed-in
/// member's token replaces the caller's, and is removed when the member has none.
/// Multipart requests carry only their own fields.
class APIClient final : public HTTPClient
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(APIClient)
public:
    explicit APIClient(QNetworkAccessManager *manager, QObject *parent = nullptr);
    ~APIClient() override;

    /// The one client (main thread; it lives as long as the application object).
    static APIClient *sharedClient();

    /// POSTs @p parameters with the common fields to @p path (the endpoint when null).
    /// Exactly one of the callbacks runs later on the main thread (none once @p context is gone).
    void requestPath(const QString &path, const QVariantMap &parameters, Success success, Failure failure,
                     QObject *context = nullptr);

    /// The request requestPath() sends: the parameters with the common fields, built for POST.
    URLRequest requestForPath(const QString &path, const QVariantMap &parameters) const;

    /// Adds "vcode" and the five device fields, then builds as the base client does.
    URLRequest requestWithMethod(const QByteArray &method, const QString &path,
                                 const QVariantMap &parameters) const override;
};
