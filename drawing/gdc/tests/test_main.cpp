// The test program's main: fonts and the screen back end need a QGuiApplication before any test runs.
// It replaces the main of GoogleTest's own main library, which is then left unused.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <clocale>

int main(int argc, char** argv) {
    // No display is needed: the tests paint into images. Test discovery runs the program too.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Making the application adopts the environment's locale; nothing here may depend on it.
    std::setlocale(LC_ALL, "C");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
