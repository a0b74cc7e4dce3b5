/*
 * Checks a guide of four swipeable pages and the page indicator below them, first together and
 * then the indicator alone. Each test gets a new host widget with a guide of 320 × 480; the tests
 * scroll or drag it and read the page from the indicator. Swiping far enough past the last page,
 * or tapping the entry button, fades the guide, after which it deletes itself. The numbers follow
 * from the page width of 320.
 */
#include "shell/kit/fqguideview.h"
#include "shell/kit/fqpagecontrol.h"

#include "platform/refresh/dragscrollview.h"
#include "support/fingertap.h"
#include "support/testmain.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>

namespace {

QPixmap picture(int width, int height)
{
    QPixmap p(width, height);
    p.fill(Qt::white);
    return p;
}

} // namespace

class TestFQGuideView : public QObject
{
    Q_OBJECT
private:
    QWidget *m_host = nullptr;
    // Becomes null when the guide deletes itself, which is how the fading tests see that it has
    // gone.
    QPointer<FQGuideView> m_guide;

private Q_SLOTS:
    void init()
    {
        m_host = new QWidget;
        m_host->resize(320, 480);
        m_guide = new FQGuideView(QRect(0, 0, 320, 480), m_host);
        m_host->show();
    }
    // Takes the guide along as a child of the host. A guide that has already gone has left its
    // parent, so nothing is deleted twice.
    void cleanup() { delete m_host; }

    void built()
    {
        // Four pages of 320.
        QCOMPARE(m_guide->scrollView()->contentLength(), 1280.0);
        QVERIFY(m_guide->scrollView()->isPagingEnabled());
        for (int i = 0; i < 4; ++i) {
            auto *page = m_guide->findChild<QLabel *>(QStringLiteral("guidePage%1").arg(i));
            QVERIFY(page);
            QCOMPARE(page->geometry(), QRect(320 * i, 0, 320, 480));
            QVERIFY(!page->pixmap().isNull());
        }
        // 102 × 33, centred at 1120, 240 of the content.
        QCOMPARE(m_guide->findChild<QPushButton *>(QStringLiteral("enterButton"))->geometry(), QRect(1069, 224, 102, 33));
        // Shares its centre x of 1120 with the visible button (995 + 125), the middle of the last
        // page, which starts at 960.
        QCOMPARE(m_guide->findChild<QPushButton *>(QStringLiteral("hiddenEnterButton"))->geometry(), QRect(995, 345, 250, 50));
        FQPageControl *control = m_guide->pageControl();
        QCOMPARE(control->geometry(), QRect(30, 415, 260, 50));
        QCOMPARE(control->numberOfPages(), 4);
        QCOMPARE(control->currentPage(), 0);
        QVERIFY(!control->imageCurrent().isNull());
    }

    void pageFollowsTheMiddleOfTheScreen_data()
    {
        QTest::addColumn<qreal>("offset");
        QTest::addColumn<int>("page");
        QTest::newRow("0") << 0.0 << 0;
        // The page is the one under the middle of the screen, (offset + 160) / 320 rounded down:
        // 159 gives 0 and 160 gives 1.
        QTest::newRow("159") << 159.0 << 0;
        QTest::newRow("160") << 160.0 << 1;
        QTest::newRow("479") << 479.0 << 1;
        QTest::newRow("480") << 480.0 << 2;
        QTest::newRow("799") << 799.0 << 2;
        QTest::newRow("800") << 800.0 << 3;
        // Pulled 64 past the last page: the indicator stays on page 3 and the guide does not fade
        // yet.
        QTest::newRow("1024") << 1024.0 << 3;
    }
    void pageFollowsTheMiddleOfTheScreen()
    {
        QFETCH(qreal, offset);
        QFETCH(int, page);
        m_guide->scrollView()->setContentOffset(1); // so that 0 is a change
        m_guide->scrollView()->setContentOffset(offset);
        QCOMPARE(m_guide->pageControl()->currentPage(), page);
        QVERIFY(!m_guide->isFading());
    }

