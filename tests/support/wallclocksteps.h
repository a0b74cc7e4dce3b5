#pragma once

#include <QTest>

/// The rows of a test that sets the device's wall clock while something waits on the steady
/// clock: "stepSeconds", an hour back and an hour forward.
inline void addWallClockStepRows()
{
    QTest::addColumn<int>("stepSeconds");
    QTest::newRow("set back an hour") << -3600;
    QTest::newRow("set forward an hour") << 3600;
}
