/*
 * Drives a PagerView with synthetic mouse events and direct calls, then checks where its content
 * rests and which signal announces it. Each test builds its own pager one page wide, so page n
 * starts at offset n * kPage. The offset is compared twice in most cases: endOffset() tells the
 * target at once, while contentOffset() reaches it only after the motion has run. A finished drag
 * is reported through settled, a finished scrollTo() through scrollAnimationEnded. The last test
 * places a DragScrollView on a page to check which of the two widgets takes a drag.
 */
#include "platform/refresh/dragscrollview.h"
#include "platform/ui/pagerview.h"
#include "support/testmain.h"

#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;

namespace {
// Pager width in every test, and so the width of one page. It divides evenly by 5 and by 2, which
// keeps the drag lengths in the rows exact: a fifth is 64, a half 160.
constexpr int kPage = 320;

void sendMouse(QWidget *w, QEvent::Type type, QPointF local)
{
    // Qt's buttons() gives the state after the event, so a release holds none.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    // The global position is worked out anew for each event, so it takes in any move of the widget
    // since the one before.
    QMouseEvent event(type, local, w->mapToGlobal(local), Qt::LeftButton, held, Qt::NoModifier);
    // Direct delivery skips hit testing, so a drag may leave the widget: a dx of -310 ends at x
    // -110 and still arrives.
    QApplication::sendEvent(w, &event);
}

void sendMouse(QWidget *w, QEvent::Type type, int x)
{
    sendMouse(w, type, QPointF(x, 40));
}

/// Presses at x 200, moves by @p dx in steps, and returns the offsets seen while moving.
QList<int> drag(PagerView &pager, int dx)
{
    QList<int> seen;
    sendMouse(&pager, QEvent::MouseButtonPress, 200);
    // Four even steps, the last at the full distance: a dx of -120 moves to 170, 140, 110 and 80.
    // The release then comes at that same x and adds no travel.
    for (int step = 1; step <= 4; ++step) {
        sendMouse(&pager, QEvent::MouseMove, 200 + dx * step / 4);
        seen << pager.contentOffset();
    }
    sendMouse(&pager, QEvent::MouseButtonRelease, 200 + dx);
    return seen;
}
} // namespace

// Qt Test runs each private slot as a test and feeds it the rows of the slot with the same name
// plus _data, so such a pair must be renamed together.
class TestPagerView final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void dragComesToRestOnAPage_data();
    void dragComesToRestOnAPage();
    void dragPastAnEndFollowsOnlyWithBounce_data();
    void dragPastAnEndFollowsOnlyWithBounce();
    void scrollInCodeReportsItsEndNotASettle();
    void narrowerContentBringsTheOffsetBack();
    void listOnAPageHandsOnASidewaysDrag_data();
    void listOnAPageHandsOnASidewaysDrag();
};

void TestPagerView::dragComesToRestOnAPage_data()
{
    QTest::addColumn<int>("contentPages");
    QTest::addColumn<int>("startPage");
    QTest::addColumn<int>("dx");
    QTest::addColumn<bool>("paging");
    QTest::addColumn<int>("restOffset");

    // A leftward drag moves the content left: the next page comes in from the right.
    QTest::newRow("a fifth of a page turns it") << 3 << 0 << -kPage / 5 << true << kPage;
    // 60 pixels against the 64 of a fifth: the offset goes from 320 to 380 and back to 320.
    QTest::newRow("less than a fifth springs back") << 3 << 1 << -kPage / 5 + 4 << true << kPage;
    QTest::newRow("rightward to the page before") << 3 << 2 << kPage / 2 << true << kPage;
    QTest::newRow("a long drag turns one page only") << 3 << 0 << -kPage + 10 << true << kPage;
    QTest::newRow("last page stays") << 3 << 2 << -kPage / 2 << true << 2 * kPage;
    // The sport history clamps a nine-page pager to eight while its window is the newest one.
    QTest::newRow("clamped short of the edge page") << 8 << 7 << -kPage / 2 << true << 7 * kPage;
    // The drag of 100 leaves the offset at 100, which is still page 0 in the settled signal, since
    // 100 / 320 rounds down.
    QTest::newRow("without paging rests where let go") << 3 << 0 << -100 << false << 100;
}

