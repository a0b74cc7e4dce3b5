#include "platform/ui/tableview.h"
#include "support/testmain.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <optional>

Q_DECLARE_METATYPE(IndexPath)

namespace {

// A cell that says which row it shows and counts its trips through the pool.
class NumberCell final : public TableViewCell
{
public:
    explicit NumberCell(const QString &identifier)
        : TableViewCell(identifier)
        , label(new QLabel(this))
    {
    }
    void prepareForReuse() override { ++reuses; }

    QLabel *label;
    int reuses = 0;
};

// Sections of rows with given heights; headers and footers where their heights are not 0.
class Rows final : public TableViewDataSource
{
public:
    QList<QList<int>> heights{QList<int>(100, 50)};
    QList<int> headerHeights;
    QList<int> footerHeights;
    // When set, every row's estimate (the row is measured as it comes near sight).
    std::optional<int> estimate;
    // The rows of section 0 whose heights were asked, in the order asked.
    mutable QList<int> asked;
    int made = 0;
    int headersMade = 0;

    int numberOfSections(const TableView *) const override { return int(heights.size()); }
    int numberOfRows(const TableView *, int section) const override { return int(heights.at(section).size()); }
    int heightForRow(const TableView *, const IndexPath &path) const override
    {
        if (path.section == 0)
            asked << path.row;
        return heights.at(path.section).at(path.row);
    }
    std::optional<int> estimatedHeightForRow(const TableView *, const IndexPath &) const override { return estimate; }
    TableViewCell *cellForRow(TableView *table, const IndexPath &path) override
    {
        // Two kinds of row, so reuse is by identifier and not just any pooled cell.
        const QString identifier = path.row % 2 ? QStringLiteral("odd") : QStringLiteral("even");
        auto *cell = static_cast<NumberCell *>(table->dequeueReusableCell(identifier));
        if (!cell) {
            cell = new NumberCell(identifier);
            ++made;
        }
        cell->label->setText(QStringLiteral("%1.%2").arg(path.section).arg(path.row));
        return cell;
    }
    int heightForHeader(const TableView *, int section) const override { return headerHeights.value(section); }
    int heightForFooter(const TableView *, int section) const override { return footerHeights.value(section); }
    QWidget *viewForHeader(TableView *, int section) override
    {
        ++headersMade;
        auto *view = new QLabel(QStringLiteral("header %1").arg(section));
        view->setObjectName(QStringLiteral("header%1").arg(section));
        return view;
    }
    QWidget *viewForFooter(TableView *, int section) override
    {
        return new QLabel(QStringLiteral("footer %1").arg(section));
    }
};

QString shown(TableViewCell *cell)
{
    return cell ? static_cast<NumberCell *>(cell)->label->text() : QString();
}

QList<int> rowsOf(const QList<IndexPath> &paths)
{
    QList<int> rows;
    for (const IndexPath &path : paths)
        rows << path.row;
    return rows;
}

QList<int> range(int first, int last)
{
    QList<int> rows;
    for (int row = first; row <= last; ++row)
        rows << row;
    return rows;
}

class TestTableView : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<Rows> m_rows;
    std::unique_ptr<TableView> m_table;

    void tap(const QPoint &at, const QPoint &releaseAt)
    {
        QTest::mousePress(m_table.get(), Qt::LeftButton, {}, at);
        QMouseEvent move(QEvent::MouseMove, releaseAt, m_table->mapToGlobal(QPointF(releaseAt)), Qt::NoButton,
                         Qt::LeftButton, {});
        QCoreApplication::sendEvent(m_table.get(), &move);
        QTest::mouseRelease(m_table.get(), Qt::LeftButton, {}, releaseAt);
    }

private Q_SLOTS:
    void init()
    {
        m_rows = std::make_unique<Rows>();
        m_table = std::make_unique<TableView>();
        m_table->resize(320, 400);
        m_table->setDataSource(m_rows.get());
        m_table->reloadData();
        m_table->show();
    }
    void cleanup()
    {
        m_table.reset();
        m_rows.reset();
    }

