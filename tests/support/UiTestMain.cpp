// main() of the window tests: one QApplication for the whole run (not built for a listing of the tests).
#include <QApplication>
#include <cstdlib>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    // The dialog fonts resolve through the project's aliases; message boxes are answered by each test's hook.
    setenv("FONTCONFIG_FILE", VELTA_TEST_FONTCONFIG, 1);
    unsetenv("VELTA_TEST_MSGBOX");
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
