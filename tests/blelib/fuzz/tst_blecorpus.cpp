// Replays the committed fuzz corpus (the example packets and every input a fuzz run
// has turned into a regression) through the fuzz target's input path, and checks that
// each example packet decodes to the record its name describes.
#include "blefuzzinput.h"

#include "blelib/codec/datautilities.h"
#include "blelib/commands/vdblecommandprofiles.h"
#include "blelib/log/blelogcapture.h"
#include "blelib/parsers/vdbledataparsingtools.h"
#include "support/testmain.h"

#include <QDir>
#include <QFile>
#include <QObject>
#include <QRegularExpression>
#include <QTest>

#include <functional>
#include <memory>

namespace {

QByteArray corpusFile(const QString &name)
{
    QFile file(QDir(QStringLiteral(KORVANE_BLE_CORPUS)).filePath(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

template <typename Record>
QVariantMap fields(const std::optional<Record> &record)
{
    return record ? record->propertyDictionary() : QVariantMap();
}

using Decoder = std::function<QVariantMap(QByteArrayView)>;

/// The decoder each example packet is made for, by the first word of its name.
Decoder decoderFor(const QString &name)
{
    using Tools = VDBleDataParsingTools;
    if (name.startsWith(QLatin1String("blood-pressure")))
        return [](QByteArrayView p) { return fields(Tools::parseSphygmometerMeasurementData(p)); };
    if (name.startsWith(QLatin1String("height")))
        return [](QByteArrayView p) { return fields(Tools::parseHeightMeasurementData(p)); };
    if (name.startsWith(QLatin1String("kitchen")))
        return [](QByteArrayView p) { return fields(Tools::parseKitchenMeasurementData(p)); };
    if (name.startsWith(QLatin1String("pedometer")))
        return [](QByteArrayView p) { return fields(Tools::parsePedometerScaleMeasurementData(p)); };
    if (name.startsWith(QLatin1String("step-record-c9")))
        return [](QByteArrayView p) { return fields(Tools::parsePedometerCommandRequestForC9(p, 8)); };
    if (name.startsWith(QLatin1String("step-record-ca")))
        return [](QByteArrayView p) { return fields(Tools::parsePedometerCommandRequestForCA(p, 8)); };
    if (name.startsWith(QLatin1String("weight-append")))
        return [](QByteArrayView p) { return fields(Tools::parseWeightAppendData(p)); };
    if (name.startsWith(QLatin1String("weight")))
        return [](QByteArrayView p) { return fields(Tools::parseWeightScaleMeasurementData(p)); };
    if (name.startsWith(QLatin1String("broadcast-id")))
        return [](QByteArrayView p) {
            return QVariantMap{{QStringLiteral("command"),
                                VDBleCommandProfiles::getBroadcastIdCommand(QString::fromLatin1(p)).toHex()}};
        };
    if (name.startsWith(QLatin1String("float")))
        return [](QByteArrayView p) {
            return QVariantMap{{QStringLiteral("FLOAT@3"), DataUtilities::parserData(p, QStringLiteral("FLOAT"), 3)}};
        };
    if (name.startsWith(QLatin1String("sfloat")))
        return [](QByteArrayView p) {
            QVariantMap m;
            for (int offset = 0; offset < p.size(); offset += 2)
                m.insert(QStringLiteral("SFLOAT@%1").arg(offset), DataUtilities::parserData(p, QStringLiteral("SFLOAT"), offset));
            return m;
        };
    return {};
}

struct Example
{
    QString file;
    QStringList expected; // "field=value" as shown(); empty: the packet gives no record
};

// What each example packet decodes to: the figures its name promises, and enough of the
// rest to catch a field read from the wrong place.
QList<Example> examples()
{
    QList<Example> list;
    const auto add = [&list](const char *file, const QStringList &expected) {
        list.append({QString::fromLatin1(file), expected});
    };
    add("blood-pressure-every-field.bin",
        {"systolic=120", "diastolic=80", "pluseRate=72", "deviceSelectedUnit=kpa", "isIrregularPulse=true",
         "userNo=2", "battery=133", "date=2010-01-01 00:01:05"});
    add("broadcast-id-text.bin", {"command=21a1b2c3d4"});
    add("float-at-offset-3.bin", {"FLOAT@3=123.45"});
    add("height-inches.bin", {"height=68.5", "unit=inch", "userNo=4", "battery=2", "date=2010-01-01 00:01:05"});
    add("kitchen-pounds-and-ounces.bin", {"weight=9", "sectionWeight=2", "unit=LB OZ", "battery=3"});
    add("pedometer-run.bin", {"runSteps=1000", "walkSteps=0", "examount=6.5", "sleepStatus=3", "battery=7"});
    add("pedometer-short.bin", {});
    add("pedometer-time-and-calories.bin",
        {"walkSteps=1000", "calories=123.45", "date=2010-01-01 00:01:05", "intensityLevel=7", "battery=5"});
    add("pedometer-walk.bin", {"walkSteps=1000", "runSteps=0", "examount=6.5", "battery=7"});
    add("sfloat-extremes.bin", {"SFLOAT@0=409.5", "SFLOAT@2=1e-08", "SFLOAT@4=2047"});
    add("step-record-c9.bin",
        {"walkSteps=1000", "calories=123.45", "distance=700", "exerciseTime=30", "examount=6.5",
         "date=1970-01-01 08:01:05", "battery=7", "voltage=4"});
    add("step-record-ca.bin",
        {"walkSteps=1000", "calories=123.45", "distance=700", "exerciseTime=30", "date=1970-01-01 08:01:05"});
    add("weight-70kg-in-stones.bin",
        {"weight=70", "deviceSelectedUnit=St", "stSectionValue=11", "stWeightValue=0.4", "lbWeightValue=154.4",
         "hasAppendMeasurement=0"});
    add("weight-append-every-field.bin",
        {"utc=65", "userId=2", "basalMetabolism=1.5e+07", "bodyFatRatio=20.5", "bodywaterRatio=55.5",
         "visceralFatLevel=8", "muscleMassRatio=40.9", "boneDensity=4.35", "battery=1", "voltageData=43.96"});
    // The status byte announces a voltage byte that is not there.
    add("weight-append-missing-voltage.bin", {});
    add("weight-every-field.bin",
        {"weight=70", "deviceSelectedUnit=Kg", "userNo=3", "resistance_1=500", "resistance_2=480",
         "hasAppendMeasurement=1", "date=2010-01-01 00:01:05"});
    return list;
}

/// A field's value as text; numbers with six significant digits, as the decoders round.
QString shown(const QVariant &value)
{
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)
        return QString::number(value.toDouble(), 'g', 6);
    return value.toString();
}

} // namespace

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

    void examplesDecode_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("expected");
        for (const Example &example : examples())
            QTest::newRow(qPrintable(example.file)) << example.file << example.expected;
    }

