// Every widget of both tools carries its form's component name as its objectName.
#pragma once

#include <QObject>
#include <QString>

namespace tools {

template <typename W>
W* named(W* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

}  // namespace tools
