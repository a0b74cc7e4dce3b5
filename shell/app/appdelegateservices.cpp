// The application delegate's push registration and hand-off, opened URLs and crash
// reports, as the launch sequence and login success use them. The work is done by
// the shell's services; these are the application's entry points.
#include "appdelegate.h"

#include "platform/device.h"
#include "shell/client/apiclient.h"
#include "shell/models/userinfo.h"
#include "shell/services/crashreporter.h"
#include "shell/services/openurlrouter.h"
#include "shell/services/pedometerrecordfile.h"
#include "shell/services/pushhandler.h"

#include <QCoreApplication>
#include <QSysInfo>

void AppDelegate::initPushService(const QVariantMap &launchOptions)
{
    PushHandler::shared().initPushService(launchOptions);
}

void AppDelegate::uploadPushDeviceToken()
{
    PushHandler::shared().uploadPushDeviceToken();
}

void AppDelegate::didRegisterForRemoteNotificationsWithDeviceToken(const QByteArray &token)
{
    PushHandler::shared().didRegisterForRemoteNotificationsWithDeviceToken(token);
}

void AppDelegate::didReceiveRemoteNotification(const QVariantMap &payload)
{
    PushHandler::shared().didReceiveRemoteNotification(payload);
}

void AppDelegate::showRemoteNotification()
{
    PushHandler::shared().showRemoteNotification();
}

bool AppDelegate::openURL(const QString &url)
{
    return OpenUrlRouter::openURL(url);
}

bool AppDelegate::handleOpenURL(const QString &url)
{
    return OpenUrlRouter::handleOpenURL(url);
}

void AppDelegate::installUncaughtExceptionHandler()
{
    CrashReporter::install([this] {
        const auto member = userInfo();
        return CrashReporter::Context{QCoreApplication::applicationVersion(), member ? member->userId() : 0,
                                      member ? member->userName() : QString(), m_iphoneType,
                                      QSysInfo::productVersion()};
    });
    // FQCacheUtil's "pedometerData.plist" is the pedometer record file.
    PedometerRecordFile::installInCache();
}

void AppDelegate::uploadCrashLog()
{
    CrashReporter::uploadCrashLog(APIClient::sharedClient()->networkManager());
}
