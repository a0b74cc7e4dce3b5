/*
 * Keeps the feedback calls in the recorder's list, after which postMessage() queues its completion
 * with an empty error.
 */
#include "feedbackkit.h"

#include "platform/mainqueue.h"

#include <QImage>
#include <QPointer>

void FeedbackKit::setAppKey(const QString &appKey)
{
    record(QStringLiteral("setAppKey"), {!appKey.isEmpty()});
}

void FeedbackKit::updateUserInfo(const QVariantMap &info)
{
    record(QStringLiteral("updateUserInfo"), {info});
}

void FeedbackKit::postMessage(const QVariantMap &message, QObject *context, Completion completion)
{
    // A picture is recorded by its size only.
    QVariantMap recorded = message;
    if (recorded.contains(QStringLiteral("media_image")))
        recorded.insert(QStringLiteral("media_image"), recorded.value(QStringLiteral("media_image")).value<QImage>().size());
    record(QStringLiteral("postMessage"), {recorded});
    if (!completion)
        return;
    // A QPointer is null both when its object has died and when none was given, so hadContext
    // tells the two apart: a post without a context still completes.
    MainQueue::async([context = QPointer<QObject>(context), hadContext = context != nullptr, completion] {
        if (!hadContext || context)
            completion(QString());
    });
}
