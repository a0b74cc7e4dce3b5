#include "appdelegate.h"

#include "platform/archive.h"
#include "platform/documents.h"
#include "platform/settings.h"
#include "shell/models/userinfo.h"
#include "shell/services/crashreporter.h"

AppDelegate &AppDelegate::instance()
{
    static AppDelegate delegate;
    return delegate;
}

std::shared_ptr<UserInfo> AppDelegate::userInfo()
{
    if (!m_userInfo) {
        if (const auto archived = Archive::readFile(Documents::path(UserInfo::archiveFileName())))
            m_userInfo = UserInfo::decode(*archived);
    }
    return m_userInfo;
}

bool AppDelegate::setUserInfo(std::shared_ptr<UserInfo> userInfo)
{
    m_userInfo = std::move(userInfo);
    const QString name = UserInfo::archiveFileName();
    const bool stored = m_userInfo ? Archive::writeFile(Documents::path(name), m_userInfo->encode())
                                   : Documents::remove(name);
    Settings &widget = Settings::group();
    widget.setInt(QStringLiteral("deviceType"), m_userInfo ? m_userInfo->deviceType() : 0);
    const bool synced = widget.sync();
    // A crash from now on names this member.
    CrashReporter::prepare();
    return stored && synced;
}

void AppDelegate::setIphoneType(const QString &type)
{
    m_iphoneType = type;
    // The signal report is written from a text prepared in advance: it must carry the name too.
    CrashReporter::prepare();
}

#include "moc_appdelegate.cpp"
