// The serial driver's worker thread needs a QCoreApplication to exist; the
// tests themselves never run the main thread's loop.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "support/TestEnvironment.h"

int main(int argc, char** argv) {
    isdnta::test::enterTestEnvironment();
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
