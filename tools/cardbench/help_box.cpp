/*
 * Builds the help dialog: a window fixed at 448 by 261 holding a bordered panel, with one label
 * centred in it.
 */
#include "tools/cardbench/help_box.h"

#include "tools/cardbench/widgets.h"

#include <QFrame>
#include <QVBoxLayout>

namespace cardbench {

HelpBox::HelpBox(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint)
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("RFID"));
    setFixedSize(448, 261);
    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFrameShape(QFrame::Panel);
    QLabel* line = widgets::label(panel, "USB 读卡器智能设置              ");
    line->setObjectName(QStringLiteral("Label1"));
    // The label keeps its font family and takes a size of 24 pixels, not points.
    QFont font = line->font();
    font.setPixelSize(24);
    line->setFont(font);
    (new QVBoxLayout(panel))->addWidget(line, 0, Qt::AlignCenter);
    (new QVBoxLayout(this))->addWidget(panel);
}

}  // namespace cardbench