    // Rows of 50 in a 400-point view: those reaching into the view and 60 points around it.
    void buildsOnlyRowsInSight_data()
    {
        QTest::addColumn<qreal>("offset");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::newRow("at the top") << 0.0 << 0 << 9;
        QTest::newRow("a row boundary 60 above the view") << 1060.0 << 20 << 30;
        QTest::newRow("mid-row") << 1234.0 << 23 << 33;
        QTest::newRow("at the end") << 4600.0 << 90 << 99;
        QTest::newRow("pulled past the top") << -200.0 << 0 << 5;
        QTest::newRow("pulled past the end") << 4800.0 << 94 << 99;
    }
    void buildsOnlyRowsInSight()
    {
        QFETCH(qreal, offset);
        QFETCH(int, first);
        QFETCH(int, last);
        m_table->setContentOffset(offset);
        QCOMPARE(rowsOf(m_table->indexPathsForVisibleRows()), range(first, last));
        for (TableViewCell *cell : m_table->visibleCells()) {
            QVERIFY(cell->isVisible());
            QCOMPARE(cell->width(), 320);
        }
        QCOMPARE(shown(m_table->cellForRow({0, first})), QStringLiteral("0.%1").arg(first));
        QCOMPARE(m_table->cellForRow({0, last + 1}), nullptr);
    }

    void scrollingReusesCellsByIdentifier()
    {
        m_rows->heights = {QList<int>(10000, 50)};
        m_table->reloadData();
        const int atStart = m_rows->made;
        QCOMPARE(atStart, 10);
        for (qreal offset = 0; offset <= m_table->maximumOffset(); offset += 37)
            m_table->setContentOffset(offset);
        // A few more than in sight at once, whatever the length of the list.
        QVERIFY2(m_rows->made <= 12, qPrintable(QString::number(m_rows->made)));
        QCOMPARE(m_table->cellCount(), m_rows->made);
        for (const IndexPath &path : m_table->indexPathsForVisibleRows()) {
            auto *cell = static_cast<NumberCell *>(m_table->cellForRow(path));
            QCOMPARE(cell->reuseIdentifier(), path.row % 2 ? QStringLiteral("odd") : QStringLiteral("even"));
            QCOMPARE(cell->label->text(), QStringLiteral("0.%1").arg(path.row));
            QVERIFY(cell->reuses > 0);
        }
        // Scrolling back builds nothing new either.
        m_table->setContentOffset(0);
        QVERIFY(m_rows->made <= 12);
    }

    void variableHeightsSectionsAndTheRowUnderAPoint()
    {
        auto *banner = new QWidget;
        banner->resize(10, 100);
        m_rows->heights = {{30, 70, 40}, {}, {120, 20}};
        m_rows->headerHeights = {25, 10, 0};
        m_rows->footerHeights = {15, 0, 5};
        m_table->setTableHeaderView(banner);
        // banner 0-100, header 0 100-125, rows 125/155/225, footer 265-280,
        // header 1 280-290, (no rows), row 2.0 290-410, row 2.1 410-430, footer 430-435.
        QCOMPARE(m_table->contentLength(), 435.0);
        QCOMPARE(banner->geometry(), QRect(0, 0, 320, 100));
        QCOMPARE(m_table->rectForRow({0, 1}), QRect(0, 155, 320, 70));
        QCOMPARE(m_table->rectForRow({2, 0}), QRect(0, 290, 320, 120));
        QCOMPARE(m_table->rectForHeader(1), QRect(0, 280, 320, 10));
        QCOMPARE(m_table->rectForFooter(0), QRect(0, 265, 320, 15));
        QCOMPARE(m_table->rectForRow({1, 0}), QRect());

        m_table->setContentOffset(20);
        const QList<std::pair<int, IndexPath>> points{
            {0, {}},           // the table header view (content 20)
            {110, {0, 0}},     // 130
            {134, {0, 0}},     // 154: the last point of row 0.0
            {135, {0, 1}},     // 155
            {250, {}},         // 270: section 0's footer
            {265, {}},         // 285: section 1's header
            {271, {2, 0}},     // 291
            {400, {2, 1}},     // 420
            {412, {}},         // 432: the last footer
            {420, {}},         // past the content
        };
        for (const auto &[y, path] : points)
            QVERIFY2(m_table->indexPathForRow(QPoint(100, y)) == path, qPrintable(QString::number(y)));
        QVERIFY(!m_table->indexPathForRow(QPoint(-1, 140)).isValid());
        // Every section is in sight, so each header with a height is built once.
        QCOMPARE(m_rows->headersMade, 2);
        QVERIFY(m_table->findChild<QLabel *>(QStringLiteral("header1")));
    }

