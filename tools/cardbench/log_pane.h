// The log pane (RichEdit1): report lines are added at its end; its popup menu (PopupMenu1)
// clears, saves as RTF, undoes, selects, cuts, copies and pastes.
#pragma once

#include <QPlainTextEdit>

class QMenu;
class QTimer;

namespace cardbench {

class LogPane : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit LogPane(QWidget* parent = nullptr);

    // Adds one line; a text that ends in CR LF leaves an empty line after it.
    void addLine(const QString& line);

    // The save dialog (SaveDialog1) and, on OK, the pane as an RTF document in the chosen file.
    void saveWithDialog();
    // Writes the pane as RTF to `path`; false when the file cannot be written.
    bool saveAs(const QString& path) const;

    QMenu* popupMenu() const { return popup_; }

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QMenu* popup_;
    // Lines added in quick succession are painted together, at most every kRepaintMs (ten times a second).
    QTimer* repaintHold_;
};

}  // namespace cardbench
