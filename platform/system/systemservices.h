#pragma once

#include "platform/replaceableinstance.h"

#include <QList>
#include <QUrl>

/// The desktop's own services: whether an address can be opened, and opening it.
///
/// The default opens through QDesktopServices and asks the desktop's scheme
/// handlers (mimeapps.list) whether a non-web scheme has a taker; a call address
/// ("telprompt", "tel") goes to the desktop as "tel". Tests install a
/// RecordingSystemServices.
class SystemServices : public ReplaceableInstance<SystemServices>
{
public:
    virtual ~SystemServices();

    virtual bool canOpenUrl(const QUrl &url) const;
    /// Opens @p url; false when the desktop refused it.
    virtual bool openUrl(const QUrl &url);
    /// Whether a mail can be handed on (a mail program takes "mailto").
    virtual bool canSendMail() const;
};

/// Records what was opened instead of opening it; which schemes "have a taker"
/// and whether mail can be sent are set by the test.
class RecordingSystemServices final : public SystemServices
{
public:
    bool canOpenUrl(const QUrl &url) const override;
    bool openUrl(const QUrl &url) override;
    bool canSendMail() const override { return m_canSendMail; }

    QList<QUrl> opened() const { return m_opened; }
    void clear() { m_opened.clear(); }
    void setHandledSchemes(const QStringList &schemes) { m_schemes = schemes; }
    void setCanSendMail(bool can) { m_canSendMail = can; }
    /// What openUrl() answers for a scheme that has a taker.
    void setOpenSucceeds(bool succeeds) { m_openSucceeds = succeeds; }

private:
    QList<QUrl> m_opened;
    QStringList m_schemes{QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("telprompt"),
                          QStringLiteral("mailto"), QStringLiteral("sms")};
    bool m_canSendMail = true;
    bool m_openSucceeds = true;
};
