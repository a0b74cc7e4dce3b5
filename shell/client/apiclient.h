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
///
/// A reply belongs to the member who asked: one that comes after that member signed out
/// (and perhaps another signed in) is never handed to the caller's success callback.
class APIClient final : public HTTPClient
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(APIClient)
public:
    explicit APIClient(WebAccess *manager, QObject *parent = nullptr);
    ~APIClient() override;

    /// The one client (main thread; it lives as long as the application object).
    static APIClient *sharedClient();

    /// POSTs @p parameters with the common fields to @p path (the endpoint when null).
    /// Exactly one of the callbacks runs later on the main thread (none once @p context is gone).
    void requestPath(const QString &path, const QVariantMap &parameters, Success success, Failure failure,
                     QObject *context = nullptr);

    /// The request requestPath() sends: the parameters with the common fields, built for POST.
    URLRequest requestForPath(const QString &path, const QVariantMap &parameters) const;

    /// Sends @p request. When it was sent for a signed-in member and that member is no longer
    /// the one signed in when it ends, its reply (or error) is dropped and the failure callback
    /// runs with APIError::Kind::MemberChanged instead, so that the caller's loading views end.
    void enqueue(const URLRequest &request, Success success, Failure failure, QObject *context = nullptr) override;

    /// True while such a failure callback runs: nothing the member waits for failed, so the
    /// network notice stays quiet.
    static bool isEndingForAnotherMember();

    /// Adds "vcode" and the five device fields, then builds as the base client does.
    URLRequest requestWithMethod(const QByteArray &method, const QString &path,
                                 const QVariantMap &parameters) const override;

Q_SIGNALS:
    /// The service answered a request of the signed-in member (whatever the reply says), just
    /// before the request's success callback runs: the service is reachable for them.
    void memberReplied();
};
