#include "cardbench_fixture.h"

#include "tools/cardbench/log_pane.h"

#include <QApplication>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

namespace tools_test {

QString u8(const char* text) { return QString::fromUtf8(text); }

QString withTimeAsT(const QString& line)
{
    static const QRegularExpression time(QStringLiteral("(0[1-9]|1[0-2]):[0-5]\\d:[0-5]\\d (AM|PM)"));
    QString copy = line;
    return copy.replace(time, QStringLiteral("T"));
}

void whenModal(std::function<void(QWidget*)> action)
{
    auto tries = std::make_shared<int>(0);
    auto check = std::make_shared<std::function<void()>>();
    *check = [action, tries, check] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            *check = nullptr;  // breaks the self-reference
            action(modal);
        } else if (++*tries < 200) {
            QTimer::singleShot(10, *check);
        }
    };
    QTimer::singleShot(0, *check);
}

void Workbench::SetUp()
{
    resetReader();
    window = std::make_unique<cardbench::MainWindow>();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
}

void Workbench::unplugReader()
{
    simControl("script shortwrite");
    unplugged_ = std::make_unique<QTimer>();
    QObject::connect(unplugged_.get(), &QTimer::timeout, [] { simControl("script shortwrite"); });
    unplugged_->start(5);
}

void Workbench::plugReader()
{
    unplugged_.reset();
    simControl("script clear");
    resetReader();
}

void Workbench::whenRequests(std::size_t count, std::function<void()> action)
{
    auto watch = std::make_unique<QTimer>();
    QTimer* timer = watch.get();
    QObject::connect(timer, &QTimer::timeout, [timer, count, action] {
        if (requests().size() < count) return;
        timer->stop();
        action();
    });
    timer->start(5);
    watches_.push_back(std::move(watch));
}

void Workbench::TearDown()
{
    watches_.clear();
    unplugged_.reset();
    window.reset();
    QApplication::processEvents();
}

void Workbench::click(const char* name)
{
    auto* control = find<QAbstractButton>(name);
    if (!control) return;
    if (!control->isVisible()) {
        // Controls on pages not shown are clicked as the program clicks them.
        control->click();
        return;
    }
    QTest::mouseClick(control, Qt::LeftButton, {}, control->rect().center());
}

void Workbench::setText(const char* name, const QString& text)
{
    if (auto* edit = find<QLineEdit>(name)) edit->setText(text);
}

void Workbench::selectPage(int index)
{
    find<QTabWidget>("PageControl1")->setCurrentIndex(index);
}

QStringList Workbench::logLines() const
{
    QStringList lines = window->logPane().toPlainText().split(u'\n');
    for (QString& line : lines) line = withTimeAsT(line);
    return lines;
}

QStringList Workbench::newLogLines()
{
    QStringList lines = logLines();
    if (lines == QStringList{QString()}) lines.clear();
    QStringList fresh = lines.mid(seenLines_);
    seenLines_ = lines.size();
    return fresh;
}

void Workbench::after(int ms, std::function<void()> action)
{
    QTimer::singleShot(ms, std::move(action));
}

}  // namespace tools_test

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("RFID"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
