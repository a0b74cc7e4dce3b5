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
    // A member who signed out stays out while the archive is still on disk; each read
    // tries again to get rid of it.
    if (m_staleArchive)
        m_staleArchive = !forgetArchive();
    if (!m_userInfo && !m_staleArchive) {
        if (const auto archived = Archive::readFile(Documents::path(UserInfo::archiveFileName())))
            m_userInfo = UserInfo::decode(*archived);
    }
    return m_userInfo;
}

bool AppDelegate::setUserInfo(std::shared_ptr<UserInfo> userInfo)
{
    m_userInfo = std::move(userInfo);
    bool stored = true;
    if (m_userInfo) {
        stored = Archive::writeFile(Documents::path(UserInfo::archiveFileName()), m_userInfo->encode());
        // A member written is the one to read back; an older archive that would not go is gone now.
        m_staleArchive = m_staleArchive && !stored;
    } else {
        m_staleArchive = !forgetArchive();
        stored = !m_staleArchive;
    }
    Settings &widget = Settings::group();
    widget.setInt(QStringLiteral("deviceType"), m_userInfo ? m_userInfo->deviceType() : 0);
    // Today's count is the member's: it leaves with them.
    if (!m_userInfo)
        widget.remove(QStringLiteral("MyNumberKey"));
    const bool synced = widget.sync();
    // A crash from now on names this member.
    CrashReporter::prepare();
    return stored && synced;
}

bool AppDelegate::forgetArchive()
{
    if (Documents::remove(UserInfo::archiveFileName()))
        return true;
    // It cannot be deleted (the folder refuses): emptied, it reads as nobody.
    return Documents::empty(UserInfo::archiveFileName());
}

void AppDelegate::setIphoneType(const QString &type)
{
    m_iphoneType = type;
    // The signal report is written from a text prepared in advance: it must carry the name too.
    CrashReporter::prepare();
}

#include "moc_appdelegate.cpp"