    void headersAreBuiltOnlyInSight()
    {
        m_rows->heights = QList<QList<int>>(50, QList<int>(10, 50));
        m_rows->headerHeights = QList<int>(50, 30);
        m_table->reloadData();
        QCOMPARE(m_rows->headersMade, 1);
        m_table->setContentOffset(530 * 20);
        // Section 20's header starts at 10600: in sight now; section 19's (10070) is not even in the margin.
        QVERIFY(m_table->findChild<QLabel *>(QStringLiteral("header20")));
        QVERIFY(!m_table->findChild<QLabel *>(QStringLiteral("header19")));
        QCOMPARE(m_table->indexPathsForVisibleRows().constFirst(), (IndexPath{19, 8}));
    }

    void reloadInsertAndDeleteKeepTheOffsetSane()
    {
        m_table->setContentOffset(1000); // rows 18 to 29 built
        TableViewCell *row20 = m_table->cellForRow({0, 20});

        // Two rows inserted above: the cell of old row 20 now shows at row 22, unchanged.
        m_rows->heights[0].insert(2, 50);
        m_rows->heights[0].insert(3, 50);
        m_table->insertRows({{0, 3}, {0, 2}});
        QCOMPARE(m_table->cellForRow({0, 22}), row20);
        QCOMPARE(row20->geometry().top(), 22 * 50);
        QCOMPARE(m_table->contentLength(), 102 * 50.0);
        QCOMPARE(m_table->contentOffset(), 1000.0);

        // Deleting rows in sight and above: the rest move up, their cells with them.
        TableViewCell *row24 = m_table->cellForRow({0, 24});
        m_rows->heights[0].remove(0, 1);
        m_rows->heights[0].remove(20, 2); // old rows 21 and 22
        m_table->deleteRows({{0, 21}, {0, 0}, {0, 22}});
        QCOMPARE(m_table->cellForRow({0, 21}), row24);
        QCOMPARE(m_table->contentOffset(), 1000.0);
        QCOMPARE(m_table->contentLength(), 99 * 50.0);
        for (const IndexPath &path : m_table->indexPathsForVisibleRows())
            QCOMPARE(m_table->cellForRow(path)->geometry().top(), path.row * 50);

        // At the end of the list, deleting most of it brings the offset back into range.
        m_table->setContentOffset(m_table->maximumOffset());
        m_rows->heights[0].resize(5);
        QList<IndexPath> gone;
        for (int row = 5; row < 99; ++row)
            gone << IndexPath{0, row};
        m_table->deleteRows(gone);
        QCOMPARE(m_table->contentOffset(), 0.0);
        QCOMPARE(rowsOf(m_table->indexPathsForVisibleRows()), range(0, 4));

        // A reload with a longer list keeps an offset that is in range.
        m_rows->heights = {QList<int>(100, 50)};
        m_table->reloadData();
        m_table->setContentOffset(700);
        m_rows->heights = {QList<int>(30, 50)};
        m_table->reloadData();
        QCOMPARE(m_table->contentOffset(), 700.0);
        m_rows->heights = {QList<int>(3, 50)};
        m_table->reloadData();
        QCOMPARE(m_table->contentOffset(), 0.0);
        QCOMPARE(m_table->visibleCells().size(), 3);
    }

    void reloadRowsAsksOnlyForThoseRows()
    {
        m_table->setContentOffset(500);
        TableViewCell *kept = m_table->cellForRow({0, 12});
        m_rows->heights[0][11] = 80;
        const int before = m_rows->made;
        m_table->reloadRows({{0, 11}, {0, 90}});
        QCOMPARE(m_table->cellForRow({0, 12}), kept);
        QCOMPARE(kept->geometry(), QRect(0, 630, 320, 50));
        QCOMPARE(m_table->rectForRow({0, 11}), QRect(0, 550, 320, 80));
        QCOMPARE(shown(m_table->cellForRow({0, 11})), QStringLiteral("0.11"));
        QCOMPARE(m_rows->made, before); // the old cell came back from the pool
    }

    void aTapSelectsADragDoesNot_data()
    {
        QTest::addColumn<QPoint>("release");
        QTest::addColumn<int>("selected");
        QTest::newRow("a tap") << QPoint(100, 120) << 2;
        QTest::newRow("a tap with a small slip") << QPoint(103, 125) << 2;
        QTest::newRow("a drag") << QPoint(100, 170) << -1;
    }
    void aTapSelectsADragDoesNot()
    {
        QFETCH(QPoint, release);
        QFETCH(int, selected);
        QSignalSpy spy(m_table.get(), &TableView::didSelectRow);
        tap(QPoint(100, 120), release);
        QCOMPARE(spy.size(), selected < 0 ? 0 : 1);
        QCOMPARE(m_table->indexPathForSelectedRow().row, selected);
        QCOMPARE(m_table->contentOffset(), 0.0); // sprung back either way
        if (selected >= 0) {
            QCOMPARE(spy.at(0).at(0).value<IndexPath>(), (IndexPath{0, selected}));
            QVERIFY(m_table->cellForRow({0, selected})->isSelected());
            // The selection goes with the row, not with the reused cell.
            m_table->setContentOffset(3000);
            QVERIFY(!m_table->cellForRow({0, 60 + selected})->isSelected());
            m_table->setContentOffset(0);
            QVERIFY(m_table->cellForRow({0, selected})->isSelected());
        }
    }

