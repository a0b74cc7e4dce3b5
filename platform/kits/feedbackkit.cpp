#include "feedbackkit.h"

void FeedbackKit::setAppKey(const QString &appKey)
{
    record(QStringLiteral("setAppKey"), {!appKey.isEmpty()});
}
