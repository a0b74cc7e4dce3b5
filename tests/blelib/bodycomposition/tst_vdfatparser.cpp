/*
 * Checks the body composition formulas against fixed results, with sex 1 for a man and 2 for a
 * woman. The table test feeds the computed fat into the muscle formula and the computed muscle
 * into bone and metabolism, so an error early in the chain stops the row there. The other tests
 * pin what comes back for a sex code outside 1 and 2 and for impedances far from a normal reading.
 */
#include "blelib/bodycomposition/vdfatparser.h"
#include "support/testmain.h"

#include <QObject>
#include <QTest>

#include <cmath>

class TestVDFatParser : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Each row runs the calculation's order: water, fat, muscle from the fat, bone and
    // basal metabolism from the muscle.
    void workedExamples_data()
    {
        QTest::addColumn<double>("height");
        QTest::addColumn<double>("weight");
        QTest::addColumn<int>("age");
        QTest::addColumn<int>("sex");
        QTest::addColumn<double>("fat");
        QTest::addColumn<double>("water");
        QTest::addColumn<double>("muscle");
        QTest::addColumn<double>("bone");
        QTest::addColumn<double>("metabolism");
        QTest::newRow("worked example: man 1.75 m, 70 kg, 30 years")
            << 1.75 << 70.0 << 30 << 1 << 17.896901729227405 << 54.87679464285714 << 54.468560350063775
            << 2.9755994183783483 << 1658.0308758251151;
        QTest::newRow("worked example: woman 1.65 m, 60 kg, 30 years")
            << 1.65 << 60.0 << 30 << 2 << 27.8336085527211 << 50.34466038162235 << 40.70604906968775
            << 2.6226510321785232 << 1309.8485735698148;
        // Fat stops at the lower limit of 5, and muscle, bone and metabolism in this row follow
        // from that limited 5.
        QTest::newRow("worked example: thin man, fat limited to 5")
            << 1.8 << 50.0 << 20 << 1 << 5.0 << 66.74063537414966 << 44.995 << 2.4782375 << 1354.699955;
    }
    void workedExamples()
    {
        QFETCH(double, height);
        QFETCH(double, weight);
        QFETCH(int, age);
        QFETCH(int, sex);
        QFETCH(double, fat);
        QFETCH(double, water);
        QFETCH(double, muscle);
        QFETCH(double, bone);
        QFETCH(double, metabolism);
        // One impedance serves all three rows. It goes into water and fat, while the other
        // formulas take no impedance.
        const qint32 imp = 500;
        QCOMPARE(VDFatParser::waterByHeigth(height, weight, imp, sex), water);
        const double f = VDFatParser::fatByHeigth(height, weight, imp, age, sex);
        // QCOMPARE on doubles allows a relative difference of about 1e-12, so a formula moved to
        // single precision would fail here.
        QCOMPARE(f, fat);
        const double m = VDFatParser::muscleByWeight(weight, f, sex);
        QCOMPARE(m, muscle);
        QCOMPARE(VDFatParser::boneByMuscl(m, sex), bone);
        QCOMPARE(VDFatParser::basalMetabolismByMuscl(m, weight, age, sex), metabolism);
    }

    void unknownSexGivesZeroWithoutTheLowerLimit_data()
    {
        QTest::addColumn<int>("sex");
        QTest::newRow("0") << 0;
        QTest::newRow("3") << 3;
    }
    void unknownSexGivesZeroWithoutTheLowerLimit()
    {
        QFETCH(int, sex);
        // A relative comparison with 0.0 passes for an exact zero alone, so a fat raised to the
        // limit of 5 would fail.
        QCOMPARE(VDFatParser::fatByHeigth(1.75, 70, 500, 30, sex), 0.0);
        QCOMPARE(VDFatParser::waterByHeigth(1.75, 70, 500, sex), 0.0);
        QCOMPARE(VDFatParser::muscleByWeight(70, 20, sex), 0.0);
        QCOMPARE(VDFatParser::boneByMuscl(50, sex), 0.0);
        QCOMPARE(VDFatParser::basalMetabolismByMuscl(50, 70, 30, sex), 0.0);
    }

    void contactImpedanceGivesWhatTheFormulasGive()
    {
        // 10 ohms: R is 0, N is 0 and the terms divided by r are not finite; no crash.
        QVERIFY(!std::isfinite(VDFatParser::fatByHeigth(1.75, 70, 10, 30, 1)));
        QVERIFY(!std::isfinite(VDFatParser::waterByHeigth(1.65, 60, 10, 2)));
        // Absurd impedances stay defined.
        QVERIFY(std::isfinite(VDFatParser::fatByHeigth(1.75, 70, std::numeric_limits<qint32>::min(), 30, 1)));
        // Both ends of the qint32 range must give a finite number; its size is not checked.
        QVERIFY(std::isfinite(VDFatParser::fatByHeigth(1.75, 70, std::numeric_limits<qint32>::max(), 30, 1)));
    }
};

KORVANE_TEST_APPLESS_MAIN(TestVDFatParser)
#include "tst_vdfatparser.moc"
