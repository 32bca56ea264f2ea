/*
 * Builds the workbench's fixed-size main window: a tab control of pages on the left and the log
 * pane, inside a group box, taking the rest. Every page is made from the kPages table with a
 * reference to one Workbench, which is built over the log pane. The menus quit, apply one of the
 * skins or open the help box, and a one-second timer writes the time into the last status panel.
 * Changing page unticks the repeat boxes. Closing the window ends the workbench's loops and then
 * quits the application.
 */
#include "tools/cardbench/main_window.h"

#include "tools/cardbench/help_box.h"
#include "tools/cardbench/log_pane.h"
#include "tools/cardbench/pages/classic_page.h"
#include "tools/cardbench/pages/iso15693_page.h"
#include "tools/cardbench/pages/key_change_page.h"
#include "tools/cardbench/pages/system_page.h"
#include "tools/cardbench/pages/typeb_page.h"
#include "tools/cardbench/pages/ultralight_page.h"
#include "tools/cardbench/skins.h"
#include "tools/cardbench/widgets.h"
#include "tools/common/named.h"
#include "tools/common/screen_centre.h"
#include "tools/common/time_text.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>
#include <QStyleOptionTab>
#include <QStylePainter>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace cardbench {

using widgets::text;

namespace {

// The tab control's fixed size; the constructor derives the tab width from this width.
constexpr int kPageControlWidth = 529;
constexpr int kPageControlHeight = 561;
// Each page change unticks these boxes by object name, and a number with no such box is passed
// over.
constexpr int kRepeatBoxesEndedByPageChange = 11;  // CheckBox1 to CheckBox11

// Adapts each page's constructor to the single function-pointer type that PageSlot stores, so
// kPages can be a constexpr table.
template <typename Page>
QWidget* makePage(Workbench& workbench, QWidget* parent)
{
    return new Page(workbench, parent);
}

// When tabShown is false, the page stays in the control and is reachable by its index, but its tab
// is hidden and disabled.
struct PageSlot {
    const char* caption;
    bool tabShown;
    QWidget* (*make)(Workbench&, QWidget*);
};

// PageControl1, in index order.
constexpr PageSlot kPages[] = {
    {.caption = "修改卡密码设置", .tabShown = true, .make = makePage<KeyChangePage>},
    {.caption = "系统命令", .tabShown = true, .make = makePage<SystemPage>},
    {.caption = "S50/S70", .tabShown = true, .make = makePage<ClassicPage>},
    {.caption = "Ultralight", .tabShown = false, .make = makePage<UltralightPage>},
    {.caption = "ISO14443B", .tabShown = false, .make = makePage<TypeBPage>},
    {.caption = "ISO15693", .tabShown = false, .make = makePage<Iso15693Page>},
};

// The bar draws its current tab even when that tab is hidden, as a caption behind the tab
// row. While the program shows a page without a tab, only the shown tabs are drawn.
class PageTabBar : public QTabBar {
public:
    using QTabBar::QTabBar;

protected:
    // currentIndex() is -1 on an empty bar, and a shown current tab paints correctly by default.
    // Otherwise only the shown tabs are drawn one by one, which leaves out the hidden current tab.
    void paintEvent(QPaintEvent* event) override
    {
        if (currentIndex() < 0 || isTabVisible(currentIndex())) {
            QTabBar::paintEvent(event);
            return;
        }
        QStylePainter painter(this);
        for (int i = 0; i < count(); ++i) {
            if (!isTabVisible(i)) continue;
            QStyleOptionTab tab;
            initStyleOption(&tab, i);
            painter.drawControl(QStyle::CE_TabBarTab, tab);
        }
    }
};

// PageControl1: a hidden tab is also disabled on the bar, since the bar's arrow keys and
// wheel and the pages' Ctrl+Tab pass over disabled tabs only; the program still selects
// such a page by its index.
class PageControl : public QTabWidget {
public:
    explicit PageControl(QWidget* parent) : QTabWidget(parent) { setTabBar(new PageTabBar(this)); }

    // Tabs take their indices in call order, so the order of kPages decides the indices the
    // program selects pages by.
    void addPage(QWidget* page, const QString& caption, bool tabShown)
    {
        const int index = addTab(page, caption);
        tabBar()->setTabVisible(index, tabShown);
        tabBar()->setTabEnabled(index, tabShown);
    }
};

}  // namespace

