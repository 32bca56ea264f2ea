// Making the form's controls: every one carries the form's component name as its objectName.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QString>
#include <QStringList>

namespace cardbench::widgets {

// The form's texts are UTF-8 in the source.
inline QString text(const char* utf8) { return QString::fromUtf8(utf8); }

QLineEdit* edit(QWidget* parent, const char* name, const char* text);
QPushButton* button(QWidget* parent, const char* name, const char* caption);
QCheckBox* checkBox(QWidget* parent, const char* name, const char* caption);
QRadioButton* radio(QWidget* parent, const char* name, const char* caption, bool chosen = false);
// An editable combo box holding `items`, showing `text`.
QComboBox* combo(QWidget* parent, const char* name, const QStringList& items, const char* text);
QLabel* label(QWidget* parent, const char* text);
QGroupBox* group(QWidget* parent, const char* name, const char* title);

// "00" ... "3f": block numbers as the block combos list them.
QStringList hexItems(int count);

}  // namespace cardbench::widgets
