#include "tools/cardbench/log_pane.h"

#include "tools/cardbench/widgets.h"
#include "tools/common/rtf_writer.h"

#include <QContextMenuEvent>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>

namespace cardbench {

using widgets::text;

namespace {
// The pane's font; the CJK face is the fallback where the Windows one is missing.
QFont paneFont()
{
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("WenQuanYi Micro Hei")});
    font.setPixelSize(13);
    return font;
}
}  // namespace

namespace {
constexpr int kRepaintMs = 100;
}  // namespace

LogPane::LogPane(QWidget* parent) : QPlainTextEdit(parent), popup_(new QMenu(this)), repaintHold_(new QTimer(this))
{
    repaintHold_->setSingleShot(true);
    repaintHold_->setInterval(kRepaintMs);
    connect(repaintHold_, &QTimer::timeout, this, [this] { setUpdatesEnabled(true); });

    setObjectName(QStringLiteral("RichEdit1"));
    setFont(paneFont());
    setLineWrapMode(QPlainTextEdit::NoWrap);  // both scroll bars
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    popup_->setObjectName(QStringLiteral("PopupMenu1"));
    auto add = [this](const char* name, const char* caption, auto slot) {
        QAction* action = popup_->addAction(text(caption));
        action->setObjectName(QString::fromLatin1(name));
        connect(action, &QAction::triggered, this, slot);
    };
    add("MenuItem1", "清空", [this] { clear(); });
    add("MenuItem2", "保存", [this] { saveWithDialog(); });
    popup_->addSeparator();
    add("N15", "撤消", [this] { undo(); });
    add("N20", "全选", [this] { selectAll(); });
    popup_->addSeparator();
    add("N17", "剪切", [this] { cut(); });
    add("N18", "复制", [this] { copy(); });
    add("N19", "粘贴...", [this] { paste(); });
}

void LogPane::addLine(const QString& line)
{
    QString block = line;
    block.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // A pass of reports adds a line every few milliseconds; painting each one would cost more
    // than the exchanges themselves.
    if (!repaintHold_->isActive()) {
        setUpdatesEnabled(false);
        repaintHold_->start();
    }
    appendPlainText(block);
}

void LogPane::contextMenuEvent(QContextMenuEvent* event)
{
    popup_->exec(event->globalPos());
}

bool LogPane::saveAs(const QString& path) const
{
    return tools::saveRtf(path, toPlainText(), font().family());
}

void LogPane::saveWithDialog()
{
    QFileDialog dialog(this, text("保存接收数据！"), QString(), text("文本文件(.txt) (*.txt)"));
    dialog.setObjectName(QStringLiteral("SaveDialog1"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    const QString path = dialog.selectedFiles().constFirst();
    if (!saveAs(path))
        QMessageBox::critical(this, QStringLiteral("RFID"), QStringLiteral("Cannot create file \"%1\".").arg(path));
}

}  // namespace cardbench