    void pageControlUsedHoldsTheIndicator()
    {
        m_guide->setPageControlUsed(true);
        // The middle is now at 660, which is page 2, but the flag keeps the indicator on 0.
        m_guide->scrollView()->setContentOffset(500);
        QCOMPARE(m_guide->pageControl()->currentPage(), 0);
        // A drag clears it; the drag's own scrolling moves the indicator again.
        m_guide->scrollView()->beginDrag();
        QVERIFY(!m_guide->pageControlUsed());
        // A negative distance scrolls forward, here from 500 to 510.
        m_guide->scrollView()->dragBy(-10);
        QCOMPARE(m_guide->pageControl()->currentPage(), 2);
        // Set again during the drag, to show that coming to rest clears it as well as starting a
        // drag.
        m_guide->setPageControlUsed(true);
        m_guide->scrollView()->endDrag(); // comes to rest on page 2
        QVERIFY(!m_guide->pageControlUsed());
        QCOMPARE(m_guide->scrollView()->contentOffset(), 640.0);
    }

    void swipingPastTheLastPageFadesTheGuide()
    {
        DragScrollView *scroll = m_guide->scrollView();
        scroll->beginDrag();
        // One drag from 0 to 1024, exactly the limit; fading starts beyond it, so the next single
        // pixel decides.
        scroll->dragBy(-1024);
        QVERIFY(!m_guide->isFading());
        scroll->dragBy(-1); // 1025
        QVERIFY(m_guide->isFading());
        scroll->dragBy(-10); // more scrolling while it fades changes nothing
        scroll->endDrag();
        // Keeps the event loop running until the guide has faded out and deleted itself, or the
        // macro times out.
        QTRY_VERIFY(!m_guide);
    }

    void entryButtonFadesTheGuide()
    {
        // Brings the last page into view: the button centred at 1120 now appears at x 160, where a
        // finger can reach it.
        m_guide->scrollView()->setContentOffset(960);
        FINGER_TAP(m_guide->findChild<QPushButton *>(QStringLiteral("enterButton")));
        QVERIFY(m_guide->isFading());
        QTRY_VERIFY(!m_guide);
        QVERIFY(m_host->children().isEmpty() || !m_host->findChild<FQGuideView *>());
    }

    void pageControlDots()
    {
        FQPageControl control;
        control.resize(260, 50);
        control.setNumberOfPages(4);
        control.setCurrentPage(2);
        // Without pictures: ordinary dots.
        for (const FQPageControl::Dot &dot : control.dots())
            QVERIFY(dot.image.isNull());
        QCOMPARE(control.dots().size(), 4);

        // The two pictures look the same but are created separately, so their cache keys differ,
        // while copies of one pixmap share its key. That is how the checks below tell them apart.
        const QPixmap normal = picture(14, 14);
        const QPixmap current = picture(14, 14);
        control.setImageNormal(normal);
        control.setImageCurrent(current);
        const QList<FQPageControl::Dot> dots = control.dots();
        for (int i = 0; i < dots.size(); ++i) {
            QCOMPARE(dots.at(i).image.cacheKey(), (i == 2 ? current : normal).cacheKey());
            // The 14-pixel pictures are shown at half size.
            QCOMPARE(dots.at(i).frame.size(), QSize(7, 7));
        }
        // Changing the page has to update two dots: the new one gets the current picture and the
        // old one goes back to the normal picture.
        control.setCurrentPage(0);
        QCOMPARE(control.dots().at(0).image.cacheKey(), current.cacheKey());
        QCOMPARE(control.dots().at(2).image.cacheKey(), normal.cacheKey());
        // Beyond the last page stays on the last.
        control.setCurrentPage(9);
        QCOMPARE(control.currentPage(), 3);
    }

    void pageControlSize()
    {
        FQPageControl control;
        control.setImageCurrent(picture(14, 14));
        // Four dots of 7 and three gaps of 10 make 58. A single dot has no gap, so its width is 7.
        // The page count comes from the argument; the control's own count is not set here.
        QCOMPARE(control.sizeForNumberOfPages(4), QSize(58, 36));
        QCOMPARE(control.sizeForNumberOfPages(1), QSize(7, 36));
    }

    void tapMovesOnePage()
    {
        FQPageControl control;
        control.resize(260, 50);
        control.setNumberOfPages(4);
        control.show();
        // In a control 260 wide, x 200 lies right of the middle and moves one page on, however far
        // out the tap is.
        QTest::mouseClick(&control, Qt::LeftButton, {}, QPoint(200, 25));
        QCOMPARE(control.currentPage(), 1);
        QTest::mouseClick(&control, Qt::LeftButton, {}, QPoint(20, 25));
        // The second tap on the left comes when page 0 is already showing and must not go below
        // it.
        QTest::mouseClick(&control, Qt::LeftButton, {}, QPoint(20, 25));
        QCOMPARE(control.currentPage(), 0);
    }
};

KORVANE_TEST_MAIN(TestFQGuideView)
#include "tst_fqguideview.moc"
