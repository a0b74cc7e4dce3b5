#pragma once

#include "platform/backgroundwork.h"
#include "shell/client/jsonrequestoperation.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>

/// A list reply's whole path as a member waits on it, from the reply's bytes: parsed as
/// the client parses it (a large one on a worker), handed to the screen by @p show (the
/// screen builds its rows off the UI thread), the event loop run until @p shown, the first
/// frame painted by @p frame, and the writes queued on the way (the screen's cache) landed.
/// Gives the longest time the UI thread went without turning its event loop, frame included.
template<typename Show, typename Shown, typename Frame>
double replyToFirstFrame(const QByteArray &bytes, Show show, Shown shown, Frame frame)
{
    QObject context;
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    qint64 longest = 0;
    // A turn of the event loop each time the UI thread is free.
    QTimer beat;
    beat.setInterval(0);
    QObject::connect(&beat, &QTimer::timeout, &context, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    beat.start();
    const auto decoded = [](const QByteArray &body) {
        ReplyValue reply;
        APIError error;
        JSONRequestOperation::decodeReply(200, "application/json", body, &reply, &error);
        return reply;
    };
    if (bytes.size() < JSONRequestOperation::kParseOnWorkerBytes)
        show(decoded(bytes));
    else
        BackgroundWork::run(&context, QLatin1StringView("reply parse"), [bytes, decoded] { return decoded(bytes); },
                            [&show](const ReplyValue &reply) { show(reply); });
    while (!shown())
        QCoreApplication::processEvents();
    beat.stop();
    const qint64 before = clock.nsecsElapsed();
    frame();
    longest = std::max({longest, before - last, clock.nsecsElapsed() - before});
    BackgroundWork::waitForDone();
    return double(longest) / 1e6;
}
