/*
 * Drives a paged table through drags, taps and mouse events and checks which pages it asks for.
 * The list used here only records each request and delivers nothing, so a load stays under way
 * until a test calls doneLoadingData() itself. A typical test fills the list, sets the page index,
 * drags past an end, then compares the recorded pages, the loading flag, the scroll offset and the
 * texts. Offsets are negative above the top of the content, and the expected numbers rest on a
 * table 460 points high with rows of 44.
 */
#include "shell/kit/fqmorebutton.h"
#include "shell/kit/fqrefreshtableviewcontroller.h"

#include "support/fingerdrag.h"
#include "support/fingertap.h"
#include "support/testenv.h"
#include "support/testmain.h"

#include "platform/refresh/activityindicatorview.h"
#include "platform/refresh/dragscrollview.h"
#include "platform/ui/tableview.h"

#include <QLabel>
#include <QTest>

namespace {

// A list of labels that records the pages asked for.
class NumberList final : public FQRefreshTableViewController
{
public:
    // Holds requests in order with repeats kept, so an unwanted second request for the same page
    // makes a comparison fail.
    QList<int> pagesRequested;

    // Items are 0 to count - 1, equal to their row numbers. The reload comes last so that the rows
    // are built from both the new data and the new flag.
    void fill(int count, bool more)
    {
        QVariantList items;
        for (int i = 0; i < count; ++i)
            items << i;
        setDataArray(items);
        setHasMore(more);
        reloadData();
    }

protected:
    // Does not call doneLoadingData(), which lets a test look at the loading state for as long as
    // it needs.
    void loadDataForPage(int page) override { pagesRequested << page; }
    TableViewCell *cellForRow(int row) override
    {
        // The load-more row sits one past the data: with 3 items it is row 3. It is tested first
        // because it is one kept cell, not a "Number" cell.
        if (row == dataArray().size())
            return moreCell();
        TableViewCell *cell = tableView()->dequeueReusableCell(QStringLiteral("Number"));
        if (!cell) {
            cell = new TableViewCell(QStringLiteral("Number"));
            auto *label = new QLabel(cell);
            label->setObjectName(QStringLiteral("number"));
        }
        // The text is set on every call, since a dequeued cell still shows the row it served
        // before.
        cell->findChild<QLabel *>(QStringLiteral("number"))->setText(QString::number(row));
        return cell;
    }
};

class TestFQRefreshTable : public QObject
{
    Q_OBJECT
private:
    TestEnv m_env;
    NumberList *m_list = nullptr;

    // Read through the current list on each call, because init() makes a new list for every test.
    DragScrollView *table() const { return m_list->tableView(); }
    // A drag of the content: positive pulls down at the top, negative pushes up.
    void drag(qreal dy)
    {
        table()->beginDrag();
        table()->dragBy(dy);
        table()->endDrag();
    }
    // Drags the list @p beyond points past its end.
    void dragPastEnd(qreal beyond)
    {
        const qreal toEnd = table()->maximumOffset() - table()->contentOffset();
        drag(-(toEnd + beyond));
    }

private Q_SLOTS:
    // Qt Test runs this before each test function and each data row, so no page index or loading
    // state carries over.
    void init()
    {
        m_list = new NumberList;
        m_list->resize(320, 480); // table: 460 high below the status strip
        m_list->loadViewIfNeeded();
        m_list->show();
    }
    void cleanup() { delete m_list; }

    // Qt Test gives this name no special role: it runs as a test of its own, on the list as init()
    // leaves it.
    void setUp()
    {
        QVERIFY(!m_list->hasMore());
        QVERIFY(table());
        QCOMPARE(table()->height(), 460);
        RefreshHeaderView *header = m_list->refreshHeaderView();
        QVERIFY(header);
        // Just above the content, as tall as the table.
        QCOMPARE(header->geometry(), QRect(0, -460, 320, 460));
        QVERIFY(header->lastUpdatedText().startsWith(QStringLiteral("最后更新: ")));
        QCOMPARE(header->statusText(), QStringLiteral("下拉可以刷新"));
    }

    void rowsCountTheMoreRowOnlyWhileHasMore()
    {
        m_list->fill(3, false);
        QCOMPARE(m_list->numberOfRows(), 3);
        QCOMPARE(m_list->visibleCells().size(), 3);
        // 100 points is well over the 65 that load a page elsewhere, so only the missing further
        // page holds the request back.
        dragPastEnd(100);
        QVERIFY(m_list->pagesRequested.isEmpty());

        m_list->fill(3, true);
        QCOMPARE(m_list->numberOfRows(), 4);
        QCOMPARE(m_list->visibleCells().constLast(), m_list->moreCell());
        QCOMPARE(m_list->moreCell()->objectName(), QStringLiteral("MoreCell"));
        QCOMPARE(m_list->moreButton()->text(), QStringLiteral("加载更多"));
        // Reloading reuses the one load-more row.
        m_list->fill(5, true);
        QCOMPARE(m_list->visibleCells().constLast(), m_list->moreCell());
        m_list->fill(5, false);
        QVERIFY(!m_list->visibleCells().contains(m_list->moreCell()));
    }

