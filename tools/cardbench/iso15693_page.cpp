/*
 * An empty page; only its object name is set, and the workbench is unused.
 */
#include "tools/cardbench/iso15693_page.h"

namespace cardbench {

Iso15693Page::Iso15693Page(Workbench& /*workbench*/, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TabSheet6"));
}

}  // namespace cardbench
