/*
 * Copies the version details under a reply's "info" key into one optional value.
 */
#include "versioninfo.h"

#include "shell/client/nullreplace.h"

std::optional<VersionInfo> VersionInfo::versionInfoWithDic(const ReplyValue &reply)
{
    // Only a reply that is not an object gives nullopt; "info" is not checked, so callers may get
    // a value without details.
    if (!reply.isObject())
        return std::nullopt;
    const ReplyValue info = objectForKeyNotNull(reply, QStringLiteral("info"));
    VersionInfo v;
    v.latestVersion = textForKey(info, QStringLiteral("latest_version"));
    v.releaseNotes = textForKey(info, QStringLiteral("release_notes"));
    // Any non-zero number counts: 2 enforces as 1 does.
    v.enforceUpdate = intForKey(info, QStringLiteral("enforce_update")) != 0;
    v.updateURL = textForKey(info, QStringLiteral("update_url"));
    return v;
}
