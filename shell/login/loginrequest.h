#pragma once

#include "shell/client/replyvalue.h"
#include <QString>
#include <QVariantMap>

/// The login request and what a successful reply leaves behind, without any screen.
class LoginRequest
{
public:
    /// The standard-settings key of the remembered login name.
    static QString accountKey() { return QStringLiteral("com.tessaly.korvane.account"); }
    /// The keychain service of the remembered password (kept only as a digest).
    static QString passwordService() { return QStringLiteral("com.tessaly.korvane.password"); }

    /// "IH-370D9C01BAD9-" and the device identifier when the phone counts steps itself
    /// and no device is bound; otherwise "".
    static QString stepSourceTag();
    /// The fields of "login": name and password digest under the field cipher, the device
    /// identifier and the step-source tag; a forced login adds the push token and "force_unbind".
    static QVariantMap parameters(const QString &name, const QString &password, bool force);

    enum class Outcome { Success, SignedInElsewhere, Refused };
    /// How the login screen goes on from @p reply (decoding it runs the forced re-login on "rule" 1).
    static Outcome outcome(const ReplyValue &reply, QString *message);

    /// Remembers the login name and password, empties the history caches when another
    /// member signs in, and makes the reply's member the signed-in one. False (nothing
    /// stored) when the reply carries no member.
    static bool storeSignedInMember(const QString &name, const QString &password, const ReplyValue &reply);
};
