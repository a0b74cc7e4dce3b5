#pragma once

#include "platform/replaceableinstance.h"

#include <QObject>
#include <QString>

#include <memory>

/// One looping player of a sound.
class LoopingSound
{
public:
    virtual ~LoopingSound() = default;
    virtual void setVolume(double volume) = 0;
    /// -1 loops without end.
    virtual void setNumberOfLoops(int loops) = 0;
    virtual void prepareAndPlay() = 0;
    virtual void pause() = 0;
    virtual void stop() = 0;
};

/// The background keep-alive: a looping (silent) sound keeps a phone app running, and so
/// counting steps, while it is in the background; the system interrupts it for calls and
/// alarms. Linux does not suspend the process, so this default makes players that play
/// nothing and never reports an interruption; tests install a fake that records.
class BackgroundAudio : public QObject, public ReplaceableInstance<BackgroundAudio>
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BackgroundAudio)
public:
    BackgroundAudio() = default;
    ~BackgroundAudio() override;

    /// A player for the sound at @p source (a resource path); nothing when it cannot be made.
    virtual std::unique_ptr<LoopingSound> makePlayer(const QString &source);

Q_SIGNALS:
    /// An audio interruption began (@p began true) or ended.
    void interruption(bool began);
};
