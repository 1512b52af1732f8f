// The test program's main: the PCD bar writes its legend, and text needs a QGuiApplication before any
// test runs (no window: the bars draw into images). It replaces the main of GoogleTest's own main
// library, which is then left unused.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <clocale>

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Making the application adopts the environment's locale; the tests set the one they need.
    std::setlocale(LC_ALL, "C");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
