// A short demonstration of the workbench against the virtual reader, driven as the GUI tests
// drive it: read the reader's serial number, read block 4, change sector 1's keys, read
// block 4 again with the new Key A. Leaves a screenshot and the saved log in the folder given.
#include "tools/cardbench/log_pane.h"
#include "tools/cardbench/main_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <cstdio>

namespace {

template <typename W>
W* control(QWidget& window, const char* name)
{
    W* widget = window.findChild<W*>(QString::fromLatin1(name));
    if (!widget) {
        std::fprintf(stderr, "no control %s\n", name);
        std::exit(1);
    }
    return widget;
}

void click(QWidget& window, const char* name)
{
    auto* button = control<QAbstractButton>(window, name);
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    QTest::qWait(150);  // lets the user of a screen see each step
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("RFID"));
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("."));
    const QString newKeyA = QStringLiteral("A1 A2 A3 A4 A5 A6");
    const QString newKeyB = QStringLiteral("B1 B2 B3 B4 B5 B6");

    cardbench::MainWindow window;
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) return 1;
    auto* pages = control<QTabWidget>(window, "PageControl1");

    pages->setCurrentIndex(1);
    click(window, "Button14");  // the reader's address and serial number

    pages->setCurrentIndex(2);
    control<QComboBox>(window, "ComboBox3")->setCurrentText(QStringLiteral("04"));
    control<QComboBox>(window, "ComboBox6")->setCurrentText(QStringLiteral("01"));
    click(window, "Button8");  // block 4 with the transport key

    pages->setCurrentIndex(0);
    control<QLineEdit>(window, "Edit26")->setText(newKeyA);
    control<QLineEdit>(window, "Edit29")->setText(newKeyB);
    control<QCheckBox>(window, "CheckBox17")->setChecked(true);
    click(window, "Button24");  // sector 1's trailer

    pages->setCurrentIndex(2);
    control<QComboBox>(window, "ComboBox4")->setCurrentText(newKeyA);
    click(window, "Button8");  // block 4 again, with the new Key A

    const QString screenshot = out.filePath(QStringLiteral("cardbench.png"));
    const QString log = out.filePath(QStringLiteral("cardbench-log.rtf"));
    if (!window.grab().save(screenshot) || !window.logPane().saveAs(log)) return 1;
    std::printf("%s", window.logPane().toPlainText().toUtf8().constData());
    std::printf("\nscreenshot: %s\nsaved log:  %s\n", qPrintable(QDir::current().relativeFilePath(screenshot)),
                qPrintable(QDir::current().relativeFilePath(log)));
    return 0;
}
