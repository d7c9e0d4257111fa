// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

// What pasting big logs costs the real window: a million lines, and a line
// of one endless word, each pasted through the clipboard and laid out; then
// one recorded line appended after them.
//
// bench_paste_cost
#include "WindowBench.h"
#include "log/KeyingLog.h"
#include "timing/Clock.h"

#include <QClipboard>
#include <QPlainTextEdit>

#include <cstdio>
#include <string>

namespace {

double PasteMs(ui::MainWindow& window, const QString& text) {
    window.logText->clear();
    QApplication::clipboard()->setText(text);
    const std::int64_t began = timing::SteadyNowNs();
    window.logText->paste();
    QCoreApplication::processEvents(); // the layout and paint that follow
    return (timing::SteadyNowNs() - began) / 1e6;
}

double AppendMs(ui::MainWindow& window) {
    const std::int64_t began = timing::SteadyNowNs();
    window.Lines().Add(keylog::FormatLogLine(0, 1));
    QCoreApplication::processEvents();
    return (timing::SteadyNowNs() - began) / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    WindowBench bench(argc, argv);
    ui::MainWindow& window = bench.Window();
    window.show();

    std::string log;
    for (int i = 0; i < 1'000'000; ++i)
        log += keylog::FormatLogLine(i * 10, i % 2 == 0 ? 1 : 0) + "\n";
    // Each paste is timed before its append: argument order is unspecified.
    const double millionPaste = PasteMs(window, QString::fromStdString(log));
    const double millionAppend = AppendMs(window);
    std::printf("a million lines (%zu bytes): paste %.0f ms, append one line %.2f ms\n", log.size(),
                millionPaste, millionAppend);
    for (int length : {16 * 1024, 128 * 1024, 1024 * 1024}) {
        const QString word(length, QLatin1Char('x'));
        const double paste =
            PasteMs(window, QStringLiteral("0\t1\n") + word + QStringLiteral("\n"));
        const double append = AppendMs(window);
        std::printf("a line of one %d-character word: paste %.0f ms, append one line %.2f ms\n",
                    length, paste, append);
    }
    return 0;
}
