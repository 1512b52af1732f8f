// The test program's main: the launch manager waits for its children's answers in a local event loop,
// which needs a QCoreApplication (and nothing more: no window is made here).

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <clocale>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Making the application adopts the environment's locale; the tests set the one they need.
    std::setlocale(LC_ALL, "C");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
