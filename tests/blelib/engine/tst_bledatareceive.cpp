#include "blerig.h"

#include <QTest>

QTEST_GUILESS_MAIN(QObject)
