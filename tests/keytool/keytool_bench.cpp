// Figures for scripts/bench-tools: a Write over ALL sixteen sectors against the virtual reader
// whose every exchange takes a modelled time (the bench usb library, BENCH_EXCHANGE_MS, 8 ms: a
// HID round trip, an authentication and a write). Prints run time / (16 x exchange time), and
// the same 16 exchanges alone, which is what the machine makes of the modelled time. Not a test.
#include "tools/keytool/key_change_window.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int kSectors = 16;
constexpr int kRuns = 9;

double medianMs(const std::function<void()>& run)
{
    std::vector<double> ms;
    for (int i = 0; i < kRuns; ++i) {
        QElapsedTimer clock;
        clock.start();
        run();
        ms.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const double exchangeMs = qEnvironmentVariableIsSet("BENCH_EXCHANGE_MS")
                                  ? qEnvironmentVariableIntValue("BENCH_EXCHANGE_MS")
                                  : 8.0;

    keytool::KeyChangeWindow window;
    window.show();
    // Transport keys in and out, so that every run finds the card as the last one left it.
    window.findChild<QComboBox*>("keya")->setEditText("FF FF FF FF FF FF");
    window.findChild<QComboBox*>("wkeyb")->setEditText("FF FF FF FF FF FF");
    window.findChild<QListWidget*>("ListBox1")->setCurrentRow(0);  // ALL
    auto* write = window.findChild<QPushButton*>("Button2");
    auto* panel = window.findChild<QLabel*>("Panel1");
    bool allWritten = true;
    auto writeAll = [&] {
        write->click();
        allWritten = allWritten && panel->text() == "success";
    };

    qputenv("BENCH_EXCHANGE_MS", "0");
    const double own = medianMs(writeAll);
    qputenv("BENCH_EXCHANGE_MS", QByteArray::number(exchangeMs));
    const double modelled = medianMs(writeAll);
    tools::UsbExchange exchange({}, {});
    const double alone = medianMs([&] {
        for (int sector = 0; sector < kSectors; ++sector) exchange.send(0x00, "20 00 01 03 FF FF FF FF FF FF");
    });
    if (!allWritten) {
        std::fprintf(stderr, "a Write over ALL did not succeed: %s\n", qPrintable(panel->text()));
        return 1;
    }

    const double ideal = kSectors * exchangeMs;
    std::printf("keytool: Write over ALL, %d sectors, median of %d runs\n", kSectors, kRuns);
    std::printf("  the tool's own time (0 ms exchanges)  %7.2f ms  (%.3f ms a sector)\n", own, own / kSectors);
    std::printf("  with %.0f ms modelled exchanges        %7.2f ms\n", exchangeMs, modelled);
    std::printf("  the 16 exchanges alone                %7.2f ms  (ratio %.3f)\n", alone, alone / ideal);
    std::printf("  run time / (16 x %.0f ms)              %7.3f  (target at most 1.05)\n", exchangeMs, modelled / ideal);
    return 0;
}
