// The desk tools' log pane: report lines added at its end, some in a colour; a popup menu; and
// saving the whole pane as an RTF document through a save dialog.
#pragma once

#include <QColor>
#include <QPlainTextEdit>
#include <QString>

#include <optional>
#include <span>

class QMenu;
class QTimer;

namespace tools {

enum class LogAction { Clear, Save, Undo, SelectAll, Cut, Copy, Paste, Separator };

struct LogMenuItem {
    const char* objectName;  // the form's name; may be null for a separator
    const char* caption;     // UTF-8
    LogAction action;
};

struct LogPaneSetup {
    const char* objectName;
    std::span<const LogMenuItem> menu;
    const char* saveTitle;     // UTF-8
    const char* saveFilter;    // a Qt name filter, UTF-8
    const char* messageTitle;  // the caption of the box that says a file cannot be written
};

class LogPane : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit LogPane(const LogPaneSetup& setup, QWidget* parent = nullptr);

    // Adds one line, in `colour` when one is given; a text that ends in CR LF leaves an empty
    // line after it.
    void addLine(const QString& line, const QColor& colour = {});

    // The save dialog (SaveDialog1) and, on OK, the pane as an RTF document in the chosen file,
    // under the name as typed.
    void saveWithDialog();
    // Writes the pane as RTF to `path`; false when the file cannot be written.
    bool saveAs(const QString& path) const;

    QMenu* popupMenu() const { return popup_; }

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QMenu* popup_;
    QTimer* repaintHold_;  // lines added in quick succession are painted together
    QString saveTitle_;
    QString saveFilter_;
    QString messageTitle_;
};

// The save dialog both tools show (Qt's own widget, so tests can fill it): the chosen path, or
// nothing when the user cancels.
std::optional<QString> chooseSaveFile(QWidget* parent, const QString& title, const QString& filter);

}  // namespace tools
