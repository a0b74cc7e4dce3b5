/*
 * Sends requests with member and device fields attached, and keeps a reply from reaching a member
 * who did not ask for it. requestPath() builds the request through requestForPath() and
 * requestWithMethod(), which add fields to copies of the caller's parameters, and hands it to
 * enqueue(). That notes who is signed in and compares again when the request ends; on a mismatch
 * the failure callback gets MemberChanged in place of the outcome.
 */
#include "apiclient.h"

#include "shell/app/appdelegate.h"
#include "shell/models/userinfo.h"

#include <QCoreApplication>
#include "platform/web/webaccess.h"
#include <QPointer>
#include <QScopedValueRollback>
#include <QSysInfo>

#include <memory>

namespace {

// The system's version does not change while the app runs; reading it costs a file read.
const QString &systemVersion()
{
    static const QString version = QSysInfo::productVersion();
    return version;
}

void putDeviceFields(QVariantMap &fields)
{
    fields.insert(QStringLiteral("app_version_code"), QCoreApplication::applicationVersion());
    fields.insert(QStringLiteral("phone_system_version"), systemVersion());
    fields.insert(QStringLiteral("phone_model"), AppDelegate::instance().iphoneType());
    fields.insert(QStringLiteral("phone_manufacturer"), QStringLiteral("iPhone"));
    fields.insert(QStringLiteral("phone_type"), QStringLiteral("1"));
}

/// The id of the member signed in now; 0 for nobody.
int signedInMemberId()
{
    const auto member = AppDelegate::instance().userInfo();
    return member ? member->userId() : 0;
}

// True only while a failure callback runs because the member changed; it is shared by all clients,
// and isEndingForAnotherMember() lets code inside that callback ask.
bool s_endingForAnotherMember = false;

} // namespace

APIClient::APIClient(WebAccess *manager, QObject *parent)
    : HTTPClient(manager, parent)
{
}

APIClient::~APIClient() = default;

APIClient *APIClient::sharedClient()
{
    // The client belongs to the application object and dies with it; the QPointer then turns null,
    // and the next call creates a new one instead of returning a dangling pointer.
    static QPointer<APIClient> s_shared;
    if (!s_shared) {
        auto *app = QCoreApplication::instance();
        s_shared = new APIClient(new WebAccess(app), app);
    }
    return s_shared;
}

void APIClient::requestPath(const QString &path, const QVariantMap &parameters, Success success, Failure failure,
                            QObject *context)
{
    enqueue(requestForPath(path, parameters), std::move(success), std::move(failure), context);
}

void APIClient::enqueue(const URLRequest &request, Success success, Failure failure, QObject *context)
{
    const int asker = signedInMemberId();
    if (asker == 0) {
        // A request begun by nobody has no member to protect, so its outcome is delivered whoever
        // is signed in by then, and memberReplied() is not emitted.
        HTTPClient::enqueue(request, std::move(success), std::move(failure), context);
        return;
    }
    // The member's id is looked at when the request ends, not when its callback was queued: a
    // sign-out in between must not let one member's data reach the next member's store or screen.
    auto onFailure = std::make_shared<Failure>(std::move(failure));
    // If member 7 asks and member 9, or nobody (0), is signed in at the end, the ids differ and
    // the request fails; if 7 signed out and back in, it is delivered. The failure callback is
    // shared because the success path may need it too.
    const auto abandoned = [asker, onFailure] {
        if (signedInMemberId() == asker)
            return false;
        // Restores the earlier value on leaving the scope, even if the callback throws or ends
        // another request inside it.
        const QScopedValueRollback quiet(s_endingForAnotherMember, true);
        if (*onFailure)
            (*onFailure)({APIError::Kind::MemberChanged, 0, QStringLiteral("the member who asked is no longer signed in")});
        return true;
    };
    HTTPClient::enqueue(
        request,
        [this, abandoned, success = std::move(success)](const ReplyValue &reply) {
            if (abandoned())
                return;
            // Comes before the caller's callback and also when there is none, but not for an
            // abandoned reply.
            Q_EMIT memberReplied();
            if (success)
                success(reply);
        },
        [abandoned, onFailure](const APIError &error) {
            if (!abandoned() && *onFailure)
                (*onFailure)(error);
        },
        context);
}

bool APIClient::isEndingForAnotherMember()
{
    return s_endingForAnotherMember;
}

URLRequest APIClient::requestForPath(const QString &path, const QVariantMap &parameters) const
{
    QVariantMap fields = parameters;
    const auto member = AppDelegate::instance().userInfo();
    const QString prizePhone = member ? member->prizeTelephone() : QString();
    // Overrides any "telephone" the caller passed; a number of 10 or 12 characters goes out as an
    // empty string, so the field is present either way.
    fields.insert(QStringLiteral("telephone"), prizePhone.size() == 11 ? prizePhone : QStringLiteral(""));
    return requestWithMethod("POST", path, fields);
}

URLRequest APIClient::requestWithMethod(const QByteArray &method, const QString &path,
                                        const QVariantMap &parameters) const
{
    QVariantMap fields = parameters;
    if (const auto member = AppDelegate::instance().userInfo()) {
        // Null and empty differ here: a null code removes the caller's field, an empty one is
        // sent. With nobody signed in, the caller's own value stays.
        if (member->vcode().isNull())
            fields.remove(QStringLiteral("vcode"));
        else
            fields.insert(QStringLiteral("vcode"), member->vcode());
    }
    // Added last, so these values win over parameters of the same name.
    putDeviceFields(fields);
    return buildRequest(method, path, fields);
}

#include "moc_apiclient.cpp"
