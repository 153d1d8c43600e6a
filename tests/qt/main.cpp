// Runs the Qt frontend's tests inside one QApplication, offscreen unless
// told otherwise, with the window's font and style.
#include <gtest/gtest.h>

#include <QApplication>

#include "support/TestEnvironment.h"
#include "views/WindowFont.h"

int main(int argc, char** argv) {
    isdnta::test::enterTestEnvironment();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    isdnta::qt::WindowFont::apply(app);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
