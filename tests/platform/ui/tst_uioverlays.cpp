/*
 * Tests what floats over a window's screens (notices, the progress cover, alerts), together with
 * the shortening of text from outside and the lookup of pictures by name. A typical test builds a
 * Window, shows it, puts an overlay on it and reads back the overlay's text, place or lifetime.
 * Time passes only where a test advances its manual clock. Overlays go by deferred deletion, so a
 * test sends those events itself before it expects a QPointer to be null. Functions ending in
 * _data supply the rows for the test of the same name.
 */
#include "support/manualclock.h"
#include "platform/ui/alertview.h"
#include "platform/ui/images.h"
#include "platform/ui/outsidetext.h"
#include "platform/ui/progresshud.h"
#include "platform/ui/toast.h"
#include "platform/ui/viewcontroller.h"
#include "platform/ui/window.h"
#include "support/fingertap.h"
#include "support/testmain.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;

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
        // Declared before the window, so it is destroyed after it: whatever the window still holds
        // at the end goes while the manual clock is in place.
        ScopedManualClock clock;
        Window window;
        window.makeKeyAndVisible();
        QPointer<Toast> toast = Toast::showText(QStringLiteral("<b>plain</b>"), std::chrono::milliseconds(durationMs));
        QVERIFY(toast);
        QCOMPARE(toast->text(), QStringLiteral("<b>plain</b>"));
        // Together with the tags left in text(), this shows that markup in a notice is displayed
        // as typed and not interpreted.
        QCOMPARE(toast->textFormat(), Qt::PlainText);
        QVERIFY(toast->isVisible());
        QVERIFY(toast->geometry().center().y() > window.height() / 2); // near the bottom
        // Stops 100 ms short of the end: a 2000 ms notice is checked at 1900 ms, still up, and
        // again at 2000 ms.
        clock->advance(std::chrono::milliseconds(durationMs - 100));
        QVERIFY(toast && toast->isVisible());
        clock->advance(100ms);
        // No event loop runs here, so a posted deletion would stay pending and the pointer would
        // not yet be null.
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
        // The clock has not moved, so it is the second notice, not the end of its own two seconds,
        // that removes the first.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!first);
    }

    void outsideTextIsCutBetweenWholeCharacters_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        // One emoji takes two UTF-16 units, a surrogate pair; the limit counts units, so a cut
        // could fall inside it.
        const QString emoji = QStringLiteral("😀");
        const QString a198(198, QLatin1Char('a'));
        QTest::newRow("short") << QStringLiteral("短") << QStringLiteral("短");
        QTest::newRow("exactly 200 units") << QString(200, QLatin1Char('b')) << QString(200, QLatin1Char('b'));
        QTest::newRow("201 units: 199 and the ellipsis")
            << QString(201, QLatin1Char('b')) << QString(199, QLatin1Char('b')) + QChar(0x2026);
        // 198 + 2 + 2 = 202 units, too long. Keeping 199 would split the first emoji, so the cut
        // moves back to 198 and the result has 199 units with the ellipsis.
        QTest::newRow("a pair across the cut stays whole")
            << a198 + emoji + emoji << a198 + QChar(0x2026);
        // 197 + 2 + 2 = 201 units. The first emoji ends exactly at 199, so it stays, and the
        // ellipsis makes 200.
        QTest::newRow("a pair before the cut stays")
            << QString(197, QLatin1Char('a')) + emoji + emoji << QString(197, QLatin1Char('a')) + emoji + QChar(0x2026);
        QTest::newRow("a refusal message of 10 MB")
            << QString(10 * 1024 * 1024, QLatin1Char('x')) << QString(199, QLatin1Char('x')) + QChar(0x2026);

        // Marks stacked on one letter: laid out as one cluster, 100,000 of them took seconds.
        const QChar acute(0x0301);
        const QString eightMarks(OutsideText::kMaxMarksPerCharacter, acute);
        // Only 22 units, well under 200, yet marks past the bound are dropped. The x after them is
        // kept and no ellipsis is added.
        QTest::newRow("a letter keeps its first marks")
            << u"e"_s + QString(20, acute) + u"x"_s << u"e"_s + eightMarks + u"x"_s;
        // Here the text after the marks is not kept: the ellipsis stands for it, although the
        // letter, its kept marks and xyz would fit in 200 units.
        QTest::newRow("a letter with 100,000 marks, then more text")
            << u"e"_s + QString(100000, acute) + u"xyz"_s << u"e"_s + eightMarks + QChar(0x2026);
        // Decomposed, ế and ệ are each a letter with two separate marks, which must survive as
        // real spelling.
        QTest::newRow("marks under the bound stay: Vietnamese")
            << u"Tiếng Việt"_s.normalized(QString::NormalizationForm_D)
            << u"Tiếng Việt"_s.normalized(QString::NormalizationForm_D);
        // 196 + 1 + 4 = 201 units. A cut at 199 would leave the e with two of its four marks, so
        // the whole character goes.
        QTest::newRow("a letter and its marks across the cut go together")
            << QString(196, QLatin1Char('a')) + u"e"_s + QString(4, acute) << QString(196, QLatin1Char('a')) + QChar(0x2026);
        // U+1D165 and U+1D166: combining marks outside the basic plane, as surrogate pairs.
        const QString wideMark = QString::fromUcs4(U"\U0001D165");
        // Each of these marks takes two units; the bound must count marks, not units, or only half
        // as many would remain.
        QTest::newRow("marks beyond the basic plane count as marks")
            << u"o"_s + wideMark.repeated(12) << u"o"_s + wideMark.repeated(OutsideText::kMaxMarksPerCharacter);
    }

    void outsideTextIsCutBetweenWholeCharacters()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(OutsideText::shortened(text), shown);
    }

    void noticesAndAlertsShowACutText()
    {
        ScopedManualClock clock;
        Window window;
        window.makeKeyAndVisible();
        const QString huge(10 * 1024 * 1024, QChar(0x4e2d));
        Toast *toast = Toast::showText(huge, 2s);
        QVERIFY(toast);
        QCOMPARE(toast->text(), OutsideText::shortened(huge));
        QVERIFY(toast->height() < window.height()); // a few lines, laid out at once
        // Lives on the stack and is not shown: the texts are already cut once the constructor
        // returns.
        AlertView alert(huge, huge, QStringLiteral("确定"));
        QCOMPARE(alert.title(), OutsideText::shortened(huge));
        QCOMPARE(alert.message(), OutsideText::shortened(huge));
    }

    void toastIsOpaque()
    {
        ScopedManualClock clock;
        Window window;
        auto *behind = new QWidget(&window);
        behind->setGeometry(window.rect());
        behind->setAutoFillBackground(true);
        QPalette red = behind->palette();
        red.setColor(QPalette::Window, Qt::red);
        behind->setPalette(red);
        window.makeKeyAndVisible();
        Toast *toast = Toast::showText(QStringLiteral("看得清"), 2s);
        QVERIFY(toast);
        // A point of the box's padding, above the text: the box's own colour, nothing of the red.
        const QPoint inPadding = toast->geometry().topLeft() + QPoint(toast->width() / 2, 3);
        const QColor seen = window.grab().toImage().pixelColor(inPadding);
        QCOMPARE(seen.red(), seen.green());
        QCOMPARE(seen.alpha(), 255);
    }

    void toastKeepsClearOfTheControlInUse_data()
    {
        QTest::addColumn<int>("controlTop");
        QTest::addColumn<int>("controlHeight");
        QTest::addColumn<bool>("focused");
        QTest::addColumn<bool>("above");
        // On the default 667-high window the field covers rows 540 to 599, and a notice ending 80
        // above the bottom has its last row at 586, right on the field.
        QTest::newRow("a field near the bottom: the notice goes above it") << 540 << 60 << true << true;
        // The field covers rows 30 to 549, leaving 30 rows above and over 100 below.
        QTest::newRow("no room above: below it") << 30 << 520 << true << false;
        QTest::newRow("a field the member is not using is covered as before") << 540 << 60 << false << false;
    }

    void toastKeepsClearOfTheControlInUse()
    {
        QFETCH(int, controlTop);
        QFETCH(int, controlHeight);
        QFETCH(bool, focused);
        QFETCH(bool, above);
        ScopedManualClock clock;
        Window window;
        auto *field = new QLineEdit(&window);
        field->setGeometry(20, controlTop, window.width() - 40, controlHeight); // under a notice at the bottom
        window.makeKeyAndVisible();
        window.activateWindow();
        if (focused) {
            field->setFocus();
            // Focus arrives through window activation, which may take some turns of the event
            // loop, so the test waits for it.
            QTRY_VERIFY(field->hasFocus());
        }
        Toast *toast = Toast::showText(QStringLiteral("提示"), 2s);
        QVERIFY(toast);
        QVERIFY(window.rect().contains(toast->geometry()));
        // Without focus the two must overlap, which also proves that the usual place really
        // collides with this field.
        QCOMPARE(toast->geometry().intersects(field->geometry()), !focused);
        // With overlap already ruled out, not being above the field means being below it.
        if (focused)
            QCOMPARE(toast->geometry().bottom() < field->geometry().top(), above);
        // The bottom position of the base screen's notices stays where it is.
        Toast *bottom = Toast::showText(QStringLiteral("提示"), 2s, nullptr, Toast::Position::Bottom);
        // Holds in every row, focused or not. The extra 1 is there because QRect::bottom() is the
        // last row inside the rectangle, top + height - 1.
        QCOMPARE(bottom->geometry().bottom(), window.height() - 80 - 1);
    }

    void hudCoversAndHides()
    {
        Window window;
        auto *root = new ViewController;
        window.setRootViewController(root);
        window.show();
        // With nothing to hide the call reports false; the same call returns true further down,
        // once a HUD is up.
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
        // The cancel button, if there is one, has index 0 and the others follow. Without it the
        // others start at 0, so "b" in the last row is 1.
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
        // Called without a target, it still has to end up among this window's overlays.
        QVERIFY(alert->showOn());
        QVERIFY(window.overlays().contains(alert.data()));
        auto *button = alert->findChild<QPushButton *>(QStringLiteral("alertButton%1").arg(pressed));
        QVERIFY(button);
        FINGER_TAP(button);
        // The button is still there to be clicked because the closed alert is only deleted when
        // the deferred events are sent below.
        QTest::mouseClick(button, Qt::LeftButton); // a second press after closing counts for nothing
        QCOMPARE(got, QList<int>{pressed});
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!alert);
    }

    void imagesByNameNeverFail()
    {
        QVERIFY(Images::exists(QStringLiteral("probe")));
        QVERIFY(Images::exists(QStringLiteral("probe.png"))); // the SVG stands in for the PNG name
        // Sizes are compared in device-independent units, so the result does not hang on the
        // screen's pixel ratio.
        QCOMPARE(Images::named(QStringLiteral("probe.png")).deviceIndependentSize().toSize(), QSize(24, 20));
        QCOMPARE(Images::named(QStringLiteral("probe"), QSize(48, 40)).deviceIndependentSize().toSize(), QSize(48, 40));
        // The last name leads to a picture that exists under its plain name; with a path step in
        // front it counts as missing. A miss gives null pictures and icons, not an error.
        for (const QString &missing : {QStringLiteral("nothing.png"), QString(), QStringLiteral("../probe")}) {
            QVERIFY(!Images::exists(missing));
            QVERIFY(Images::named(missing).isNull());
            QVERIFY(Images::icon(missing).isNull());
        }
    }
};

KORVANE_TEST_MAIN(TestUiOverlays)
#include "tst_uioverlays.moc"
