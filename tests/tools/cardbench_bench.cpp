// Figures for the workbench, printed as ratios measured in one run:
//  (a) a key-change pass over 16 sectors against the virtual reader whose exchanges take a
//      modelled time: pass time / (16 x exchange time);
//  (b) the log pane: the cost of appending report lines at the 100,000th line / at the 100th.
#include "tools/cardbench/log_pane.h"
#include "tools/cardbench/main_window.h"
#include "tools/common/reader_exchange.h"

#include "bench_timing.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>

#include <cstdio>

namespace {

constexpr int kRounds = 15;

// Seconds to append `count` report lines (each handled by the event loop, as after a report).
double appendLines(cardbench::WorkbenchLogPane& pane, int count)
{
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < count; ++i) {
        pane.addLine(QString::fromUtf8("扇区%1密码修改成功   09:30:00 AM").arg(i % 16));
        QCoreApplication::processEvents();
    }
    return clock.nsecsElapsed() / 1e9;
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    const double exchangeMs = qEnvironmentVariableIsSet("BENCH_EXCHANGE_MS")
                                  ? qEnvironmentVariableIntValue("BENCH_EXCHANGE_MS")
                                  : 8.0;

    {
        cardbench::MainWindow window;
        window.show();
        if (!QTest::qWaitForWindowExposed(&window)) return 1;
        window.findChild<QCheckBox*>("CheckBox15")->click();
        auto* pass = window.findChild<QPushButton*>("Button24");
        auto runPass = [pass] { pass->click(); };
        qputenv("BENCH_EXCHANGE_MS", "0");
        const double own = bench::medianMs(kRounds, runPass);
        qputenv("BENCH_EXCHANGE_MS", QByteArray::number(exchangeMs));
        // The same 16 exchanges with nothing of the workbench around them, in turn with the
        // passes: what the machine makes of the modelled time at that moment.
        tools::ReaderExchange exchange({}, {});
        auto bareExchanges = [&exchange] {
            for (int sector = 0; sector < 16; ++sector) exchange.send(0x00, "20 01 01 00 FF FF FF FF FF FF");
        };
        const bench::SideBySide modelled = bench::medianMsInTurn(kRounds, runPass, bareExchanges);
        const bool allWritten =
            window.logPane().toPlainText().count(QString::fromUtf8("密码修改成功")) == 2 * kRounds * 16;
        std::printf("(a) key-change pass over 16 sectors, %.0f ms per exchange: pass time / (16 x %.0f ms) = %.3f"
                    " (%.1f ms; median of %d; target <= 1.05)%s\n"
                    "    the workbench's own share: %.2f ms per pass with exchanges taking no time;"
                    " the 16 exchanges alone: %.1f ms\n",
                    exchangeMs, exchangeMs, modelled.first / (16 * exchangeMs), modelled.first, kRounds,
                    allWritten ? "" : "  [some sectors failed]", own, modelled.second);
    }

    {
        cardbench::MainWindow window;
        window.show();
        if (!QTest::qWaitForWindowExposed(&window)) return 1;
        cardbench::WorkbenchLogPane& pane = window.logPane();
        constexpr int kBatch = 200;
        appendLines(pane, 100 - kBatch / 2);
        const double early = appendLines(pane, kBatch);  // lines 0 to 199: around the 100th
        appendLines(pane, 100000 - pane.blockCount() - kBatch / 2);
        const double late = appendLines(pane, kBatch);   // around the 100,000th
        std::printf("(b) log pane: appending at line %d / at line 100 = %.2f (%.1f us / %.1f us per line;"
                    " target <= 2)\n",
                    pane.blockCount() - kBatch / 2, late / early, late / kBatch * 1e6, early / kBatch * 1e6);
    }
    return 0;
}
