/*
 * Implements the log pane, a plain-text editor that addLine appends to. Painting is held off for
 * 100 ms after the first line of a burst, so the burst is painted at once. The popup menu is built
 * from a table of items, each wired to one editor slot. Saving turns each text block's fragments,
 * with their colours, into RTF paragraphs for saveRtf. chooseSaveFile shows the save dialog both
 * tools use.
 */
#include "tools/common/log_pane.h"

#include "tools/common/rtf_writer.h"

#include <QContextMenuEvent>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QTextBlock>
#include <QTimer>

namespace tools {

namespace {
constexpr int kRepaintMs = 100;  // at most ten paints a second while lines keep coming
}  // namespace

LogPane::LogPane(const LogPaneSetup& setup, QWidget* parent)
    : QPlainTextEdit(parent),
      popup_(new QMenu(this)),
      repaintHold_(new QTimer(this)),
      saveTitle_(QString::fromUtf8(setup.saveTitle)),
      saveFilter_(QString::fromUtf8(setup.saveFilter)),
      messageTitle_(QString::fromUtf8(setup.messageTitle))
{
    setObjectName(QString::fromLatin1(setup.objectName));
    repaintHold_->setSingleShot(true);
    repaintHold_->setInterval(kRepaintMs);
    // This timeout is the only place painting is switched back on. addLine switches painting off
    // and starts the timer only when the timer is idle.
    connect(repaintHold_, &QTimer::timeout, this, [this] { setUpdatesEnabled(true); });

    popup_->setObjectName(QStringLiteral("PopupMenu1"));
    for (const LogMenuItem& item : setup.menu) {
        // A separator still yields an action, so the object name and the switch below apply to it
        // as well; its caption goes unused.
        QAction* action = item.action == LogAction::Separator ? popup_->addSeparator()
                                                              : popup_->addAction(QString::fromUtf8(item.caption));
        // A null objectName leaves the action unnamed.
        if (item.objectName) action->setObjectName(QString::fromLatin1(item.objectName));
        switch (item.action) {
        case LogAction::Clear: connect(action, &QAction::triggered, this, &QPlainTextEdit::clear); break;
        case LogAction::Save: connect(action, &QAction::triggered, this, &LogPane::saveWithDialog); break;
        case LogAction::Undo: connect(action, &QAction::triggered, this, &QPlainTextEdit::undo); break;
        case LogAction::SelectAll: connect(action, &QAction::triggered, this, &QPlainTextEdit::selectAll); break;
        // A read-only pane passes a cut or a paste on and keeps its text.
        case LogAction::Cut: connect(action, &QAction::triggered, this, &QPlainTextEdit::cut); break;
        case LogAction::Copy: connect(action, &QAction::triggered, this, &QPlainTextEdit::copy); break;
        case LogAction::Paste: connect(action, &QAction::triggered, this, &QPlainTextEdit::paste); break;
        case LogAction::Separator: break;
        }
    }
}

void LogPane::addLine(const QString& line, const QColor& colour)
{
    // A pass of reports adds a line every few milliseconds; painting each one would cost more
    // than the exchanges themselves.
    if (!repaintHold_->isActive()) {
        setUpdatesEnabled(false);
        repaintHold_->start();
    }
    if (colour.isValid()) {
        QTextCharFormat coloured;
        coloured.setForeground(colour);
        // The colour is set as the current format before the append and reset to an empty format
        // after it, so it is not left in force for later text.
        setCurrentCharFormat(coloured);
    }
    QString block = line;
    // Only CR LF pairs are folded to LF; each LF that remains starts its own block in the pane.
    block.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    appendPlainText(block);
    if (colour.isValid()) setCurrentCharFormat(QTextCharFormat());
}

void LogPane::contextMenuEvent(QContextMenuEvent* event)
{
    // exec blocks until the menu closes. The base handler is never called, so the editor's own
    // context menu never appears.
    popup_->exec(event->globalPos());
}

bool LogPane::saveAs(const QString& path) const
{
    // Each block is a paragraph; its fragments keep their colours (the red report lines).
    std::vector<RtfParagraph> paragraphs;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        RtfParagraph& paragraph = paragraphs.emplace_back();
        for (auto piece = block.begin(); !piece.atEnd(); ++piece) {
            const QTextCharFormat format = piece.fragment().charFormat();
            // A fragment with no foreground brush gets an invalid colour, which rtfDocument writes
            // as \cf0.
            const QColor colour = format.hasProperty(QTextFormat::ForegroundBrush) ? format.foreground().color() : QColor();
            paragraph.push_back({piece.fragment().text(), colour});
        }
    }
    // The pane's font family names the RTF document's font.
    return saveRtf(path, paragraphs, font().family());
}

void LogPane::saveWithDialog()
{
    const std::optional<QString> path = chooseSaveFile(this, saveTitle_, saveFilter_);
    // Cancel returns silently. A failed write shows a critical box that names the path.
    if (!path) return;
    if (!saveAs(*path)) QMessageBox::critical(this, messageTitle_, QStringLiteral("Cannot create file \"%1\".").arg(*path));
}

std::optional<QString> chooseSaveFile(QWidget* parent, const QString& title, const QString& filter)
{
    QFileDialog dialog(parent, title, QString(), filter);
    dialog.setObjectName(QStringLiteral("SaveDialog1"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // An existing file is replaced without asking, and saveRtf replaces it as well.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    // A dialog accepted with no file selected is treated as a cancel.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

}  // namespace tools
