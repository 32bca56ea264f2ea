// Both desk tools open their window in the middle of the screen.
#pragma once

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace tools {

inline void centreOnScreen(QWidget& window)
{
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        window.move(screen->availableGeometry().center() - window.rect().center());
}

}  // namespace tools
