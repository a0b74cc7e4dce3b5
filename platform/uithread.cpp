/*
 * Compares the calling thread with the application object's, and makes a call from another thread
 * show up in the log or end the process.
 */
#include "uithread.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QThread>

namespace {
Q_LOGGING_CATEGORY(lcUiThread, "korvane.uithread")
}

bool UiThread::isCurrent()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

void UiThread::check(const char *where)
{
    if (isCurrent())
        return;
    qCCritical(lcUiThread, "%s runs off the UI thread", where);
#ifdef KORVANE_UI_THREAD_CHECKS
    qFatal("%s: a state change crossed threads", where);
#endif
}
