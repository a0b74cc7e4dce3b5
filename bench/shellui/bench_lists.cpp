// The cost of long lists and member photos: a ranking of 10,000 rows from data to
// its first frame, each frame of a scroll, and photos set from the memory cache.
// Frames are painted offscreen; the counters show how many row widgets exist.
// Part of bench_shellui, whose main runs them.
#include "platform/ui/imageloader.h"
#include "platform/ui/tableview.h"

#include "support/testenv.h"
#include "support/testservice.h"

#include <QLabel>
#include <QPixmap>
#include <QSignalSpy>
#include <QTest>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kRows = 10000;
constexpr QSize kScreen(375, 667);

// A ranking row: the member's photo, name and group, and the step count.
class RankingCell final : public TableViewCell
{
public:
    RankingCell()
        : TableViewCell(QStringLiteral("RankingCell"))
        , photo(new QLabel(this))
        , name(new QLabel(this))
        , group(new QLabel(this))
        , steps(new QLabel(this))
    {
        photo->setGeometry(15, 10, 40, 40);
        photo->setScaledContents(true);
        name->setGeometry(65, 8, 200, 22);
        group->setGeometry(65, 32, 200, 18);
        steps->setGeometry(270, 10, 90, 40);
        steps->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    QLabel *photo;
    QLabel *name;
    QLabel *group;
    QLabel *steps;
};

class Ranking final : public TableViewDataSource
{
public:
    explicit Ranking(int rows)
        : m_rows(rows)
        , m_photo(40, 40)
    {
        m_photo.fill(Qt::darkCyan);
    }
    int numberOfRows(const TableView *, int) const override { return m_rows; }
    int heightForRow(const TableView *, const IndexPath &) const override { return 60; }
    TableViewCell *cellForRow(TableView *table, const IndexPath &path) override
    {
        auto *cell = static_cast<RankingCell *>(table->dequeueReusableCell(QStringLiteral("RankingCell")));
        if (!cell)
            cell = new RankingCell;
        cell->photo->setPixmap(m_photo);
        cell->name->setText(QStringLiteral("会员 %1").arg(path.row + 1));
        cell->group->setText(QStringLiteral("第 %1 组").arg(path.row % 40 + 1));
        cell->steps->setText(QString::number(30000 - path.row));
        return cell;
    }

private:
    int m_rows;
    QPixmap m_photo;
};

void reportCells(benchmark::State &state, const TableView &table)
{
    state.counters["cells"] = table.cellCount();
    state.counters["visible"] = double(table.visibleCells().size());
}

// Data set to first frame: the table made, its rows measured, the rows in sight built and painted.
void tableFirstFrame(benchmark::State &state)
{
    TestEnv env;
    Ranking ranking(int(state.range(0)));
    std::unique_ptr<TableView> last;
    for (auto _ : state) {
        auto table = std::make_unique<TableView>();
        table->resize(kScreen);
        table->setDataSource(&ranking);
        table->reloadData();
        const QPixmap frame = table->grab();
        benchmark::DoNotOptimize(frame.cacheKey());
        state.PauseTiming();
        last = std::move(table);
        state.ResumeTiming();
    }
    reportCells(state, *last);
}
BENCHMARK(tableFirstFrame)->Arg(100)->Arg(kRows)->Unit(benchmark::kMillisecond);

// One frame of a scroll: the offset moves by range(0) points and the table is painted.
void tableScrollFrame(benchmark::State &state)
{
    TestEnv env;
    Ranking ranking(kRows);
    TableView table;
    table.resize(kScreen);
    table.setDataSource(&ranking);
    table.reloadData();
    const qreal step = qreal(state.range(0));
    for (auto _ : state) {
        qreal next = table.contentOffset() + step;
        if (next > table.maximumOffset())
            next = 0;
        table.setContentOffset(next);
        const QPixmap frame = table.grab();
        benchmark::DoNotOptimize(frame.cacheKey());
    }
    reportCells(state, table);
}
BENCHMARK(tableScrollFrame)->Arg(16)->Arg(kScreen.height())->Unit(benchmark::kMillisecond);

// 100 photos already decoded in memory, set on 100 views.
void photosFromTheMemoryCache(benchmark::State &state)
{
    const QSize kPhotoBox(40, 40);
    TestEnv env;
    TestService service;
    if (!service.start()) {
        state.SkipWithError("no test service");
        return;
    }
    ImageLoader loader(env.root() + QStringLiteral("/images"));
    QStringList addresses;
    for (int i = 0; i < 100; ++i) {
        QImage photo(120, 120, QImage::Format_RGB32);
        photo.fill(QColor::fromHsv(i * 3, 200, 200));
        const QString path = QStringLiteral("/zrt_img/%1.jpg").arg(i);
        service.setPicture(path, photo, "JPEG");
        addresses << service.baseUrl() + path;
    }
    QObject warm;
    int loaded = 0;
    for (const QString &address : std::as_const(addresses)) {
        QObject *target = new QObject(&warm);
        loader.load(target, address, kPhotoBox, [&loaded](const QImage &image) { loaded += image.isNull() ? 0 : 1; });
    }
    if (!QTest::qWaitFor([&] { return loaded == 100; }, 10000)) {
        state.SkipWithError("the photos did not load");
        return;
    }
    std::vector<std::unique_ptr<QLabel>> views;
    for (int i = 0; i < 100; ++i)
        views.push_back(std::make_unique<QLabel>());
    const QPixmap placeholder(40, 40);
    for (auto _ : state) {
        for (int i = 0; i < 100; ++i)
            loader.setImage(views[size_t(i)].get(), addresses.at(i), kPhotoBox, placeholder);
    }
}
BENCHMARK(photosFromTheMemoryCache)->Unit(benchmark::kMillisecond);

} // namespace
