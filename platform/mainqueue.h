#pragma once

#include "tsanhandoff.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>

#include <utility>

/// The main-queue hand-off: a queued call on the main thread, never a direct one.
namespace MainQueue {

/// Runs @p fn on the main thread on a later event-loop pass, unless @p context is gone.
template<typename Fn>
void async(QObject *context, Fn &&fn)
{
    QMetaObject::invokeMethod(context ? context : QCoreApplication::instance(),
                              TsanHandoff::handed(std::forward<Fn>(fn)), Qt::QueuedConnection);
}

/// Runs @p fn on the main thread later, tied to the application's life.
template<typename Fn>
void async(Fn &&fn)
{
    async(QCoreApplication::instance(), std::forward<Fn>(fn));
}

} // namespace MainQueue