    // The expected end is the height less 460 less the offset: 880 - 460 - 490 = -70. It turns
    // negative once the list is past its end.
    void endOfTable_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<qreal>("offset");
        QTest::addColumn<qreal>("height");
        QTest::addColumn<qreal>("end");
        // A short list measures from the table's height.
        QTest::newRow("short list at rest") << 3 << 0.0 << 460.0 << 0.0;
        QTest::newRow("short list pulled up 65") << 3 << 65.0 << 460.0 << -65.0;
        // A long list (20 rows of 44) measures from its content.
        QTest::newRow("long list at top") << 20 << 0.0 << 880.0 << 420.0;
        QTest::newRow("long list at its end") << 20 << 420.0 << 880.0 << 0.0;
        QTest::newRow("long list 70 past its end") << 20 << 490.0 << 880.0 << -70.0;
    }
    void endOfTable()
    {
        QFETCH(int, rows);
        QFETCH(qreal, offset);
        QFETCH(qreal, height);
        QFETCH(qreal, end);
        m_list->fill(rows, false);
        // Set directly, not dragged, so that an offset out of range stays put for the check; a
        // released drag would spring back.
        table()->setContentOffset(offset);
        QCOMPARE(m_list->tableViewHeight(), height);
        QCOMPARE(m_list->endOfTableView(table()), end);
    }

