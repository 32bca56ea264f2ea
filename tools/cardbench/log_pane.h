// The log pane (RichEdit1): report lines are added at its end; its popup menu (PopupMenu1)
// clears, saves as RTF, undoes, selects, cuts, copies and pastes.
#pragma once

#include "tools/common/log_pane.h"

namespace cardbench {

class WorkbenchLogPane : public tools::LogPane {
    Q_OBJECT
public:
    explicit WorkbenchLogPane(QWidget* parent = nullptr);
};

}  // namespace cardbench
