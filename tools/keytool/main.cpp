#include "tools/keytool/key_change_window.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("Change Key");
    keytool::KeyChangeWindow window;
    // Closing the window ends the program at once, also while an operation waits.
    QObject::connect(&window, &keytool::KeyChangeWindow::closed, [] {
        std::fflush(nullptr);
        std::_Exit(EXIT_SUCCESS);
    });
    window.show();
    return app.exec();
}
