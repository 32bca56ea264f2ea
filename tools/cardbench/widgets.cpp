/*
 * Factories for the form's controls: each one creates the widget under the given parent, converts
 * its UTF-8 caption or content with text, and passes it through named with the form's component
 * name. The Qt parent owns each widget, so callers keep only the returned pointers.
 */
#include "tools/cardbench/widgets.h"

#include "tools/common/log_pane.h"
#include "tools/common/named.h"

#include <QHBoxLayout>

namespace cardbench::widgets {

using tools::named;

QLineEdit* edit(QWidget* parent, const char* name, const char* content)
{
    return named(new QLineEdit(text(content), parent), name);
}

QPushButton* button(QWidget* parent, const char* name, const char* caption)
{
    return named(new QPushButton(text(caption), parent), name);
}

QCheckBox* checkBox(QWidget* parent, const char* name, const char* caption)
{
    return named(new QCheckBox(text(caption), parent), name);
}

QRadioButton* radio(QWidget* parent, const char* name, const char* caption, bool chosen)
{
    auto* r = named(new QRadioButton(text(caption), parent), name);
    r->setChecked(chosen);
    return r;
}

// The radios get a fresh margin-free container as their parent instead of parent, so Qt's
// auto-exclusivity groups just these two; the caller reaches the container only through their
// parentWidget().
std::pair<QRadioButton*, QRadioButton*> radioPair(QWidget* parent, const char* first, const char* firstCaption,
                                                  const char* second, const char* secondCaption)
{
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    QRadioButton* a = radio(box, first, firstCaption, true);
    QRadioButton* b = radio(box, second, secondCaption);
    row->addWidget(a);
    row->addWidget(b);
    return {a, b};
}

// Not editable, so the current index names one of items; with an empty list, setCurrentIndex(0)
// leaves it at -1.
QComboBox* dropDownList(QWidget* parent, const char* name, const QStringList& items)
{
    auto* c = named(new QComboBox(parent), name);
    c->addItems(items);
    c->setCurrentIndex(0);
    return c;
}

QComboBox* combo(QWidget* parent, const char* name, const QStringList& items, const char* content)
{
    auto* c = named(new QComboBox(parent), name);
    c->setEditable(true);
    c->addItems(items);
    // The shown text need not be one of items: on an editable combo, setCurrentText sets the edit
    // text.
    c->setCurrentText(text(content));
    return c;
}

QLabel* label(QWidget* parent, const char* content)
{
    return new QLabel(text(content), parent);
}

QGroupBox* group(QWidget* parent, const char* name, const char* title)
{
    return named(new QGroupBox(text(title), parent), name);
}

std::optional<QString> chooseSaveFile(QWidget* parent)
{
    return tools::chooseSaveFile(parent, text("保存接收数据！"), text("文本文件(.txt) (*.txt)"));
}

QFrame* thinPanel(QWidget* parent, const char* name)
{
    auto* panel = new QFrame(parent);
    // A panel without a name keeps an empty objectName.
    if (name) named(panel, name);
    panel->setFrameShape(QFrame::HLine);
    return panel;
}

QStringList hexItems(int count)
{
    QStringList items;
    // Two lowercase hex digits, zero-padded: a count of 64 gives 00, 01 … 0a … 3f; counts past 256
    // give three digits.
    for (int i = 0; i < count; ++i) items << QStringLiteral("%1").arg(i, 2, 16, QLatin1Char('0'));
    return items;
}

}  // namespace cardbench::widgets