    void examplesDecode()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, expected);
        const QByteArray bytes = corpusFile(file);
        QVERIFY(!bytes.isEmpty());
        BleLogCapture quiet;
        const QVariantMap record = decoderFor(file)(bytes);
        QCOMPARE(record.isEmpty(), expected.isEmpty());
        for (const QString &pair : std::as_const(expected)) {
            const QString key = pair.section(QLatin1Char('='), 0, 0);
            QVERIFY2(record.contains(key), qPrintable(key));
            QCOMPARE(key + QLatin1Char('=') + shown(record.value(key)), pair);
        }
    }

    // A packet added to the corpus by hand is an example, and says what it decodes to;
    // the inputs a fuzz run saves (crash-, leak-, timeout-, oom-) are replayed only.
    void everyExampleSaysWhatItDecodesTo()
    {
        QStringList described;
        for (const Example &example : examples())
            described << example.file;
        const QRegularExpression fuzzFinding(QStringLiteral("^(crash|leak|timeout|oom)-"));
        const QStringList files = QDir(QStringLiteral(KORVANE_BLE_CORPUS)).entryList(QDir::Files, QDir::Name);
        for (const QString &file : files) {
            if (!fuzzFinding.match(file).hasMatch())
                QVERIFY2(described.contains(file) && decoderFor(file), qPrintable(file));
        }
    }
};

KORVANE_TEST_GUILESS_MAIN(TestBleCorpus)
#include "tst_blecorpus.moc"
