// The album picker over a pictures folder of 120 huge photos (8000 x 8000 PNGs of about
// 190 KB, as a camera folder can hold): from opening it to its first frame, which reads
// no file (the headers are read on the image loader's decode threads); from opening it
// to its whole grid of grey cells, every header read; and from opening it to its first
// thumbnail shown; and a second opening of a few such photos, every cell shown with its
// thumbnail at once from what the first kept. The photos are made once per run, in a temporary folder, without
// drawing them, and touched before each first opening, so that it reads them again. Part
// of bench_shellui, whose main runs them.
#include "shell/kit/albumpicker.h"
#include "platform/ui/imageloader.h"

#include "bench/smoke.h"
#include "support/testpictures.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QPixmap>
#include <QPushButton>
#include <QTemporaryDir>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace {

using namespace std::chrono_literals;

constexpr int kPictures = AlbumPicker::kMaxShown;
constexpr QSize kPictureSize(8000, 8000);

/// A folder of @p count huge photos, newest last.
std::unique_ptr<QTemporaryDir> photoFolder(int count)
{
    auto dir = std::make_unique<QTemporaryDir>();
    const QDateTime now = QDateTime::currentDateTime();
    for (int i = 0; i < count; ++i) {
        QFile file(dir->filePath(QStringLiteral("IMG_%1.png").arg(i, 4, 10, QLatin1Char('0'))));
        if (!file.open(QIODevice::WriteOnly))
            return dir;
        file.write(TestPictures::flatPng(kPictureSize, QColor::fromHsv(i * 3 % 360, 160, 220)));
        file.setFileTime(now.addSecs(i - count), QFileDevice::FileModificationTime);
    }
    return dir;
}

/// The folder of huge photos, made on first use and kept for the run.
const QTemporaryDir &pictures()
{
    static const std::unique_ptr<QTemporaryDir> folder = photoFolder(kPictures);
    return *folder;
}

/// A folder of a few of them, whose every thumbnail is made in seconds.
constexpr int kFewPictures = 12;
const QTemporaryDir &fewPictures()
{
    static const std::unique_ptr<QTemporaryDir> folder = photoFolder(kFewPictures);
    return *folder;
}

/// Gives every photo a new modification time, their order kept: the album reads them again.
void touchPictures()
{
    static int touches = 0;
    ++touches;
    const QDateTime now = QDateTime::currentDateTime();
    for (int i = 0; i < kPictures; ++i) {
        QFile file(pictures().filePath(QStringLiteral("IMG_%1.png").arg(i, 4, 10, QLatin1Char('0'))));
        if (file.open(QIODevice::ReadWrite))
            file.setFileTime(now.addSecs(i - kPictures * (touches + 1)), QFileDevice::FileModificationTime);
    }
}

/// The app's window with an image loader of the run's own.
struct AlbumScreen {
    ImageLoader loader{QString()};
    QWidget window;
    const QString folder = pictures().path(); // made before anything is timed

    AlbumScreen()
    {
        ImageLoader::setShared(&loader);
        window.resize(375, 667);
    }
    ~AlbumScreen() { ImageLoader::setShared(nullptr); }
    Q_DISABLE_COPY_MOVE(AlbumScreen)

    std::unique_ptr<AlbumPicker> open() { return std::make_unique<AlbumPicker>(&window, folder); }

    /// Closes @p album, as the member does, and waits until its decodes have stopped (they
    /// stop at their next read); false, with the run failed, when they do not.
    bool close(std::unique_ptr<AlbumPicker> &album, benchmark::State &state)
    {
        album.reset();
        if (loader.waitForDecodes(30s))
            return true;
        state.SkipWithError("the decodes did not stop after the album closed");
        return false;
    }
};

void albumFirstFrame(benchmark::State &state)
{
    AlbumScreen screen;
    for (auto _ : state) {
        state.PauseTiming();
        touchPictures();
        state.ResumeTiming();
        auto album = screen.open();
        const QPixmap frame = album->grab();
        benchmark::DoNotOptimize(frame.cacheKey());
        state.PauseTiming();
        if (album->paths().size() == kPictures) {
            state.SkipWithError("the headers were read before the first frame");
            break;
        }
        if (!screen.close(album, state))
            break;
        state.ResumeTiming();
    }
}
BENCHMARK(albumFirstFrame)->UseRealTime()->Unit(benchmark::kMillisecond);

// From opening the album to its grid of grey cells, every header read on the decode
// threads, before any thumbnail.
void albumWholeGrid(benchmark::State &state)
{
    AlbumScreen screen;
    for (auto _ : state) {
        state.PauseTiming();
        touchPictures();
        state.ResumeTiming();
        auto album = screen.open();
        // Each header read comes as an event: wait for events, never spin.
        while (album->paths().size() < kPictures && screen.loader.pendingCount() > 0)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        state.PauseTiming();
        if (album->paths().size() != kPictures) {
            state.SkipWithError("the grid is not all there");
            break;
        }
        if (!screen.close(album, state))
            break;
        state.ResumeTiming();
    }
}
BENCHMARK(albumWholeGrid)->UseRealTime()->Unit(benchmark::kMillisecond);

// From opening the album to its first thumbnail shown: one 8000 x 8000 PNG read on a
// decode thread, row by row into a small picture; the grid fills at about this pace a thread.
void albumFirstThumbnail(benchmark::State &state)
{
    AlbumScreen screen;
    for (auto _ : state) {
        state.PauseTiming();
        touchPictures();
        state.ResumeTiming();
        auto album = screen.open();
        // Each header read and thumbnail made comes as an event: wait for events, never spin.
        const auto first = [&] { return album->cell(0); };
        while ((!first() || first()->icon().isNull()) && screen.loader.pendingCount() > 0)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        state.PauseTiming();
        if (!first() || first()->icon().isNull()) {
            state.SkipWithError("the first thumbnail was not made");
            break;
        }
        if (!screen.close(album, state))
            break;
        state.ResumeTiming();
    }
}
BENCHMARK(albumFirstThumbnail)->UseRealTime()->Unit(benchmark::kMillisecond);

// A second opening of an album of a few huge photos: every cell and its thumbnail at once,
// from what the first opening kept, to the first frame.
void albumSecondOpening(benchmark::State &state)
{
    AlbumScreen screen;
    const QString folder = fewPictures().path();
    auto album = std::make_unique<AlbumPicker>(&screen.window, folder);
    const auto filled = [&] {
        for (int i = 0; i < kFewPictures; ++i)
            if (!album->cell(i) || album->cell(i)->icon().isNull())
                return false;
        return true;
    };
    // Each header read and thumbnail made comes as an event: wait for events, never spin.
    while (!filled() && screen.loader.pendingCount() > 0)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (!filled() || !screen.close(album, state)) {
        state.SkipWithError("the first opening did not fill the grid");
        return;
    }
    for (auto _ : state) {
        album = std::make_unique<AlbumPicker>(&screen.window, folder);
        const QPixmap frame = album->grab();
        benchmark::DoNotOptimize(frame.cacheKey());
        state.PauseTiming();
        const bool whole = filled();
        if (!screen.close(album, state))
            break;
        if (!whole) {
            state.SkipWithError("a cell of the second opening was not shown at once");
            break;
        }
        state.ResumeTiming();
    }
}
BENCHMARK(albumSecondOpening)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
