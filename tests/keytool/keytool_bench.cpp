// Figures for scripts/bench-tools: a Write over ALL sixteen sectors against the virtual reader,
// whose every exchange takes a modelled 8 ms (a HID round trip, an authentication and a
// write). Prints the run time divided by 16 x 8 ms. Not a test.
#include "tools/keytool/key_change_window.h"

#include "sim_reader.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    constexpr int kExchangeMs = 8;
    constexpr int kSectors = 16;
    constexpr int kRuns = 7;

    tools_test::resetReader();
    keytool::KeyChangeWindow window;
    window.show();
    // Transport keys in and out, so every run finds the card as the last one left it.
    window.findChild<QComboBox*>("keya")->setEditText("FF FF FF FF FF FF");
    window.findChild<QComboBox*>("wkeyb")->setEditText("FF FF FF FF FF FF");
    window.findChild<QListWidget*>("ListBox1")->setCurrentRow(0);  // ALL
    auto* write = window.findChild<QPushButton*>("Button2");
    auto* panel = window.findChild<QLabel*>("Panel1");

    auto runs = [&](int latencyMs) {
        tools_test::simControl("latency " + std::to_string(latencyMs));
        std::vector<double> ms;
        for (int i = 0; i < kRuns; ++i) {
            QElapsedTimer clock;
            clock.start();
            write->click();
            ms.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
            if (panel->text() != "success") {
                std::fprintf(stderr, "the Write over ALL did not succeed: %s\n", qPrintable(panel->text()));
                std::exit(1);
            }
        }
        std::sort(ms.begin(), ms.end());
        return ms;
    };

    // The floor on this machine: the same 16 exchanges made directly, without the window.
    auto direct = [&] {
        using Proc = int (*)(int, int, unsigned char*);
        void* usb = dlopen("usb.so", RTLD_NOW | RTLD_LOCAL);
        auto hidWrite = reinterpret_cast<Proc>(dlsym(usb, "hidWriteData"));
        auto hidRead = reinterpret_cast<Proc>(dlsym(usb, "hidReadData"));
        unsigned char frame[] = {0xAA, 0x00, 0x0A, 0x20, 0x00, 0x01, 0x03, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x28, 0xBB};
        std::vector<double> ms;
        for (int i = 0; i < kRuns; ++i) {
            QElapsedTimer clock;
            clock.start();
            for (int sector = 0; sector < kSectors; ++sector) {
                unsigned char reply[257] = {};
                hidWrite(0, sizeof frame, frame);
                hidRead(0, 245, reply);
            }
            ms.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
        }
        std::sort(ms.begin(), ms.end());
        return ms;
    };

    const auto bare = runs(0);
    const auto modelled = runs(kExchangeMs);
    const auto floor = direct();
    const double ideal = kSectors * kExchangeMs;
    std::printf("keytool Write over ALL, %d runs each (median, min, max):\n", kRuns);
    std::printf("  no modelled exchange time   %7.1f ms  %7.1f  %7.1f   (%.2f ms a sector)\n", bare[kRuns / 2],
                bare.front(), bare.back(), bare[kRuns / 2] / kSectors);
    std::printf("  8 ms a modelled exchange    %7.1f ms  %7.1f  %7.1f\n", modelled[kRuns / 2], modelled.front(),
                modelled.back());
    std::printf("  16 exchanges alone          %7.1f ms  %7.1f  %7.1f\n", floor[kRuns / 2], floor.front(), floor.back());
    std::printf("  run time / (16 x 8 ms)      %7.3f  (target at most 1.05)\n", modelled[kRuns / 2] / ideal);
    return 0;
}
