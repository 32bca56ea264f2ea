#include "tools/cardbench/serial_panel.h"

#include "tools/cardbench/widgets.h"
#include "tools/cardbench/workbench.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace cardbench {

using namespace widgets;

SerialPanel::SerialPanel(Workbench& workbench, QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);

    QGroupBox* serial = group(this, "GroupBox1", "通讯信息");
    auto* serialRow = new QHBoxLayout(serial);
    serialRow->addWidget(label(serial, "当前机器ID号：  "));
    auto* setadd = new QComboBox(serial);
    setadd->setObjectName(QStringLiteral("setadd"));
    setadd->addItems(hexItems(0x21));
    setadd->setMaxVisibleItems(9);
    setadd->setCurrentIndex(0);
    serialRow->addWidget(setadd);
    workbench.setAddressSelector(setadd);
    layout->addWidget(serial);

    layout->addWidget(group(this, "GroupBox5", "发送信息"));

    QGroupBox* modes = group(this, "GroupBox4", "读卡状态切换");
    auto* modeRow = new QHBoxLayout(modes);
    modeRow->addWidget(radio(modes, "RadioButton3", "读写状态", true));
    QRadioButton* debug = radio(modes, "RadioButton4", "USB数据调试状态状态            ");
    modeRow->addWidget(debug);
    modeRow->addWidget(radio(modes, "RadioButton19", "自动检测卡状态"));
    connect(debug, &QRadioButton::toggled, this, [&workbench](bool on) { workbench.setDebugMode(on); });
    layout->addWidget(modes);
}

}  // namespace cardbench
