#include "platform/manualclock.h"
#include "platform/ui/alertview.h"
#include "platform/ui/images.h"
#include "platform/ui/progresshud.h"
#include "platform/ui/toast.h"
#include "platform/ui/viewcontroller.h"
#include "platform/ui/window.h"

#include <QPointer>
#include <QPushButton>
#include <QTest>

using namespace std::chrono_literals;

class TestUiOverlays : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void toastGoesAfterItsDuration_data()
    {
        QTest::addColumn<int>("durationMs");
        QTest::newRow("brief notice") << 2000;
        QTest::newRow("network notice") << 3000;
    }

    void toastGoesAfterItsDuration()
    {
        QFETCH(int, durationMs);
        ScopedManualClock clock;
        Window window;
        window.makeKeyAndVisible();
        QPointer<Toast> toast = Toast::showText(QStringLiteral("<b>plain</b>"), std::chrono::milliseconds(durationMs));
        QVERIFY(toast);
        QCOMPARE(toast->text(), QStringLiteral("<b>plain</b>"));
        QCOMPARE(toast->textFormat(), Qt::PlainText);
        QVERIFY(toast->isVisible());
        QVERIFY(toast->geometry().center().y() > window.height() / 2); // near the bottom
        clock->advance(std::chrono::milliseconds(durationMs - 100));
        QVERIFY(toast && toast->isVisible());
        clock->advance(100ms);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!toast);
    }

    void newToastReplacesTheOld()
    {
        ScopedManualClock clock;
        Window window;
        window.makeKeyAndVisible();
        QPointer<Toast> first = Toast::showText(QStringLiteral("one"), 2s);
        Toast *second = Toast::showText(QStringLiteral("two"), 2s);
        QCOMPARE(Toast::current(), second);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!first);
    }

    void hudCoversAndHides()
    {
        Window window;
        auto *root = new ViewController;
        window.setRootViewController(root);
        window.show();
        QVERIFY(!ProgressHUD::hideHUDForView(root, true));
        QPointer<ProgressHUD> hud = ProgressHUD::showHUDAddedTo(root, true);
        QVERIFY(hud->isVisible());
        QCOMPARE(hud->geometry(), root->rect());
        QCOMPARE(ProgressHUD::HUDForView(root), hud.data());
        QVERIFY(ProgressHUD::hideHUDForView(root, true));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!hud);
    }

    void alertReportsTheButtonIndex_data()
    {
        QTest::addColumn<QString>("cancel");
        QTest::addColumn<QStringList>("others");
        QTest::addColumn<int>("pressed");
        QTest::newRow("one button") << QStringLiteral("确定") << QStringList{} << 0;
        QTest::newRow("cancel and other: other") << QStringLiteral("取消") << QStringList{QStringLiteral("确定")} << 1;
        QTest::newRow("no cancel") << QString() << QStringList{QStringLiteral("a"), QStringLiteral("b")} << 1;
    }

    void alertReportsTheButtonIndex()
    {
        QFETCH(QString, cancel);
        QFETCH(QStringList, others);
        QFETCH(int, pressed);
        Window window;
        window.makeKeyAndVisible();
        QList<int> got;
        QPointer<AlertView> alert = new AlertView(QStringLiteral("<i>t</i>"), QStringLiteral("m"), cancel, others,
                                                  [&](AlertView *, int index) { got << index; });
        QVERIFY(alert->showOn());
        QVERIFY(window.overlays().contains(alert.data()));
        auto *button = alert->findChild<QPushButton *>(QStringLiteral("alertButton%1").arg(pressed));
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
        QTest::mouseClick(button, Qt::LeftButton); // a second press after closing counts for nothing
        QCOMPARE(got, QList<int>{pressed});
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!alert);
    }

    void imagesByNameNeverFail()
    {
        QVERIFY(Images::exists(QStringLiteral("probe")));
        QVERIFY(Images::exists(QStringLiteral("probe.png"))); // the SVG stands in for the PNG name
        QCOMPARE(Images::named(QStringLiteral("probe.png")).deviceIndependentSize().toSize(), QSize(24, 20));
        QCOMPARE(Images::named(QStringLiteral("probe"), QSize(48, 40)).deviceIndependentSize().toSize(), QSize(48, 40));
        for (const QString &missing : {QStringLiteral("nothing.png"), QString(), QStringLiteral("../probe")}) {
            QVERIFY(!Images::exists(missing));
            QVERIFY(Images::named(missing).isNull());
            QVERIFY(Images::icon(missing).isNull());
        }
    }
};

QTEST_MAIN(TestUiOverlays)
#include "tst_uioverlays.moc"
