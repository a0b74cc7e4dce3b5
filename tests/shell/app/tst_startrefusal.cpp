/*
 * Drives StartRefusal through four data rows that vary the status, who does the telling and how
 * the window gets closed. Each run first builds the window directly and keeps its two label texts,
 * then calls tell() and compares what was on screen with them. A zero-delay timer armed before
 * tell() plays the member, since the test function can't go on until tell() returns. Whether a
 * window is expected depends on the Qt platform and on the starter variable, so the same rows
 * serve a run with a display and an offscreen one.
 */
#include "platform/system/endrequest.h"
#include "platform/ui/shownlabel.h"
#include "shell/app/startrefusal.h"
#include "support/scopedenv.h"
#include "support/testmain.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <optional>

/// A start that ends with 73 or 75 tells the member why in a window of its own: under a
/// display (the xvfb run), not offscreen, and not when the widget that started it tells it.
class TestStartRefusal : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void aRefusedStartTellsTheMemberWhy_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("why");
        QTest::addColumn<QString>("headline");
        QTest::addColumn<bool>("starterTells");
        QTest::addColumn<bool>("sessionEnds");
        const QString link = QStringLiteral("the data folder /home/m/.local/share/korvane is a symbolic link");
        QTest::newRow("a data folder refused, from the desktop") << StartRefusal::kDataFolderRefused << link
                                                                 << QStringLiteral("数据文件夹不能使用") << false << false;
        QTest::newRow("the running app busy, from the desktop")
            << StartRefusal::kRunningAppBusy << QStringLiteral("korvane runs on this data folder already")
            << QStringLiteral("没有回应") << false << false;
        QTest::newRow("a data folder refused, from the widget") << StartRefusal::kDataFolderRefused << link
                                                                << QStringLiteral("数据文件夹不能使用") << true << false;
        // A logout while the window waits for the member ends the start all the same.
        QTest::newRow("the session ends it while it is shown") << StartRefusal::kDataFolderRefused << link
                                                               << QStringLiteral("数据文件夹不能使用") << false << true;
    }
    void aRefusedStartTellsTheMemberWhy()
    {
        QFETCH(int, status);
        QFETCH(QString, why);
        QFETCH(QString, headline);
        QFETCH(bool, starterTells);
        QFETCH(bool, sessionEnds);
        // Has to come before the timer below raises SIGTERM: the default action of that signal
        // would end the test process instead of just the window.
        EndRequest::install(qApp);
        const ScopedEnv told(StartRefusal::kToldByStarterVariable, starterTells ? std::optional(QByteArray("1")) : std::nullopt);

        const auto texts = [](QWidget *window) {
            const auto *head = window->findChild<ShownLabel *>(QStringLiteral("headline"));
            const auto *detail = window->findChild<ShownLabel *>(QStringLiteral("detail"));
            // A missing label gives an empty list, so made.value(0) reads as an empty string and
            // the check on it fails, rather than a null pointer being followed.
            return head && detail ? QStringList{head->text(), detail->text()} : QStringList();
        };
        const std::unique_ptr<QDialog> window = StartRefusal::window(status, why);
        const QStringList made = texts(window.get());
        QVERIFY2(made.value(0).contains(headline), qPrintable(made.value(0)));
        QCOMPARE(made.value(1), why);

        // The member reads it and closes it; only then does the start end.
        QStringList shown;
        QTimer reader;
        reader.setSingleShot(true);
        connect(&reader, &QTimer::timeout, this, [&shown, &texts, sessionEnds] {
            for (QWidget *window : QApplication::topLevelWidgets()) {
                // The window built above is still alive here. The visibility check keeps a hidden
                // window of the same name from being read or closed in place of the one tell()
                // opened.
                if (window->objectName() != QLatin1String("startRefusal") || !window->isVisible())
                    continue;
                shown = texts(window);
                if (sessionEnds)
                    ::raise(SIGTERM);
                else if (auto *close = window->findChild<QPushButton *>(QStringLiteral("close")))
                    QTest::mouseClick(close, Qt::LeftButton);
            }
        });
        // Due at the next turn of an event loop, so it has to be armed before tell(): if a window
        // comes up, its loop runs the timer.
        reader.start(0);
        QCOMPARE(StartRefusal::tell(status, why), status);
        const bool aScreen = QGuiApplication::platformName() != QLatin1String("offscreen");
        QCOMPARE(StartRefusal::windowWanted(), aScreen && !starterTells);
        // On a display with starterTells false both texts must have been seen. In the other cases
        // the list must still be empty, which shows that no window came up.
        QCOMPARE(shown, StartRefusal::windowWanted() ? made : QStringList());
    }
};

KORVANE_TEST_MAIN(TestStartRefusal)
#include "tst_startrefusal.moc"
