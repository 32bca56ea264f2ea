/*
 * Builds an empty page widget that carries only the form's name, TabSheet3.
 */
#include "tools/cardbench/ultralight_page.h"

namespace cardbench {

UltralightPage::UltralightPage(Workbench& /*workbench*/, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TabSheet3"));
}

}  // namespace cardbench
