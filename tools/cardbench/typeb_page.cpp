/*
 * Builds an empty page whose only setting is its object name.
 */
#include "tools/cardbench/typeb_page.h"

namespace cardbench {

TypeBPage::TypeBPage(Workbench& /*workbench*/, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TabSheet5"));
}

}  // namespace cardbench
