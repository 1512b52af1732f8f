// The test program's main: the dialogs need a QApplication before any test runs. It replaces the main of
// GoogleTest's own main library, which is then left unused.

#include <gtest/gtest.h>

#include <QApplication>
#include <clocale>

int main(int argc, char** argv) {
    // No display is needed: the dialogs are driven through their widgets. Test discovery runs it too.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Making the application adopts the environment's locale; the tests set the one they need.
    std::setlocale(LC_ALL, "C");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
