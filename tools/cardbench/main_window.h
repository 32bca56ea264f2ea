// The workbench's main window (Form1): the page control with its six pages, the log pane,
// the status bar with its clock, the menus, the skins and the help box.
#pragma once

#include "tools/cardbench/workbench.h"

#include <QMainWindow>
#include <QPointer>

class QLabel;
class QTabWidget;
class QTimer;

namespace cardbench {

class HelpBox;
class WorkbenchLogPane;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    Workbench& workbench() { return *workbench_; }
    WorkbenchLogPane& logPane() { return *log_; }

    // Timer1Timer: the date and time into status panel 3.
    void showClock();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenus();
    void buildStatusBar();
    void buildPages();
    // PageControl1Change: a page change ends the repeat loops of CheckBox1 to CheckBox11.
    void untickRepeatBoxes();
    // N5Click: the help box, modal; closed, it is freed and a new one is made next time.
    void showHelp();

    WorkbenchLogPane* log_;
    std::unique_ptr<Workbench> workbench_;
    QTabWidget* pages_ = nullptr;
    QLabel* clockPanel_ = nullptr;
    QTimer* clock_ = nullptr;
    QPointer<HelpBox> help_;
};

}  // namespace cardbench
