#pragma once

#include <QString>

// The upload before a sign-out, between the sign-out (shell/account) and the step sync: the
// sign-out posts kUploadRequested with kBeforeSignOut true in its details, the step sync uploads
// and posts kUploadEnded once that upload has ended, however it ended.

/// Asks the step sync for an upload of the member's steps now.
inline const QString kUploadRequested = QStringLiteral("notification_upload_pedometer_data");
/// An upload asked for before a sign-out has ended.
inline const QString kUploadEnded = QStringLiteral("notification_upload_pedometer_data_ended");
/// The key of kUploadRequested's details that marks the upload before a sign-out.
inline const QString kBeforeSignOut = QStringLiteral("beforeSignOut");
