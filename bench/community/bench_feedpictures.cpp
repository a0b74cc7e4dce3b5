// Peak memory of the community feed with huge photos against the same feed with small
// ones. Each feed runs in a process of its own (this program, started again with
// --feed-child): 12 posts, each with a photo at its own address, served over loopback
// and shown in the feed's rows at 375 x 667, scrolled one screen at a time until every
// row in sight has its photo. The child prints its peak resident memory (VmHWM); the
// benchmark reports both figures and their ratio (the aim: the huge feed within 1.5x).
// Photos are 4096 x 4096 (the loader's cap) or 256 x 256, as PNG (arg 0) or JPEG (arg 1).
#include "bench/community/loadedfeed.h"
#include "community/feed/feedlistviewcontroller.h"
#include "community/feed/zrtfeed.h"
#include "platform/ui/imageloader.h"
#include "platform/ui/window.h"

#include "support/testconfig.h"
#include "support/testenv.h"
#include "support/testservice.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kPosts = 12;
constexpr auto kChildFlag = "--feed-child";

long peakResidentKiB()
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return -1;
}

// The feed in this process, with the photo file @p photoFile at every post's address.
int runFeed(const QString &photoFile)
{
    TestEnv env;
    TestService service;
    if (!service.start())
        return 2;
    setTestConfig(service.baseUrl());
    QFile file(photoFile);
    if (!file.open(QIODevice::ReadOnly))
        return 2;
    const QByteArray photo = file.readAll();
    const QByteArray type = photoFile.endsWith(u".png"_s) ? "image/png" : "image/jpeg";
    QByteArray page = R"({"rule":0,"msg":"","info":{"next":"-1","list":[)";
    for (int i = 0; i < kPosts; ++i) {
        service.setPathReply(u"/zrt_img/feed/p%1"_s.arg(i), TestService::Reply::text(photo, type));
        page += QStringLiteral(R"(%1{"fid":%2,"uid":7,"name":"会员","content":"今天走了一万步","time":"1797206700",)"
                               R"("group_name":"一组","comment_count":0,"praise_count":"0","me":0,"f_img":"feed/p%2"})")
                    .arg(i ? u","_s : QString())
                    .arg(i)
                    .toUtf8();
    }
    page += "]}}";
    ImageLoader loader{QString()};
    ImageLoader::setShared(&loader);
    Window window;
    window.setScreenSize(QSize(375, 667));
    auto *feed = new LoadedFeed;
    window.setRootViewController(feed);
    window.makeKeyAndVisible();
    feed->show(*ZRTFeed::feedArrayWithDic(*ReplyValue::parse(page)));
    TableView *table = feed->tableView();
    for (qreal offset = 0;; offset += table->height()) {
        table->setContentOffset(std::min(offset, std::max<qreal>(0, table->contentLength() - table->height())));
        if (!QTest::qWaitFor([&] { return loader.pendingCount() == 0; }, 120000))
            return 3;
        QTest::qWait(20); // the rows paint what came
        if (offset >= table->contentLength() - table->height())
            break;
    }
    std::printf("peakKiB %ld\n", peakResidentKiB());
    std::printf("cachedKiB %lld\n", static_cast<long long>(loader.memoryCost() / 1024));
    ImageLoader::setShared(nullptr);
    return 0;
}

struct ChildRun {
    long peakKiB = -1;
    long cachedKiB = -1; // the decoded photos and avatars the loader keeps: shows they came
    QString error;
};

ChildRun runChild(const QString &photoFile)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kChildFlag), photoFile});
    ChildRun run;
    if (!child.waitForFinished(300000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
        run.error = u"the feed process failed (exit %1)"_s.arg(child.exitCode());
        return run;
    }
    for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
        if (line.startsWith("peakKiB "))
            run.peakKiB = line.mid(8).toLong();
        else if (line.startsWith("cachedKiB "))
            run.cachedKiB = line.mid(10).toLong();
    }
    if (run.peakKiB <= 0)
        run.error = u"the feed process reported no peak"_s;
    return run;
}

QString writePhoto(const QTemporaryDir &dir, int side, const char *format)
{
    // A gradient: every pixel differs, yet the file stays under the loader's reply cap.
    QImage image(side, side, QImage::Format_RGB32);
    for (int y = 0; y < side; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < side; ++x)
            line[x] = qRgb(x * 255 / side, y * 255 / side, 0xd7);
    }
    const QString path = dir.filePath(u"photo%1.%2"_s.arg(side).arg(QString::fromLatin1(format).toLower()));
    return image.save(path, format) ? path : QString();
}

void feedPeakMemory(benchmark::State &state)
{
    const char *format = state.range(0) == 0 ? "PNG" : "JPEG";
    QTemporaryDir dir;
    const QString huge = writePhoto(dir, 4096, format);
    const QString small = writePhoto(dir, 256, format);
    if (huge.isEmpty() || small.isEmpty()) {
        state.SkipWithError("could not write the photos");
        return;
    }
    ChildRun hugeRun;
    ChildRun smallRun;
    for (auto _ : state) {
        hugeRun = runChild(huge);
        smallRun = runChild(small);
        if (!hugeRun.error.isEmpty() || !smallRun.error.isEmpty()) {
            state.SkipWithError((hugeRun.error + smallRun.error).toStdString().c_str());
            return;
        }
    }
    state.counters["hugePeakMiB"] = double(hugeRun.peakKiB) / 1024;
    state.counters["smallPeakMiB"] = double(smallRun.peakKiB) / 1024;
    state.counters["ratio"] = double(hugeRun.peakKiB) / double(smallRun.peakKiB);
    state.counters["hugeCachedKiB"] = double(hugeRun.cachedKiB);
    state.counters["smallCachedKiB"] = double(smallRun.cachedKiB);
}
BENCHMARK(feedPeakMemory)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], kChildFlag) == 0)
        return runFeed(QString::fromLocal8Bit(argv[2]));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
