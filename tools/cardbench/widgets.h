// Making the form's controls: every one carries the form's component name as its objectName.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace cardbench::widgets {

// The form's texts are UTF-8 in the source.
inline QString text(const char* utf8) { return QString::fromUtf8(utf8); }

QLineEdit* edit(QWidget* parent, const char* name, const char* text);
QPushButton* button(QWidget* parent, const char* name, const char* caption);
QCheckBox* checkBox(QWidget* parent, const char* name, const char* caption);
QRadioButton* radio(QWidget* parent, const char* name, const char* caption, bool chosen = false);
// Two radios in a box of their own, so that exactly one of them is chosen; the first at start.
// The box is the radios' parent widget.
std::pair<QRadioButton*, QRadioButton*> radioPair(QWidget* parent, const char* first, const char* firstCaption,
                                                  const char* second, const char* secondCaption);
// An editable combo box holding `items`, showing `text`.
QComboBox* combo(QWidget* parent, const char* name, const QStringList& items, const char* text);
// A drop-down list (no typed text) holding `items`, the first chosen.
QComboBox* dropDownList(QWidget* parent, const char* name, const QStringList& items);
QLabel* label(QWidget* parent, const char* text);
QGroupBox* group(QWidget* parent, const char* name, const char* title);
// A thin panel that separates rows and does nothing; `name` may be null.
QFrame* thinPanel(QWidget* parent, const char* name);

// SaveDialog1 ("保存接收数据！", text files): the chosen path, or nothing when cancelled.
std::optional<QString> chooseSaveFile(QWidget* parent);

// "00" ... "3f": block numbers as the block combos list them.
QStringList hexItems(int count);

}  // namespace cardbench::widgets
