#pragma once

#include "kitrecorder.h"
#include "platform/replaceableinstance.h"

#include <QString>
#include <QVariantMap>

#include <functional>

/// The user-feedback kit: the member's contact record and the messages of a feedback (a
/// text under "content", or one picture, a QImage, under "media_image"). The default only
/// records (never the pictures) and reports every message as delivered.
class FeedbackKit : public KitRecorder, public ReplaceableInstance<FeedbackKit>
{
public:
    /// Told once per message, later on the main thread: an empty text, or why it failed.
    using Completion = std::function<void(const QString &error)>;

    virtual ~FeedbackKit() = default;
    virtual void setAppKey(const QString &appKey);
    /// Replaces the user's information with @p info (the feedback contact record).
    virtual void updateUserInfo(const QVariantMap &info);
    /// Posts one message; @p completion runs on a later main-thread pass, unless @p context is gone.
    virtual void postMessage(const QVariantMap &message, QObject *context, Completion completion);
};
