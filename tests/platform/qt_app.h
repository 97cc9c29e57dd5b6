// The one QApplication of a Qt test program, made on first use (the tests run on the offscreen
// platform). It is left alive to the end of the program so that no widget outlives it.
#pragma once

#include <QApplication>

namespace tarn::test {

inline QApplication& TestApp() {
    static int argc = 1;
    static char name[] = "tarn-test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

}  // namespace tarn::test
