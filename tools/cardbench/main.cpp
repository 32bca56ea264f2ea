// The workbench: one main window and its help box.
#include "tools/cardbench/main_window.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("RFID"));
    cardbench::MainWindow window;
    window.show();
    return QApplication::exec();
}
