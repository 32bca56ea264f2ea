/*
 * Sets up the workbench's log pane on the common tools::LogPane. The menu table and setup are
 * passed to the base constructor, then the pane gets a font, no wrapping and both scroll bars
 * always on.
 */
#include "tools/cardbench/log_pane.h"

namespace cardbench {

namespace {

using tools::LogAction;

// Entries with a null name are separators; each of the rest pairs an object name and a caption
// with the action it runs.
constexpr tools::LogMenuItem kMenu[] = {
    {"MenuItem1", "清空", LogAction::Clear},
    {"MenuItem2", "保存", LogAction::Save},
    {nullptr, "", LogAction::Separator},
    {"N15", "撤消", LogAction::Undo},
    {"N20", "全选", LogAction::SelectAll},
    {nullptr, "", LogAction::Separator},
    {"N17", "剪切", LogAction::Cut},
    {"N18", "复制", LogAction::Copy},
    {"N19", "粘贴...", LogAction::Paste},
};

constexpr tools::LogPaneSetup kSetup{"RichEdit1", kMenu, "保存接收数据！", "文本文件(.txt) (*.txt)", "RFID"};

// The pane's font; the CJK face is the fallback where the Windows one is missing.
QFont paneFont()
{
    // setFamilies tries the faces in order, and the size is given in pixels.
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("WenQuanYi Micro Hei")});
    font.setPixelSize(13);
    return font;
}

}  // namespace

WorkbenchLogPane::WorkbenchLogPane(QWidget* parent) : tools::LogPane(kSetup, parent)
{
    setFont(paneFont());
    setLineWrapMode(QPlainTextEdit::NoWrap);  // both scroll bars
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

}  // namespace cardbench
