// Replays the committed fuzz corpus (the example packets and every input a fuzz run
// has turned into a regression) through the fuzz target's input path.
#include "blefuzzinput.h"

#include "blelib/log/blelogcapture.h"

#include <QDir>
#include <QFile>
#include <QObject>
#include <QTest>

#include <memory>

class TestBleCorpus : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void replay_data()
    {
        QTest::addColumn<QString>("path");
        const QDir corpus(QStringLiteral(KORVANE_BLE_CORPUS));
        const QStringList files = corpus.entryList(QDir::Files, QDir::Name);
        QVERIFY2(files.size() >= 10, qPrintable(corpus.path()));
        for (const QString &file : files)
            QTest::newRow(qPrintable(file)) << corpus.filePath(file);
    }
    void replay()
    {
        QFETCH(QString, path);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // An exact-size copy, so that a sanitizer build sees any read past the input.
        std::unique_ptr<std::uint8_t[]> exact(new std::uint8_t[size_t(bytes.size())]);
        std::copy(bytes.cbegin(), bytes.cend(), exact.get());
        BleLogCapture quiet;
        feedBleLibrary(exact.get(), size_t(bytes.size()));
    }
};

QTEST_GUILESS_MAIN(TestBleCorpus)
#include "tst_blecorpus.moc"