void TestPagerView::dragComesToRestOnAPage()
{
    // Name and type must match a column added in the _data slot, or the fetch aborts the test.
    QFETCH(int, contentPages);
    QFETCH(int, startPage);
    QFETCH(int, dx);
    QFETCH(bool, paging);
    QFETCH(int, restOffset);

    PagerView pager;
    pager.resize(kPage, 200);
    pager.setContentWidth(contentPages * kPage);
    pager.setPagingEnabled(paging);
    pager.setContentOffset(startPage * kPage);
    QSignalSpy settled(&pager, &PagerView::settled);
    QSignalSpy ended(&pager, &PagerView::scrollAnimationEnded);

    drag(pager, dx);
    // Read before the event loop runs, so the target must be fixed by the release itself.
    QCOMPARE(pager.endOffset(), restOffset);
    // wait() counts only signals that arrive after it starts, so settled has to come later than
    // the release, even when the content has no distance left to go.
    QVERIFY(settled.wait(int(TestWait::kTimeout.count())));
    QCOMPARE(pager.contentOffset(), restOffset);
    QCOMPARE(settled.size(), 1);
    QCOMPARE(settled.first().at(0).toInt(), restOffset / kPage);
    QCOMPARE(settled.first().at(1).toInt(), restOffset);
    QCOMPARE(ended.size(), 0);
}

void TestPagerView::dragPastAnEndFollowsOnlyWithBounce_data()
{
    QTest::addColumn<bool>("bounces");
    QTest::addColumn<int>("startPage");
    QTest::addColumn<int>("dx");
    QTest::addColumn<int>("furthest");

    // With bounce the content follows at half the finger's travel past an end: 120 pixels show as
    // 60.
    QTest::newRow("bounce, before the first page") << true << 0 << 120 << -60;
    QTest::newRow("no bounce, before the first page") << false << 0 << 120 << 0;
    QTest::newRow("bounce, past the last page") << true << 2 << -120 << 2 * kPage + 60;
    QTest::newRow("no bounce, past the last page") << false << 2 << -120 << 2 * kPage;
}

void TestPagerView::dragPastAnEndFollowsOnlyWithBounce()
{
    QFETCH(bool, bounces);
    QFETCH(int, startPage);
    QFETCH(int, dx);
    QFETCH(int, furthest);

    PagerView pager;
    pager.resize(kPage, 200);
    pager.setContentWidth(3 * kPage);
    pager.setBounces(bounces);
    pager.setContentOffset(startPage * kPage);
    QSignalSpy settled(&pager, &PagerView::settled);

    const QList<int> seen = drag(pager, dx);
    QCOMPARE(seen.last(), furthest);
    // The content view moves opposite to the offset, so an offset of -60 puts it at x 60.
    QCOMPARE(pager.contentView()->x(), -furthest);
    QVERIFY(settled.wait(int(TestWait::kTimeout.count())));
    QCOMPARE(pager.contentOffset(), startPage * kPage);
}

void TestPagerView::scrollInCodeReportsItsEndNotASettle()
{
    PagerView pager;
    pager.resize(kPage, 200);
    pager.setContentWidth(9 * kPage);
    QSignalSpy settled(&pager, &PagerView::settled);
    QSignalSpy ended(&pager, &PagerView::scrollAnimationEnded);

    pager.setContentOffset(7 * kPage);
    QCOMPARE(pager.contentOffset(), 7 * kPage);
    QCOMPARE(pager.contentView()->x(), -7 * kPage);
    QCOMPARE(pager.currentPage(), 7);

    pager.scrollTo(3 * kPage, 300ms);
    QVERIFY(pager.isScrolling());
    QCOMPARE(pager.endOffset(), 3 * kPage);
    QVERIFY(ended.wait(int(TestWait::kTimeout.count())));
    QCOMPARE(ended.first().at(0).toInt(), 3 * kPage);
    QCOMPARE(pager.contentOffset(), 3 * kPage);
    QCOMPARE(pager.currentPage(), 3);

    // A jump stops a running scroll where it is wanted, and says nothing.
    pager.scrollTo(5 * kPage, 300ms);
    pager.setContentOffset(kPage);
    QVERIFY(!pager.isScrolling());
    QCOMPARE(pager.endOffset(), kPage);
    QCOMPARE(pager.contentOffset(), kPage);
    // Still the one signal from the first scroll; the interrupted one adds none.
    QCOMPARE(ended.size(), 1);
    QCOMPARE(settled.size(), 0);
}