// log_ is made without a parent and is handed to its group box later. workbench_ is built over
// *log_, which relies on log_ being declared before workbench_, since members are initialised in
// declaration order.
MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                              Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      log_(new WorkbenchLogPane),
      workbench_(std::make_unique<Workbench>(*log_))
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(text("修改卡密码 2017.09"));
    setFixedSize(858, 651);

    auto* central = new QWidget(this);
    auto* layout = new QHBoxLayout(central);
    layout->setContentsMargins(2, 2, 2, 2);
    pages_ = new PageControl(central);
    pages_->setObjectName(QStringLiteral("PageControl1"));
    pages_->setFixedSize(kPageControlWidth, kPageControlHeight);
    layout->addWidget(pages_, 0, Qt::AlignTop);
    QGroupBox* logGroup = widgets::group(central, "GroupBox2", "");
    log_->setParent(logGroup);
    (new QVBoxLayout(logGroup))->addWidget(log_);
    layout->addWidget(logGroup, 1);
    setCentralWidget(central);

    // The pages come last; building them needs pages_ and workbench_ to exist.
    buildMenus();
    buildStatusBar();
    buildPages();

    // FormCreate: tab width, page 0, the fifth skin.
    const int tabWidth = kPageControlWidth / 4 - 1;
    // With a width of 529, tabWidth is 529 / 4 - 1 = 131, so each tab is fixed at 129 px plus its
    // padding.
    pages_->tabBar()->setStyleSheet(QStringLiteral("QTabBar::tab { min-width: %1px; max-width: %1px; padding: 3px 0; }")
                                        .arg(tabWidth - 2));
    pages_->setCurrentIndex(0);
    applySkin(kStartSkin);

    // Made once here; showHelp makes a new one when help_ is null.
    help_ = new HelpBox(this);

    // Ticks once a second; showClock writes into clockPanel_, which buildStatusBar has already
    // set.
    clock_ = new QTimer(this);
    clock_->setObjectName(QStringLiteral("Timer1"));
    connect(clock_, &QTimer::timeout, this, &MainWindow::showClock);
    clock_->start(1000);

    // Centring runs after the fixed size is set, so the final size is the one centred.
    tools::centreOnScreen(*this);
}

// Members are destroyed after this body and before the QMainWindow base deletes its children.
// Without this deletion, workbench_ would be gone while the pages still referred to it.
MainWindow::~MainWindow()
{
    // The pages hold the workbench by reference: they go before it.
    delete centralWidget();
}

void MainWindow::buildMenus()
{
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));
    // Adds an action whose caption goes through text() and gives it the passed name.
    auto item = [](QMenu* menu, const char* name, const char* caption) {
        return tools::named(menu->addAction(text(caption)), name);
    };
    QMenu* system = bar->addMenu(text("系统"));
    connect(item(system, "N4", "退出"), &QAction::triggered, qApp, &QApplication::quit);

    QMenu* skins = bar->addMenu(text("风格选择"));
    // Entry i of names and captions belongs to skin i passed to applySkin, so both arrays hold
    // kSkinCount entries.
    const char* names[kSkinCount] = {"N11", "N12", "N13", "N14", "N51", "N61"};
    const char* captions[kSkinCount] = {"风格1", "风格2", "风格3", "风格4", "风格5", "风格6"};
    for (int i = 0; i < kSkinCount; ++i)
        connect(item(skins, names[i], captions[i]), &QAction::triggered, this, [i] { applySkin(i); });

    QMenu* about = bar->addMenu(text("关于"));
    connect(item(about, "N5", "帮助"), &QAction::triggered, this, &MainWindow::showHelp);
}

void MainWindow::buildStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar1"));
    bar->setSizeGripEnabled(false);
    struct Panel {
        const char* text;
        int width;
    } panels[] = {{.text = "  RFID", .width = 150},
                  {.text = "", .width = 30},
                  {.text = " 修改卡密码 V 2.0", .width = 400},
                  {.text = "", .width = 200}};
    // The loop leaves clockPanel_ at the last panel, the empty 200-pixel one, which showClock
    // fills.
    for (int i = 0; i < 4; ++i) {
        auto* panel = new QLabel(text(panels[i].text), bar);
        panel->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        panel->setFixedWidth(panels[i].width);
        bar->addWidget(panel);
        clockPanel_ = panel;
    }
}

void MainWindow::buildPages()
{
    // pages_ is the PageControl made in the constructor, so the static_cast holds.
    auto* pages = static_cast<PageControl*>(pages_);
    for (const PageSlot& slot : kPages) pages->addPage(slot.make(*workbench_, pages), text(slot.caption), slot.tabShown);
    // Connected only after the pages are added, so the index change from the first addTab does not
    // call untickRepeatBoxes.
    connect(pages_, &QTabWidget::currentChanged, this, &MainWindow::untickRepeatBoxes);
}

void MainWindow::untickRepeatBoxes()
{
    // findChild searches all of the window's descendants, so boxes on any page are unticked,
    // whether that page's tab is shown or not.
    for (int n = 1; n <= kRepeatBoxesEndedByPageChange; ++n) {
        if (auto* box = findChild<QCheckBox*>(QStringLiteral("CheckBox%1").arg(n))) box->setChecked(false);
    }
}

void MainWindow::showClock()
{
    // The text comes from tools::statusClockText for the current local date and time.
    clockPanel_->setText(tools::statusClockText(QDateTime::currentDateTime()));
}

void MainWindow::showHelp()
{
    // exec() shows the box modally and returns only once it is closed.
    if (!help_) help_ = new HelpBox(this);
    help_->exec();
    delete help_;
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // FormClose: the program ends with its main window.
    event->accept();
    // The workbench's loops are ended before quit(), while the pages and the log still exist.
    workbench_->endLoops();
    qApp->quit();
}

}  // namespace cardbench
