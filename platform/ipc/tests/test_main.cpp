// The test program's main: the channel runs in a Qt event loop, which needs a QCoreApplication before
// any test runs. It replaces the main of GoogleTest's own main library, which is then left unused.

#include <gtest/gtest.h>

#include <QCoreApplication>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
