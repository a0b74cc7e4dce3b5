#pragma once

// The tests of a folder are one program: each file's KORVANE_TEST_MAIN adds its test class
// under the file's name (tst_x.cpp: "tst_x"), and the program runs the one named first on
// its command line with the rest of it, as the file's own program would have run:
//   tests_shell tst_apiclient [QtTest options] [test functions]
// The three forms are Qt's QTEST_MAIN, QTEST_GUILESS_MAIN and QTEST_APPLESS_MAIN, which mean
// the same here: the program has its main already. Every source of a test program that links
// the app, platform or blelib sees this header first (its precompiled header holds it).
//
// Waits: every QTRY_VERIFY, QTRY_VERIFY2 and QTRY_COMPARE without a timeout, and every
// TestWait::until, ends as soon as its condition holds and fails once TestWait::kTimeout has
// passed without it: a busy machine gets the same bound as any other, not Qt's 5 s. The forms
// with a timeout fail once it has passed.

#include <QtTest/qtest.h>

#include <QDeadlineTimer>

#include <algorithm>
#include <chrono>
#include <utility>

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

#undef QTEST_MAIN
#undef QTEST_GUILESS_MAIN
#undef QTEST_APPLESS_MAIN
#define QTEST_MAIN(TestObject) KORVANE_TEST_MAIN(TestObject)
#define QTEST_GUILESS_MAIN(TestObject) KORVANE_TEST_GUILESS_MAIN(TestObject)
#define QTEST_APPLESS_MAIN(TestObject) KORVANE_TEST_APPLESS_MAIN(TestObject)

namespace TestWait {

/// The longest the tests wait for anything that is bound to come.
inline constexpr std::chrono::milliseconds kTimeout{30000};

/// Lets events run until @p condition holds (true) or kTimeout has passed (false).
template<typename Condition>
bool until(Condition condition)
{
    return QTest::qWaitFor(std::move(condition), int(kTimeout.count()));
}

} // namespace TestWait

// As Qt's forms, without their extra wait of twice the timeout after a failure, which only
// tells whether the condition came late: a wait of two minutes would otherwise fail after six,
// past the suite's limit for a whole test, which ends the program with no word of the check.
// The condition is looked at every 50 ms, as Qt's forms do, until the deadline has passed:
// time, not a count of looks, however slowly the events between run.
#define KORVANE_TRY(expr, timeout) \
    do { \
        const QDeadlineTimer korvaneTryDeadline{std::chrono::milliseconds(timeout)}; \
        while (!(expr) && !korvaneTryDeadline.hasExpired()) \
            QTest::qWait(int(std::clamp<qint64>(korvaneTryDeadline.remainingTime(), 0, 50))); \
    } while (false);
#undef QTRY_VERIFY
#undef QTRY_VERIFY2
#undef QTRY_COMPARE
#undef QTRY_VERIFY_WITH_TIMEOUT
#undef QTRY_VERIFY2_WITH_TIMEOUT
#undef QTRY_COMPARE_WITH_TIMEOUT
#define QTRY_VERIFY_WITH_TIMEOUT(expr, timeout) \
    do { \
        KORVANE_TRY(expr, timeout) \
        QVERIFY(expr); \
    } while (false)
#define QTRY_VERIFY2_WITH_TIMEOUT(expr, messageExpression, timeout) \
    do { \
        KORVANE_TRY(expr, timeout) \
        QVERIFY2(expr, messageExpression); \
    } while (false)
#define QTRY_COMPARE_WITH_TIMEOUT(expr, expected, timeout) \
    do { \
        KORVANE_TRY((expr) == (expected), timeout) \
        QCOMPARE(expr, expected); \
    } while (false)
#define QTRY_VERIFY(expr) QTRY_VERIFY_WITH_TIMEOUT(expr, TestWait::kTimeout.count())
#define QTRY_VERIFY2(expr, messageExpression) QTRY_VERIFY2_WITH_TIMEOUT(expr, messageExpression, TestWait::kTimeout.count())
#define QTRY_COMPARE(expr, expected) QTRY_COMPARE_WITH_TIMEOUT(expr, expected, TestWait::kTimeout.count())
