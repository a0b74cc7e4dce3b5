#include "apiclient.h"

#include "shell/app/appdelegate.h"
#include "shell/models/userinfo.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QSysInfo>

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

} // namespace

APIClient::APIClient(QNetworkAccessManager *manager, QObject *parent)
    : HTTPClient(manager, parent)
{
}

APIClient::~APIClient() = default;

APIClient *APIClient::sharedClient()
{
    static QPointer<APIClient> s_shared;
    if (!s_shared) {
        auto *app = QCoreApplication::instance();
        s_shared = new APIClient(new QNetworkAccessManager(app), app);
    }
    return s_shared;
}

void APIClient::requestPath(const QString &path, const QVariantMap &parameters, Success success, Failure failure,
                            QObject *context)
{
    enqueue(requestForPath(path, parameters), std::move(success), std::move(failure), context);
}

URLRequest APIClient::requestForPath(const QString &path, const QVariantMap &parameters) const
{
    QVariantMap fields = parameters;
    const auto member = AppDelegate::instance().userInfo();
    const QString prizePhone = member ? member->prizeTelephone() : QString();
    fields.insert(QStringLiteral("telephone"), prizePhone.size() == 11 ? prizePhone : QStringLiteral(""));
    return requestWithMethod("POST", path, fields);
}

URLRequest APIClient::requestWithMethod(const QByteArray &method, const QString &path,
                                        const QVariantMap &parameters) const
{
    QVariantMap fields = parameters;
    if (const auto member = AppDelegate::instance().userInfo()) {
        if (member->vcode().isNull())
            fields.remove(QStringLiteral("vcode"));
        else
            fields.insert(QStringLiteral("vcode"), member->vcode());
    }
    putDeviceFields(fields);
    return buildRequest(method, path, fields);
}

#include "moc_apiclient.cpp"
