// Test main of every test executable: the offscreen platform, a private home
// for the whole process, then GoogleTest.

#include "tests/common/TestEnv.h"

#include <QApplication>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

int main(int argc, char **argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    testing::InitGoogleMock(&argc, argv);
    limnoro::test::IsolatedHome home; // before QApplication reads any folder
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
