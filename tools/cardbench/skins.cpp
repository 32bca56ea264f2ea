/*
 * Holds six fixed colour sets and turns the chosen one into a single application-wide Qt style
 * sheet. applySkin builds the sheet from a table row, installs it on the application and records
 * the index that currentSkin returns, while skinName reads names from the same table. An index out
 * of range leaves the sheet and the recorded index untouched, and skinName gives an empty string
 * for it.
 */
#include "tools/cardbench/skins.h"

#include <QApplication>

namespace cardbench {

namespace {

// One table row: seven colour strings in #rrggbb form, and a corner radius in pixels that group
// boxes, edits and buttons share.
struct Skin {
    const char* name;
    const char* window;     // window and page background
    const char* panel;      // group boxes, tab pages
    const char* text;
    const char* field;      // edits and the log pane
    const char* buttonTop;  // button gradient
    const char* buttonBottom;
    const char* accent;     // selected tab, frames, menu highlight
    int radius;
};

// Rows are indexed by the skin number that applySkin and skinName take, so index 4 is the row
// named Skin5.
constexpr Skin kSkins[kSkinCount] = {
    {"skin1", "#d4d0c8", "#e4e1da", "#000000", "#ffffff", "#f4f3ee", "#c9c5bb", "#0a246a", 0},
    {"skin2", "#2b2f36", "#353a43", "#e6e6e6", "#1e2126", "#4a515c", "#343940", "#3d8fd1", 4},
    {"skin3", "#d7ead3", "#e8f4e5", "#1d3b17", "#fbfff9", "#b8dbb0", "#8fc483", "#2f7d32", 6},
    {"skin4", "#efe2c6", "#f7eedb", "#3e2a12", "#fffaf0", "#f3d9a4", "#d9b36a", "#a0522d", 3},
    {"Skin5", "#c9d8ea", "#dfe8f4", "#0f2742", "#ffffff", "#eaf1fa", "#a9c1de", "#1f5fa8", 5},
    {"Skin6", "#e4dcef", "#f0ebf7", "#2a1745", "#fdfbff", "#d6c6ec", "#a88bd0", "#6a3fa0", 8},
};

// The seven-argument arg fills %1 to %7 in field order, then the int arg fills the lowest
// placeholder left, %8, with the radius; field (%4) also colours text on selected tabs, pressed
// buttons and highlighted menu items.
QString styleSheet(const Skin& s)
{
    return QStringLiteral(
               "QWidget { background: %1; color: %3; }"
               "QGroupBox { background: %2; border: 1px solid %7; border-radius: %8px; margin-top: 8px; }"
               "QGroupBox::title { subcontrol-origin: margin; left: 6px; padding: 0 2px; }"
               "QTabWidget::pane { background: %2; border: 1px solid %7; }"
               "QTabBar::tab { background: %5; border: 1px solid %7; padding: 3px 8px; }"
               "QTabBar::tab:selected { background: %7; color: %4; }"
               "QLineEdit, QComboBox, QPlainTextEdit { background: %4; color: %3; border: 1px solid %7;"
               " border-radius: %8px; }"
               "QPushButton { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %5, stop:1 %6);"
               " border: 1px solid %7; border-radius: %8px; padding: 2px 8px; }"
               "QPushButton:pressed { background: %7; color: %4; }"
               "QLabel, QCheckBox, QRadioButton { background: transparent; }"
               "QCheckBox::indicator, QRadioButton::indicator { width: 11px; height: 11px; background: %4;"
               " border: 1px solid %7; }"
               "QRadioButton::indicator { border-radius: 6px; }"
               "QCheckBox::indicator:checked, QRadioButton::indicator:checked { background: %7; }"
               "QMenuBar, QMenu, QStatusBar { background: %2; color: %3; }"
               "QMenu::item:selected, QMenuBar::item:selected { background: %7; color: %4; }")
        .arg(QLatin1StringView(s.window), QLatin1StringView(s.panel), QLatin1StringView(s.text),
             QLatin1StringView(s.field), QLatin1StringView(s.buttonTop), QLatin1StringView(s.buttonBottom),
             QLatin1StringView(s.accent))
        .arg(s.radius);
}

int current = -1;

}  // namespace

QString skinName(int index)
{
    return index >= 0 && index < kSkinCount ? QString::fromLatin1(kSkins[index].name) : QString();
}

void applySkin(int index)
{
    if (index < 0 || index >= kSkinCount) return;
    // Set on the application, so it reaches every window, including those opened later; current
    // changes only once the sheet is set.
    qApp->setStyleSheet(styleSheet(kSkins[index]));
    current = index;
}

int currentSkin() { return current; }

}  // namespace cardbench
