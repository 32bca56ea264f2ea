/*
 * Test helpers that drive Qt widgets as a user would. Clicks arrive as mouse events where a widget
 * is shown, ink is counted in a widget's grabbed picture, and a polling timer answers a modal
 * dialog. runSuite sets the platform before the application and GoogleTest start.
 */
#include "qt_helpers.h"

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QTest>
#include <QTimer>

#include <cstdlib>

namespace tools_test {

void clickControl(QAbstractButton& control)
{
    // A hidden widget takes no mouse events, so click() stands in.
    if (!control.isVisible()) {
        control.click();
        return;
    }
    // Eight pixels in, or the middle of a narrower control, lands on a check box's or radio's
    // indicator.
    QTest::mouseClick(&control, Qt::LeftButton, {}, QPoint(std::min(8, control.width() / 2), control.height() / 2));
}

int inkPixels(QWidget& widget, const QRect& area, QPalette::ColorRole inkRole, QPalette::ColorRole paperRole)
{
    const QColor ink = widget.palette().color(inkRole);
    const QColor paper = widget.palette().color(paperRole);
    const auto distance = [](QColor a, QColor b) {
        // The sum of the three channel differences; alpha is ignored.
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
    };
    const QImage picture = widget.grab(area).toImage();
    int count = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QColor pixel = picture.pixelColor(x, y);
            // A pixel equally far from both colours counts as paper.
            if (distance(pixel, ink) < distance(pixel, paper)) ++count;
        }
    return count;
}

std::unique_ptr<QTimer> whenModalOpens(std::function<void(QWidget*)> action)
{
    auto poll = std::make_unique<QTimer>();
    poll->setInterval(5);
    QObject::connect(poll.get(), &QTimer::timeout, [timer = poll.get(), action] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible()) return;
        // The timer stops before the action runs, so the action runs once even if it opens another
        // modal.
        timer->stop();
        action(modal);
    });
    poll->start();
    return poll;
}

void whenModal(std::function<void(QWidget*)> action)
{
    // Owned by the application, so a watcher whose test ends first goes with it.
    QTimer* watcher = whenModalOpens(std::move(action)).release();
    watcher->setParent(QCoreApplication::instance());
    // If no dialog comes within two seconds, the watcher is deleted and the action never runs.
    QTimer::singleShot(2000, watcher, [watcher] { watcher->deleteLater(); });
}

int runSuite(int argc, char** argv, const QString& applicationName)
{
    // Offscreen, unless READER_TEST_PLATFORM names another: the windows platform under wine
    // with a display draws with the prefix's own fonts.
    const QByteArray platform = qgetenv("READER_TEST_PLATFORM");
    qputenv("QT_QPA_PLATFORM", platform.isEmpty() ? QByteArray("offscreen") : platform);
    QApplication app(argc, argv);
    QApplication::setApplicationName(applicationName);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

}  // namespace tools_test