void TestPagerView::narrowerContentBringsTheOffsetBack()
{
    PagerView pager;
    pager.resize(kPage, 200);
    pager.setContentWidth(9 * kPage);
    pager.setContentOffset(8 * kPage);
    pager.setContentWidth(8 * kPage);
    // Nine pages allow offsets up to 2560, eight only up to 2240, so the offset is pulled back by
    // one page.
    QCOMPARE(pager.contentOffset(), 7 * kPage);
    QCOMPARE(pager.contentView()->width(), 8 * kPage);
    pager.setContentWidth(9 * kPage);
    // Widening again doesn't restore the earlier offset.
    QCOMPARE(pager.contentOffset(), 7 * kPage);
}

void TestPagerView::listOnAPageHandsOnASidewaysDrag_data()
{
    QTest::addColumn<QPoint>("moved");
    QTest::addColumn<int>("pagerRest");
    QTest::addColumn<qreal>("listRest");

    QTest::newRow("sideways turns the page, the list stays") << QPoint(-120, 6) << 2 * kPage << qreal(100);
    // The downward part of 60 would move the list off 100 if it were kept.
    QTest::newRow("sideways with a slip down, the slip undone") << QPoint(-120, 60) << 2 * kPage << qreal(100);
    QTest::newRow("rightwards to the page before") << QPoint(120, -6) << 0 << qreal(100);
    QTest::newRow("upwards scrolls the list, the page stays") << QPoint(-30, -120) << kPage << qreal(220);
}

void TestPagerView::listOnAPageHandsOnASidewaysDrag()
{
    QFETCH(QPoint, moved);
    QFETCH(int, pagerRest);
    QFETCH(qreal, listRest);

    PagerView pager;
    pager.resize(kPage, 400);
    pager.setContentWidth(3 * kPage);
    pager.setContentOffset(kPage);
    auto *list = new DragScrollView(pager.contentView());
    // In content coordinates, so the list fills page 1, the page the pager shows at offset kPage.
    list->setGeometry(kPage, 0, kPage, 400);
    list->setContentLength(2000);
    list->setContentOffset(100);
    QSignalSpy settled(&pager, &PagerView::settled);

    const QPointF press(150, 200);
    sendMouse(list, QEvent::MouseButtonPress, press);
    // The steps are computed in floating point, so a slip of 6 moves by 1.5 each time instead of
    // being cut to whole pixels.
    for (int step = 1; step <= 4; ++step)
        sendMouse(list, QEvent::MouseMove, press + QPointF(moved) * step / 4);
    sendMouse(list, QEvent::MouseButtonRelease, press + QPointF(moved));

    QCOMPARE(list->contentOffset(), listRest);
    QVERIFY(!list->isDragging());
    QCOMPARE(pager.endOffset(), pagerRest);
    // Only a page turn is waited for. When the list keeps the drag, the pager must be at rest
    // already, with no scroll under way.
    if (pagerRest != kPage) {
        QVERIFY(settled.wait(int(TestWait::kTimeout.count())));
        QCOMPARE(pager.contentOffset(), pagerRest);
    } else {
        QCOMPARE(pager.contentOffset(), kPage);
        QVERIFY(!pager.isScrolling());
    }
}

KORVANE_TEST_MAIN(TestPagerView)
#include "tst_pagerview.moc"