    void scrollToRow_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("position");
        QTest::addColumn<qreal>("offset");
        QTest::newRow("top") << 30 << int(TableView::ScrollPosition::Top) << 1500.0;
        QTest::newRow("middle") << 30 << int(TableView::ScrollPosition::Middle) << 1325.0;
        QTest::newRow("bottom") << 30 << int(TableView::ScrollPosition::Bottom) << 1150.0;
        QTest::newRow("none, below") << 30 << int(TableView::ScrollPosition::None) << 1150.0;
        QTest::newRow("none, in sight") << 3 << int(TableView::ScrollPosition::None) << 0.0;
        QTest::newRow("top, near the end") << 98 << int(TableView::ScrollPosition::Top) << 4600.0;
    }
    void scrollToRow()
    {
        QFETCH(int, row);
        QFETCH(int, position);
        QFETCH(qreal, offset);
        m_table->scrollToRow({0, row}, TableView::ScrollPosition(position));
        QCOMPARE(m_table->contentOffset(), offset);
        QVERIFY(m_table->cellForRow({0, row}));
    }

    // A list whose heights cost a layout gives estimates: a row is measured as it comes near
    // sight, however many rows the list holds, and stands on its estimate until then.
    void estimatedRowsAreMeasuredOnlyNearSight()
    {
        m_rows->heights = {QList<int>(200000, 80)};
        m_rows->estimate = 50;
        m_rows->asked.clear();
        m_table->reloadData();
        // Near sight on the estimates (0-460: ten rows of 50), then all measured.
        QCOMPARE(m_rows->asked, range(0, 9));
        QCOMPARE(rowsOf(m_table->indexPathsForVisibleRows()), range(0, 5));
        QCOMPARE(m_table->rectForRow({0, 5}), QRect(0, 400, 320, 80));
        QVERIFY(m_table->isRowMeasured({0, 9}));
        QVERIFY(!m_table->isRowMeasured({0, 10}));
        QCOMPARE(m_table->rectForRow({0, 10}), QRect(0, 800, 320, 50));
        QCOMPARE(m_table->contentLength(), 10 * 80 + (200000 - 10) * 50.0);

        // A jump far down measures what is near sight there (520 points: twelve rows of 50),
        // and the row at the top stays there.
        m_rows->asked.clear();
        m_table->setContentOffset(5000000);
        QVERIFY2(m_rows->asked.size() <= 12, qPrintable(QString::number(m_rows->asked.size())));
        const IndexPath top = m_table->indexPathForRow(QPoint(10, 0));
        QCOMPARE(top.row, 99994); // (5,000,000 - 800) / 50 + 10, under the estimates
        QCOMPARE(m_table->rectForRow(top).top(), int(m_table->contentOffset()));
        for (const IndexPath &path : m_table->indexPathsForVisibleRows()) {
            QVERIFY(m_table->isRowMeasured(path));
            QCOMPARE(m_table->cellForRow(path)->geometry(), m_table->rectForRow(path));
            QCOMPARE(m_table->rectForRow(path).height(), 80);
        }
        // The measured rows above moved the offset, never what shows: scrolling up a little
        // brings measured rows down by exactly the distance scrolled.
        for (int step = 1; step <= 5; ++step) {
            m_table->setContentOffset(m_table->contentOffset() - 30);
            QCOMPARE(m_table->rectForRow(top).top() - int(m_table->contentOffset()), 30 * step);
        }
        const int shownAt = m_table->rectForRow({0, top.row + 3}).top() - int(m_table->contentOffset());
        m_table->setContentOffset(m_table->contentOffset() + 200);
        QCOMPARE(m_table->rectForRow({0, top.row + 3}).top() - int(m_table->contentOffset()), shownAt - 200);
        QVERIFY2(m_rows->asked.size() <= 24, qPrintable(QString::number(m_rows->asked.size())));
    }

    // Measured row by row as they come near sight, the rows end at the places their heights
    // give, wherever the scrolling went, and a row scrolled to lands where it was asked to.
    void estimatedRowsEndWhereTheirHeightsPutThem()
    {
        QList<int> heights;
        for (int row = 0; row < 300; ++row)
            heights << 20 + (row * 37) % 90;
        m_rows->heights = {heights, {40, 60}};
        m_rows->headerHeights = {0, 30};
        m_rows->footerHeights = {10, 0};
        m_rows->estimate = 55;
        m_table->reloadData();
        m_table->scrollToRow({0, 250}, TableView::ScrollPosition::Top);
        QCOMPARE(m_table->rectForRow({0, 250}).top(), int(m_table->contentOffset()));
        m_table->scrollToRow({0, 120}, TableView::ScrollPosition::Bottom);
        QCOMPARE(m_table->rectForRow({0, 120}).bottom() + 1, int(m_table->contentOffset()) + m_table->visibleLength());
        m_table->scrollToRow({0, 40}, TableView::ScrollPosition::Middle);
        QVERIFY(m_table->cellForRow({0, 40}));
        for (qreal offset = 0; offset < m_table->maximumOffset(); offset += 150)
            m_table->setContentOffset(offset);
        m_table->setContentOffset(m_table->maximumOffset());
        int y = 0;
        for (int row = 0; row < 300; ++row) {
            QVERIFY(m_table->isRowMeasured({0, row}));
            QCOMPARE(m_table->rectForRow({0, row}), QRect(0, y, 320, heights.at(row)));
            QCOMPARE(m_table->indexPathForRow(QPoint(5, y - int(m_table->contentOffset()))), (IndexPath{0, row}));
            y += heights.at(row);
        }
        QCOMPARE(m_table->rectForFooter(0), QRect(0, y, 320, 10));
        QCOMPARE(m_table->rectForHeader(1), QRect(0, y + 10, 320, 30));
        QCOMPARE(m_table->rectForRow({1, 1}), QRect(0, y + 80, 320, 60));
        QCOMPARE(m_table->contentLength(), y + 140.0);
    }

    // A table sized to hold all its rows (as a view sizes a table to fit its options) in a
    // small window: rows are built for what the window shows of it, whatever the table's
    // height, and for more as the views around it move or grow.
    void aTableTallerThanItsWindowBuildsWhatTheWindowShows_data()
    {
        QTest::addColumn<int>("cardTop");
        QTest::addColumn<int>("windowHeight");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        // The table starts 20 below the card's top; rows of 50, 60 of margin below (and above).
        QTest::newRow("from 120 in a window of 400") << 100 << 400 << 0 << 6;
        QTest::newRow("from 20 in a window of 600") << 0 << 600 << 0 << 12;
        QTest::newRow("from 980 above the window") << -1000 << 600 << 18 << 32;
        QTest::newRow("below the window") << 400 << 400 << 0 << -1;
    }
    void aTableTallerThanItsWindowBuildsWhatTheWindowShows()
    {
        QFETCH(int, cardTop);
        QFETCH(int, windowHeight);
        QFETCH(int, first);
        QFETCH(int, last);
        constexpr int kRows = 100000;
        m_rows->heights = {QList<int>(kRows, 50)};
        QWidget window;
        window.resize(320, 400);
        auto *card = new QWidget(&window);
        card->setGeometry(0, 100, 320, 20 + kRows * 50);
        auto *table = new TableView(card);
        table->setGeometry(0, 20, 320, kRows * 50);
        table->setDataSource(m_rows.get());
        table->reloadData();
        window.show();
        QCOMPARE(rowsOf(table->indexPathsForVisibleRows()), range(0, 6));
        // The window and the card change after the rows were loaded.
        window.resize(320, windowHeight);
        card->move(0, cardTop);
        QCOMPARE(rowsOf(table->indexPathsForVisibleRows()), range(first, last));
        QCOMPARE(table->findChildren<TableViewCell *>().size(), table->cellCount());
        QVERIFY2(table->cellCount() <= 15, qPrintable(QString::number(table->cellCount())));
        if (last >= first)
            QCOMPARE(shown(table->cellForRow({0, last})), QStringLiteral("0.%1").arg(last));
    }

    void pagingRestsOnWholePages()
    {
        m_table->setPagingEnabled(true);
        m_table->beginDrag();
        m_table->dragBy(-250);
        m_table->endDrag();
        QCOMPARE(m_table->contentOffset(), 400.0);
        QCOMPARE(rowsOf(m_table->indexPathsForVisibleRows()), range(6, 17));
    }
};

} // namespace

KORVANE_TEST_MAIN(TestTableView)
#include "tst_tableview.moc"
