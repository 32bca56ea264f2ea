// Figures for scripts/bench-tools: a Write over ALL sixteen sectors against the virtual reader
// whose every exchange takes a modelled time (the bench usb library, BENCH_EXCHANGE_MS, 8 ms: a
// HID round trip, an authentication and a write). Prints run time / (16 x exchange time), and
// the same 16 exchanges alone, which is what the machine makes of the modelled time. Not a test.
#include "tools/keytool/key_change_window.h"

#include "bench_timing.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <cstdio>

namespace {

constexpr int kSectors = 16;
constexpr int kRounds = 15;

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
    const double own = bench::medianMs(kRounds, writeAll);
    qputenv("BENCH_EXCHANGE_MS", QByteArray::number(exchangeMs));
    // The same 16 exchanges alone, in turn with the runs: what the machine makes of the
    // modelled time at that moment.
    tools::ReaderExchange exchange({}, {});
    const bench::SideBySide modelled = bench::medianMsInTurn(kRounds, writeAll, [&] {
        for (int sector = 0; sector < kSectors; ++sector) exchange.send(0x00, "20 00 01 03 FF FF FF FF FF FF");
    });
    if (!allWritten) {
        std::fprintf(stderr, "a Write over ALL did not succeed: %s\n", qPrintable(panel->text()));
        return 1;
    }

    const double ideal = kSectors * exchangeMs;
    std::printf("keytool: Write over ALL, %d sectors, median of %d runs\n", kSectors, kRounds);
    std::printf("  the tool's own time (0 ms exchanges)  %7.2f ms  (%.3f ms a sector)\n", own, own / kSectors);
    std::printf("  with %.0f ms modelled exchanges        %7.2f ms\n", exchangeMs, modelled.first);
    std::printf("  the 16 exchanges alone                %7.2f ms  (ratio %.3f)\n", modelled.second, modelled.second / ideal);
    std::printf("  run time / (16 x %.0f ms)              %7.3f  (target at most 1.05)\n", exchangeMs, modelled.first / ideal);
    return 0;
}