    // The 65 and 64 rows pin the edge of the trigger: exactly 65 points past the end loads, one
    // less does not.
    void dragPastTheEnd_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<qreal>("beyond");
        QTest::addColumn<bool>("loads");
        QTest::newRow("short list, 65 points") << 3 << 65.0 << true;
        QTest::newRow("short list, 64 points") << 3 << 64.0 << false;
        QTest::newRow("long list, 65 points past its end") << 20 << 65.0 << true;
        QTest::newRow("long list, 30 points") << 20 << 30.0 << false;
    }
    void dragPastTheEnd()
    {
        QFETCH(int, rows);
        QFETCH(qreal, beyond);
        QFETCH(bool, loads);
        m_list->fill(rows, true);
        // With the index at 2, the page asked for must be 3, one more.
        m_list->setPageIndex(2);
        dragPastEnd(beyond);
        QCOMPARE(m_list->pagesRequested, loads ? QList<int>{3} : QList<int>{});
        QCOMPARE(m_list->loading(), loads);
        // The content springs back into range either way.
        QCOMPARE(table()->contentOffset(), table()->maximumOffset());
    }

    void loadMoreWhileLoadingStartsNothing()
    {
        m_list->fill(3, true);
        m_list->setPageIndex(1);
        dragPastEnd(80);
        QCOMPARE(m_list->pagesRequested, QList<int>{2});
        FQMoreButton *button = m_list->moreButton();
        QCOMPARE(button->text(), QStringLiteral("正在加载..."));
        QVERIFY(!button->isEnabled());
        QVERIFY(button->indicator()->isAnimating());
        // Centred, the 40-point indicator would start at 140; 60 to the left of that puts it at
        // 80.
        QCOMPARE(button->indicator()->geometry(), QRect((320 - 40) / 2 - 60, 0, 40, 40));
        dragPastEnd(80);
        FINGER_TAP(button); // disabled: nothing
        QCOMPARE(m_list->pagesRequested, QList<int>{2});
        // Nor does a pull at the top start a refresh meanwhile.
        drag(100);
        QCOMPARE(m_list->pagesRequested, QList<int>{2});

        // Page 2 is marked as arrived before the load is ended, and the tap below then asks for
        // page 3.
        m_list->setPageIndex(2);
        m_list->doneLoadingData();
        QVERIFY(!m_list->loading());
        QCOMPARE(m_list->moreButton()->text(), QStringLiteral("加载更多"));
        QVERIFY(m_list->moreButton()->isEnabled());
        QVERIFY(!m_list->moreButton()->indicator()->isAnimating());
        FINGER_TAP(m_list->moreButton());
        // The parentheses keep the preprocessor from taking the comma in the braces as a macro
        // argument separator.
        QCOMPARE(m_list->pagesRequested, (QList<int>{2, 3}));
    }

    void loadMoreStopsAtTheLastPage()
    {
        m_list->fill(3, false);
        // Called directly, without a drag, so the refusal has to come from loadMore() itself.
        m_list->loadMore();
        QVERIFY(m_list->pagesRequested.isEmpty());
        QVERIFY(!m_list->loading());
    }

    void pullDownRefreshes()
    {
        m_list->fill(20, true);
        RefreshHeaderView *header = m_list->refreshHeaderView();
        table()->beginDrag();
        table()->dragBy(50);
        QCOMPARE(header->state(), RefreshHeaderView::State::Normal);
        // Drags add up: 50 + 20 = 70. The header changes state while the finger is still down, and
        // the release turns Pulling into Loading.
        table()->dragBy(20); // 70 past the top
        QCOMPARE(header->state(), RefreshHeaderView::State::Pulling);
        QCOMPARE(header->statusText(), QStringLiteral("松开即可刷新"));
        table()->endDrag();
        QCOMPARE(m_list->pagesRequested, QList<int>{1});
        QVERIFY(m_list->loading());
        QCOMPARE(header->state(), RefreshHeaderView::State::Loading);
        // The header is held in view while the page loads.
        QCOMPARE(table()->contentOffset(), -60.0);

        m_list->doneLoadingData();
        QCOMPARE(header->state(), RefreshHeaderView::State::Normal);
        QCOMPARE(table()->contentOffset(), 0.0);
    }

    void shortPullDoesNotRefresh()
    {
        m_list->fill(3, false);
        table()->beginDrag();
        table()->dragBy(70);
        // The header follows the present pull, not the furthest one: after 70 and back to 60, the
        // release must not refresh.
        table()->dragBy(-10); // back to 60: under the trigger
        QCOMPARE(m_list->refreshHeaderView()->state(), RefreshHeaderView::State::Normal);
        table()->endDrag();
        QVERIFY(m_list->pagesRequested.isEmpty());
        QCOMPARE(table()->contentOffset(), 0.0);
    }

    void aLongListBuildsOnlyTheRowsInSight()
    {
        m_list->fill(1000, true);
        // 460 points of table and a margin above and below, at 44 points a row.
        QVERIFY(m_list->visibleCells().size() <= 15);
        m_list->setPageIndex(1);
        dragPastEnd(65);
        QCOMPARE(m_list->pagesRequested, QList<int>{2});
        QCOMPARE(m_list->visibleCells().constLast(), m_list->moreCell());
        QCOMPARE(m_list->moreButton()->text(), QStringLiteral("正在加载..."));
        // Checks recycled cells after a long scroll: the first cell's text must match the row the
        // table says it is.
        QCOMPARE(m_list->visibleCells().constFirst()->findChild<QLabel *>()->text(),
                 QString::number(m_list->tableView()->indexPathsForVisibleRows().constFirst().row));

        // The page arrives below: the offset stays and the load-more row moves out of sight.
        const qreal offset = table()->contentOffset();
        // The 20 added items move the load-more row from row 1000 to row 1020. No reloadData() is
        // called here, so the checks below also show that these calls bring the rows up to date.
        QVariantList items = m_list->dataArray();
        for (int i = 0; i < 20; ++i)
            items << i;
        m_list->setDataArray(items);
        m_list->setPageIndex(2);
        m_list->doneLoadingData();
        QCOMPARE(table()->contentOffset(), offset);
        QVERIFY(m_list->visibleCells().size() <= 15);
        QVERIFY(!m_list->visibleCells().contains(m_list->moreCell()));
        QCOMPARE(m_list->moreButton()->text(), QStringLiteral("加载更多"));
    }

    void mouseDragDrivesTheTable()
    {
        m_list->fill(3, false);
        QTest::mousePress(table(), Qt::LeftButton, {}, QPoint(100, 100));
        // A move changes no button, hence NoButton, but the left one is given as held. Going from
        // y 100 to 180 pulls the content down 80, an offset of -80.
        QMouseEvent move(QEvent::MouseMove, QPointF(100, 180), table()->mapToGlobal(QPointF(100, 180)),
                         Qt::NoButton, Qt::LeftButton, {});
        QCoreApplication::sendEvent(table(), &move);
        QCOMPARE(table()->contentOffset(), -80.0);
        QTest::mouseRelease(table(), Qt::LeftButton, {}, QPoint(100, 180));
        QCOMPARE(m_list->pagesRequested, QList<int>{1});

        // First page in: a push up by finger past the end asks for the second.
        m_list->fill(3, true);
        m_list->setPageIndex(1);
        // Ends the refresh begun by the mouse; while it was still loading, the push up would ask
        // for nothing.
        m_list->doneLoadingData();
        pullUp(table(), m_list);
        QCOMPARE(m_list->pagesRequested, (QList<int>{1, 2}));
    }
};

} // namespace

KORVANE_TEST_MAIN(TestFQRefreshTable)
#include "tst_fqrefreshtable.moc"
