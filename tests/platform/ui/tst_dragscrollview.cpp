#include "platform/refresh/dragscrollview.h"
#include "support/phonescreen.h"
#include "support/testmain.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

/// A scroll view moves under a drag that starts on a control inside it, and a short touch
/// on the control is still its tap.
class TestDragScrollView final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void dragOnAControlScrollsAndTapsStillTap_data()
    {
        QTest::addColumn<int>("moved");
        QTest::addColumn<qreal>("offset");
        QTest::addColumn<int>("taps");
        QTest::newRow("a tap") << 0 << 0.0 << 1;
        QTest::newRow("a wobble under the slop") << -int(DragScrollView::kAxisSlop) + 1 << 0.0 << 1;
        QTest::newRow("a drag up") << -120 << 120.0 << 0;
        QTest::newRow("a drag past the end springs back") << -900 << 400.0 << 0;
    }
    void dragOnAControlScrollsAndTapsStillTap()
    {
        QFETCH(int, moved);
        QFETCH(qreal, offset);
        QFETCH(int, taps);
        DragScrollView view;
        view.resize(320, 200);
        view.setContentLength(600);
        auto *row = new QPushButton(QStringLiteral("row"), view.contentView());
        row->setGeometry(0, 40, 320, 40);
        auto *field = new QLineEdit(row); // a control inside a control, added after the row
        field->setGeometry(200, 5, 100, 30);
        QSignalSpy tapped(row, &QPushButton::clicked);
        PhoneScreen::drag(row, QPointF(20, 20), QPointF(2, moved));
        QCOMPARE(view.contentOffset(), offset);
        QCOMPARE(tapped.count(), taps);
        QVERIFY(!row->isDown());
        QVERIFY(!view.isDragging());

        // The same from the field inside the row.
        view.setContentOffset(0);
        PhoneScreen::drag(field, QPointF(10, 10), QPointF(0, moved));
        QCOMPARE(view.contentOffset(), offset);
    }

    // A drag across the axis stays the control's; a view inside another is the one dragged.
    void crossDragsAndNestedViewsAreLeftAlone()
    {
        DragScrollView outer;
        outer.resize(320, 200);
        outer.setContentLength(600);
        auto *button = new QPushButton(outer.contentView());
        button->setGeometry(0, 0, 320, 40);
        PhoneScreen::drag(button, QPointF(20, 20), QPointF(-80, 5));
        QCOMPARE(outer.contentOffset(), 0.0);

        auto *inner = new DragScrollView(outer.contentView());
        inner->setGeometry(0, 100, 320, 100);
        inner->setContentLength(300);
        auto *innerButton = new QPushButton(inner->contentView());
        innerButton->setGeometry(0, 0, 320, 40);
        PhoneScreen::drag(innerButton, QPointF(20, 20), QPointF(0, -50));
        QCOMPARE(inner->contentOffset(), 50.0);
        QCOMPARE(outer.contentOffset(), 0.0);
    }

    // A sideways strip that fills the screen (the equipment screen's guide at 320 x 480) hands
    // up and down drags to its page, so the page's end can be reached from it.
    void aSidewaysStripHandsUpAndDownDragsToItsPage()
    {
        DragScrollView page;
        page.resize(320, 300);
        page.setContentLength(900);
        auto *strip = new DragScrollView(page.contentView(), Qt::Horizontal);
        strip->setGeometry(0, 0, 320, 280);
        strip->setPagingEnabled(true);
        strip->setContentLength(4 * 320);
        auto *text = new QLabel(QStringLiteral("第一步"));
        strip->addContentSubview(text, QRect(0, 0, 320, 280));
        PhoneScreen::drag(text, QPointF(160, 200), QPointF(3, -150));
        QCOMPARE(page.contentOffset(), 150.0);
        QCOMPARE(strip->contentOffset(), 0.0);
        QVERIFY(!page.isDragging());
        // Sideways it stays the strip's, which turns a page.
        PhoneScreen::drag(text, QPointF(260, 100), QPointF(-200, 4));
        QCOMPARE(strip->contentOffset(), 320.0);
        QCOMPARE(page.contentOffset(), 150.0);
    }

    // Content laid out by a layout is as long as the layout wants, never shorter than the view.
    void contentSizedByItsLayout()
    {
        DragScrollView view;
        view.resize(320, 300);
        view.show();
        auto *layout = new QVBoxLayout(view.contentView());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        view.setContentSizedByLayout(true);
        QCOMPARE(view.contentLength(), 300.0);
        for (int i = 0; i < 10; ++i) {
            auto *row = new QPushButton(QStringLiteral("row %1").arg(i));
            row->setFixedHeight(50);
            layout->addWidget(row);
        }
        QTRY_COMPARE(view.contentLength(), 500.0);
        view.ensureWidgetVisible(layout->itemAt(9)->widget());
        QCOMPARE(view.contentOffset(), 200.0);

        // Rows hidden while scrolled to the end: the content comes to rest in range at once,
        // its end at the view's bottom, then at its top once it is no longer than the view.
        for (int i = 8; i < 10; ++i)
            layout->itemAt(i)->widget()->hide();
        QTRY_COMPARE(view.contentLength(), 400.0);
        QCOMPARE(view.contentOffset(), 100.0);
        for (int i = 3; i < 8; ++i)
            layout->itemAt(i)->widget()->hide();
        QTRY_COMPARE(view.contentLength(), 300.0);
        QCOMPARE(view.contentOffset(), 0.0);
    }
};

KORVANE_TEST_MAIN(TestDragScrollView)
#include "tst_dragscrollview.moc"
