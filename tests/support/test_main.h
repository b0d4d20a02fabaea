#pragma once

// The entry of every Qt Test program here. A test source ends with VT_TEST_MAIN(Class) (a
// QGuiApplication), VT_TEST_WIDGETS_MAIN(Class) (a QApplication) or VT_TEST_GUILESS_MAIN(Class)
// (a QCoreApplication) instead of Qt's QTEST_*MAIN: that registers the class with the shared
// main (test_main.cpp), so one executable can hold several test classes. The program runs one of
// them, named by its first argument (the class or the source's path below tests/); a program that
// holds one class runs it without one. Qt Test's own arguments follow as usual.

#include <QCoreApplication>
#include <QTest>
#if defined(QT_GUI_LIB)
#include <QGuiApplication>
#endif
#if defined(QT_WIDGETS_LIB)
#include <QApplication>
#endif

#include "time_scale.h"

// Every QTRY_* waits up to its limit times the run's time scale (time_scale.h), so the limits
// written for a plain run also hold under memcheck. Qt's own definition but for the scaling.
#undef QTRY_IMPL
// clang-format off
#define QTRY_IMPL(expr, timeout) \
    const int qt_test_timeoutValue = vt::test::scaledMs(timeout); \
    const int qt_test_step = qt_test_timeoutValue < 350 ? qt_test_timeoutValue / 7 + 1 : 50; \
    { QTRY_LOOP_IMPL(expr, qt_test_timeoutValue, qt_test_step) } \
    QTRY_TIMEOUT_DEBUG_IMPL(expr, qt_test_timeoutValue, qt_test_step)
// clang-format on

namespace vt::test {

struct TestEntry {
    const char* className;
    const char* file;
    // Makes the application and the test object as Qt's QTEST_*MAIN would, and runs it.
    int (*run)(int argc, char** argv);
};

// Adds the class to this program's tests; returns a token for the static initialiser.
int registerTest(const TestEntry& entry);

// Ends the program with stacks when it runs past VANTORELL_TEST_DEADLINE_S (set by CTest).
void watchDeadline();

template <typename App, typename TestObject> int runTest(int argc, char** argv, const char* file)
{
    QTest::Internal::callInitMain<TestObject>();
    App app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestObject test;
    QTest::setMainSourcePath(file);
    watchDeadline();
    return QTest::qExec(&test, argc, argv);
}

} // namespace vt::test

#define VT_TEST_CONCAT2_(a, b) a##b
#define VT_TEST_CONCAT_(a, b) VT_TEST_CONCAT2_(a, b)
#define VT_TEST_REGISTER_(TestObject, App)                                                         \
    namespace {                                                                                    \
    [[maybe_unused]] const int VT_TEST_CONCAT_(vtTestRegistered, __COUNTER__)                      \
        = vt::test::registerTest({ #TestObject, __FILE__, [](int argc, char** argv) {              \
                                      return vt::test::runTest<App, TestObject>(                   \
                                          argc, argv, __FILE__);                                   \
                                  } });                                                            \
    }

#define VT_TEST_MAIN(TestObject) VT_TEST_REGISTER_(TestObject, QGuiApplication)
#define VT_TEST_WIDGETS_MAIN(TestObject) VT_TEST_REGISTER_(TestObject, QApplication)
#define VT_TEST_GUILESS_MAIN(TestObject) VT_TEST_REGISTER_(TestObject, QCoreApplication)
