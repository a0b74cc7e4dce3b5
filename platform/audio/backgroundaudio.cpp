/*
 * Supplies the default player, whose methods all do nothing; makePlayer() ignores the source and
 * returns a new one, so here the result is not null.
 */
#include "backgroundaudio.h"

namespace {
class SilentSound final : public LoopingSound
{
public:
    void setVolume(double) override {}
    void setNumberOfLoops(int) override {}
    void prepareAndPlay() override {}
    void pause() override {}
    void stop() override {}
};
} // namespace

BackgroundAudio::~BackgroundAudio() = default;

std::unique_ptr<LoopingSound> BackgroundAudio::makePlayer(const QString &source)
{
    Q_UNUSED(source)
    return std::make_unique<SilentSound>();
}

#include "moc_backgroundaudio.cpp"
