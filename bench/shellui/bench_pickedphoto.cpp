// A photo chosen from the album, as the new post, the feedback form and the avatar take
// it: camera JPEGs of 12, 24 and 48 MP and a PNG of 8000 x 8000, each read on the image
// loader's decode threads, scaled down to the most any decode of the app may allocate.
// "overlay" times the choice to its first frame, the progress overlay over the screen
// (what the member sees at once: the main thread never decodes); "photo" times it to the
// first frame of the square crop showing the photo; "scan bomb" times the refusal of a
// 48 MP progressive photo of one scan more than any decode takes, from the choice to the
// refusal reported. The photos are made once per run, the camera's without drawing them.
// Part of bench_shellui, whose main runs them.
#include "platform/ui/imageloader.h"
#include "platform/ui/progresshud.h"
#include "shell/kit/imagepicker.h"

#include "support/testpictures.h"

#include <QCoreApplication>
#include <QFile>
#include <QPixmap>
#include <QPointer>
#include <QTemporaryDir>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <memory>

namespace {

using namespace std::chrono_literals;

struct Photo {
    const char *label;
    QSize size;
    bool png;
};
constexpr std::array kPhotos{Photo{"12 MP JPEG", {4000, 3000}, false}, Photo{"24 MP JPEG", {6000, 4000}, false},
                             Photo{"48 MP JPEG", {8000, 6000}, false}, Photo{"64 MP PNG", {8000, 8000}, true}};

/// The photos' files, made on first use and kept for the run.
const QTemporaryDir &photos()
{
    static const std::unique_ptr<QTemporaryDir> folder = [] {
        auto dir = std::make_unique<QTemporaryDir>();
        for (size_t i = 0; i < kPhotos.size(); ++i) {
            const Photo &photo = kPhotos.at(i);
            QFile file(dir->filePath(QString::number(i)));
            if (!file.open(QIODevice::WriteOnly))
                return dir;
            const QColor colour(0x3d, 0x8e, 0xd8);
            file.write(photo.png ? TestPictures::flatPng(photo.size, colour) : TestPictures::flatJpeg(photo.size, colour));
        }
        return dir;
    }();
    return *folder;
}

/// A screen of the app's size with an image loader of the run's own, whose file chooser
/// gives the photo of the benchmark's argument.
struct PickerScreen {
    ImageLoader loader{QString()};
    QWidget window;
    bool refused = false;

    explicit PickerScreen(benchmark::State &state)
    {
        ImageLoader::setShared(&loader);
        window.resize(375, 667);
        state.SetLabel(kPhotos.at(size_t(state.range(0))).label);
        const QString path = photos().filePath(QString::number(state.range(0)));
        ImagePicker::setFileChooser([path](QWidget *, std::function<void(const QString &)> done) { done(path); });
    }
    ~PickerScreen()
    {
        ImagePicker::setFileChooser(nullptr);
        ImageLoader::setShared(nullptr);
    }
    Q_DISABLE_COPY_MOVE(PickerScreen)

    /// The member's choice: the picker, which reads the photo.
    QPointer<ImagePicker> choose()
    {
        refused = false;
        return ImagePicker::present(ImagePicker::Source::PhotoLibrary, &window, {{}, {}, [this] { refused = true; }});
    }
};

void pickedPhotoOverlay(benchmark::State &state)
{
    PickerScreen screen(state);
    for (auto _ : state) {
        QPointer<ImagePicker> picker = screen.choose();
        const QPixmap frame = screen.window.grab();
        benchmark::DoNotOptimize(frame.cacheKey());
        state.PauseTiming();
        if (!picker || !picker->progressView()) {
            state.SkipWithError("no progress overlay while the photo is read");
            break;
        }
        delete picker; // as a screen left: the read stops
        if (!screen.loader.waitForDecodes(30s)) {
            state.SkipWithError("the read did not stop");
            break;
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the overlay
        state.ResumeTiming();
    }
}
BENCHMARK(pickedPhotoOverlay)->DenseRange(0, int(kPhotos.size()) - 1)->UseRealTime()->Unit(benchmark::kMillisecond);

void pickedPhotoFirstFrame(benchmark::State &state)
{
    PickerScreen screen(state);
    for (auto _ : state) {
        QPointer<ImagePicker> picker = screen.choose();
        // The photo read comes as an event: wait for events, never spin.
        while (picker && !picker->cropView() && !screen.refused)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QWidget *crop = picker ? picker->cropView() : nullptr;
        const QPixmap frame = crop ? crop->grab() : QPixmap();
        benchmark::DoNotOptimize(frame.cacheKey());
        state.PauseTiming();
        if (!crop) {
            state.SkipWithError("the photo was not taken");
            break;
        }
        delete crop;
        delete picker;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the overlay
        state.ResumeTiming();
    }
}
BENCHMARK(pickedPhotoFirstFrame)->DenseRange(0, int(kPhotos.size()) - 1)->UseRealTime()->Unit(benchmark::kMillisecond);

void pickedPhotoScanBombRefused(benchmark::State &state)
{
    static const QString bomb = [] {
        const QString path = photos().filePath(QStringLiteral("bomb"));
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(TestPictures::withScans(TestPictures::progressiveJpeg({8000, 6000}, QColor(0x3d, 0x8e, 0xd8)),
                                               ImageLoader::kMaxScans + 1));
        return path;
    }();
    ImageLoader loader{QString()};
    ImageLoader::setShared(&loader);
    ImagePicker::setFileChooser([](QWidget *, std::function<void(const QString &)> done) { done(bomb); });
    QWidget window;
    window.resize(375, 667);
    bool refused = false;
    for (auto _ : state) {
        refused = false;
        QPointer<ImagePicker> picker =
            ImagePicker::present(ImagePicker::Source::PhotoLibrary, &window, {{}, {}, [&refused] { refused = true; }});
        while (picker && !refused && !picker->cropView())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        state.PauseTiming();
        if (!refused) {
            state.SkipWithError("the scan bomb was taken");
            break;
        }
        delete picker;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    ImagePicker::setFileChooser(nullptr);
    ImageLoader::setShared(nullptr);
}
BENCHMARK(pickedPhotoScanBombRefused)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
