#pragma once

#include "platform/audio/backgroundaudio.h"

#include <QStringList>

/// A keep-alive that records what its players do ("make <source>", "volume 0", "loops -1",
/// "play", "pause", "stop") and injects interruptions. Installed for its own life.
class FakeBackgroundAudio final : public BackgroundAudio
{
public:
    FakeBackgroundAudio() { setInstance(this); }
    ~FakeBackgroundAudio() override { setInstance(nullptr); }

    std::unique_ptr<LoopingSound> makePlayer(const QString &source) override
    {
        log << QStringLiteral("make ") + source;
        if (failingMakes > 0) {
            --failingMakes;
            return nullptr;
        }
        return std::make_unique<Player>(this);
    }
    void interrupt(bool began) { Q_EMIT interruption(began); }

    QStringList log;
    /// How many of the next makePlayer() calls fail.
    int failingMakes = 0;
    /// Players that exist now, and of those the ones playing.
    int livePlayers = 0;
    int playing = 0;

private:
    class Player final : public LoopingSound
    {
    public:
        explicit Player(FakeBackgroundAudio *owner) : m_owner(owner) { ++m_owner->livePlayers; }
        ~Player() override
        {
            setPlaying(false);
            --m_owner->livePlayers;
        }
        void setVolume(double volume) override { m_owner->log << QStringLiteral("volume %1").arg(volume); }
        void setNumberOfLoops(int loops) override { m_owner->log << QStringLiteral("loops %1").arg(loops); }
        void prepareAndPlay() override { m_owner->log << QStringLiteral("play"); setPlaying(true); }
        void pause() override { m_owner->log << QStringLiteral("pause"); setPlaying(false); }
        void stop() override { m_owner->log << QStringLiteral("stop"); setPlaying(false); }

    private:
        void setPlaying(bool on)
        {
            if (on != m_playing)
                m_owner->playing += on ? 1 : -1;
            m_playing = on;
        }
        FakeBackgroundAudio *m_owner;
        bool m_playing = false;
    };
};
