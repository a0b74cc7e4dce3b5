#pragma once

#include "shell/client/replyvalue.h"

#include <QString>

#include <optional>

/// An update record read from a reply's "info".
struct VersionInfo {
    QString latestVersion;
    QString releaseNotes;
    bool enforceUpdate = false;
    QString updateURL;

    /// The record in @p reply's "info" (an "info" that is missing or not an object
    /// gives empty fields); nothing when @p reply is not an object.
    static std::optional<VersionInfo> versionInfoWithDic(const ReplyValue &reply);
};
