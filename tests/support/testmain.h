#pragma once

// The tests of a folder are one program: each file's KORVANE_TEST_MAIN adds its test class
// under the file's name (tst_x.cpp: "tst_x"), and the program runs the one named first on
// its command line with the rest of it, as the file's own program would have run:
//   tests_shell tst_apiclient [QtTest options] [test functions]
// The three forms are Qt's QTEST_MAIN, QTEST_GUILESS_MAIN and QTEST_APPLESS_MAIN.

#include <QtTest/qtest.h>

namespace TestMain {

using Run = int (*)(int argc, char *argv[]);

/// Adds @p run under the base name of @p file; a name added twice stops the program.
bool add(const char *file, Run run);

/// Gives the application the test's name before it is made, as its own program had.
void nameApplication(const char *file);

} // namespace TestMain

#define KORVANE_TEST_WRAPPER(TestObject, ...) \
    static int korvaneRun##TestObject(int argc, char *argv[]) \
    { \
        TestMain::nameApplication(__FILE__); \
        QT_PREPEND_NAMESPACE(QTest::Internal::callInitMain)<TestObject>(); \
        __VA_ARGS__ \
        TestObject tc; \
        QTEST_SET_MAIN_SOURCE_PATH \
        return QTest::qExec(&tc, argc, argv); \
    } \
    [[maybe_unused]] static const bool korvaneAdded##TestObject = TestMain::add(__FILE__, korvaneRun##TestObject);

#define KORVANE_TEST_MAIN(TestObject) KORVANE_TEST_WRAPPER(TestObject, QTEST_MAIN_SETUP())
#define KORVANE_TEST_GUILESS_MAIN(TestObject) KORVANE_TEST_WRAPPER(TestObject, QTEST_QAPP_SETUP(QCoreApplication))
#define KORVANE_TEST_APPLESS_MAIN(TestObject) KORVANE_TEST_WRAPPER(TestObject)
