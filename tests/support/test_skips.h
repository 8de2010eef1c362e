// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// QtTest ends with 0 when a test skipped, so ctest would call it passed. A test that skips what it
// cannot check here uses OSTREL_SKIP, and its main ends with testskips::exitCode: kSkipped (the
// SKIP_RETURN_CODE its ctest entry declares) when something was skipped and nothing failed, so the
// run shows what it did not test.
#ifndef TEST_SKIPS_H
#define TEST_SKIPS_H

#include <QtTest>

namespace testskips {

constexpr int kSkipped = 77;

inline bool &anySkipped()
{
    static bool skipped = false;
    return skipped;
}

// The exit code for a QTest::qExec result.
inline int exitCode(int failures)
{
    return failures == 0 && anySkipped() ? kSkipped : failures;
}

} // namespace testskips

#define OSTREL_SKIP(reason)                                                                                            \
    do {                                                                                                               \
        testskips::anySkipped() = true;                                                                                \
        QSKIP(reason);                                                                                                 \
    } while (false)

// QTEST_MAIN for a widgets test, with the skip-aware exit code.
#define OSTREL_TEST_MAIN(TestObject)                                                                                   \
    int main(int argc, char **argv)                                                                                    \
    {                                                                                                                  \
        QApplication app(argc, argv);                                                                                  \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                                       \
        TestObject tc;                                                                                                 \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                     \
        return testskips::exitCode(QTest::qExec(&tc, argc, argv));                                                     \
    }

#endif
