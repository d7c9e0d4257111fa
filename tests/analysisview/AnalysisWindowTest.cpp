// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "analysisview/AnalysisWindow.h"
#include "analysisview/CharacterTable.h"
#include "analysisview/KeyChart.h"
#include "analysisview/SummaryPanel.h"
#include "fist/Analysis.h"
#include "fist/FigureTable.h"
#include "fist/Synthesis.h"
#include "log/TextLog.h"
#include "ui/MainWindowFixture.h"

#include <QAction>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>

#include <cctype>
#include <string>
#include <vector>

namespace {

// Port number handed to Key when the recording test keys the line up and down.
constexpr int kPort = 1;
// Each colour is masked to its RGB bits, as PixelAt masks the pixels it reads, so comparisons
// ignore alpha.
const QRgb kKeyedColour = qRgb(31, 78, 140) & 0xffffff;
const QRgb kHighlightColour = qRgb(230, 120, 20) & 0xffffff;
const QRgb kBackgroundColour = qRgb(255, 255, 255) & 0xffffff;

// The ideal "PARIS" at 20 WPM: 60 ms dits.
std::string Paris() {
    fist::SynthesisOptions options;
    options.wpm = 20;
    return fist::SynthesizeLog("PARIS", options);
}

// The key-down intervals of a log, in ms.
std::vector<std::pair<int, int>> Marks(const std::string& log) {
    const keylog::TextLog lines(log);
    std::vector<int> times;
    for (int i = 0; i < lines.Count(); ++i) {
        // Only lines that begin with a digit count as times, so a line such as "junk line" is
        // skipped.
        if (!lines.Line(i).empty() && std::isdigit(static_cast<unsigned char>(lines.Line(i)[0])))
            times.push_back(std::stoi(lines.Line(i)));
    }
    std::vector<std::pair<int, int>> marks;
    // Times are paired in order, so 0, 60, 120, 180 give (0, 60) and (120, 180); the i + 1 bound
    // drops a last unpaired time.
    for (std::size_t i = 0; i + 1 < times.size(); i += 2)
        marks.emplace_back(times[i], times[i + 1]);
    return marks;
}

class AnalysisWindowTest : public MainWindowFixture {
protected:
    // Opens the analysis with F7 on the log. It then waits until the window shows as many marks as
    // Marks finds in the same log, so each test inspects the window only after it has caught up.
    analysisview::AnalysisWindow& ShowAnalysisOf(const std::string& log) {
        CreateWindow();
        Window->logText->setPlainText(QString::fromStdString(log));
        Press(Window->logText, Qt::Key_F7);
        analysisview::AnalysisWindow* analysis = Window->Analysis();
        EXPECT_NE(analysis, nullptr);
        EXPECT_TRUE(analysis->isVisible());
        EXPECT_TRUE(AwaitMarks(static_cast<int>(Marks(log).size())));
        return *analysis;
    }

    bool AwaitMarks(int marks) {
        // Polls events until the analysis window's shown mark count equals the given count; the
        // result is whatever ProcessEventsUntil reports.
        return ProcessEventsUntil([&] { return Window->Analysis()->Shown().marks == marks; });
    }

    QRgb PixelAt(const QImage& image, double x, int y) {
        // The fractional x is cut to a whole pixel column, and alpha is dropped to match the
        // colour constants.
        return image.pixel(static_cast<int>(x), y) & 0xffffff;
    }
};

TEST_F(AnalysisWindowTest, TheKeyChartDrawsEachMarkWhereItWasKeyed) {
    const std::string log = Paris();
    analysisview::AnalysisWindow& analysis = ShowAnalysisOf(log);
    EXPECT_EQ(analysis.summary->DecodedText(), "PARIS");
    // The summary shows the figures of the report's table, as it words them.
    for (const fist::Figure& figure : fist::FigureTable(fist::Analyze(keylog::TextLog(log))))
        EXPECT_EQ(analysis.summary->ValueOf(QString::fromStdString(figure.label)).toStdString(),
                  figure.ValueText());
    analysisview::KeyChart& chart = *analysis.keyChart;
    // The same fixed view is used in the click test, so XOf maps a time to the same column in both
    // tests.
    chart.SetView(-100, 2700);
    const QImage image = chart.grab().toImage();
    // Sampling the middle row of each band keeps the probe off the band's edges.
    const int keyedRow =
        (analysisview::KeyChart::kKeyedTop + analysisview::KeyChart::kKeyedBottom) / 2;
    const int idealRow =
        (analysisview::KeyChart::kIdealTop + analysisview::KeyChart::kIdealBottom) / 2;
    const std::vector<std::pair<int, int>> marks = Marks(log);
    // PARIS keys 14 marks: P has 4, A 2, R 3, I 2 and S 3.
    ASSERT_EQ(marks.size(), 14u);
    for (std::size_t m = 0; m < marks.size(); ++m) {
        const auto [from, to] = marks[m];
        // The centre of each mark is probed, away from its edges.
        const double middle = chart.XOf((from + to) / 2.0);
        EXPECT_EQ(PixelAt(image, middle, keyedRow), kKeyedColour) << "mark " << m;
        // Ideal keying: the perfect hand keys the same.
        EXPECT_NE(PixelAt(image, middle, idealRow), kBackgroundColour) << "mark " << m;
        // Three pixels outside each end of a mark must be background, so a bar may not spill into
        // the gaps on either side.
        EXPECT_EQ(PixelAt(image, chart.XOf(from) - 3, keyedRow), kBackgroundColour) << m;
        EXPECT_EQ(PixelAt(image, chart.XOf(to) + 3, keyedRow), kBackgroundColour) << m;
    }
}

TEST_F(AnalysisWindowTest, AClickOnACharacterSelectsExactlyItsLines) {
    // The leading junk line shifts every log line down by one, while Marks ignores it.
    const std::string log = "junk line\n" + Paris();
    analysisview::AnalysisWindow& analysis = ShowAnalysisOf(log);
    analysisview::KeyChart& chart = *analysis.keyChart;
    chart.SetView(-100, 2700);
    // "A": the second character, marks 5 and 6, lines 9 to 12 (after the junk line).
    const std::vector<std::pair<int, int>> marks = Marks(Paris());
    // The midpoint between the first mark's start and the second's end falls within "A"'s span,
    // whichever of its marks or gaps lies there.
    const double x = chart.XOf((marks[4].first + marks[5].second) / 2.0);
    QTest::mouseClick(&chart, Qt::LeftButton, Qt::NoModifier,
                      QPoint(static_cast<int>(x), analysisview::KeyChart::kKeyedTop + 5));
    const keylog::TextLog lines(log);
    std::string expected;
    // QTextCursor::selectedText puts U+2029 between lines, so the expected text joins the lines
    // with it and has no separator after the last.
    for (int i = 9; i <= 12; ++i)
        expected += lines.Line(i) + (i < 12 ? "\u2029" : "");
    EXPECT_EQ(Window->logText->textCursor().selectedText().toStdString(), expected);
}

TEST_F(AnalysisWindowTest, ChoosingARowHighlightsThatCharactersMarks) {
    // "TEN TEN" has two Ns, so both of them must be highlighted, while the T and E bars keep the
    // plain keyed colour.
    const std::string log = fist::SynthesizeLog("TEN TEN");
    analysisview::AnalysisWindow& analysis = ShowAnalysisOf(log);
    analysisview::KeyChart& chart = *analysis.keyChart;
    // FitAll puts every bar in view, so each one can be sampled.
    chart.FitAll();
    analysisview::CharacterTable& table = *analysis.characterTable;
    // Finds the table row whose first column reads the text, or -1 when there is none.
    const auto rowOf = [&](const QString& text) {
        for (int row = 0; row < table.rowCount(); ++row)
            if (table.item(row, 0)->text() == text)
                return row;
        return -1;
    };
    ASSERT_GE(rowOf("N"), 0);
    table.selectRow(rowOf("N"));
    const QImage image = chart.grab().toImage();
    const int row = (analysisview::KeyChart::kKeyedTop + analysisview::KeyChart::kKeyedBottom) / 2;
    const auto& characters = chart.Model().Characters();
    const auto& bars = chart.Model().Keyed();
    for (const analysisview::Bar& bar : bars) {
        // A bar's character field indexes the model's list of characters.
        const bool n = characters[static_cast<std::size_t>(bar.character)].text == "N";
        EXPECT_EQ(PixelAt(image, chart.XOf((bar.fromMs + bar.toMs) / 2), row),
                  n ? kHighlightColour : kKeyedColour);
    }
}

TEST_F(AnalysisWindowTest, TheWindowFollowsAPasteAndARecording) {
    analysisview::AnalysisWindow& analysis = ShowAnalysisOf(Paris());
    // Replacing the log text alone updates the open window, with no second F7: "CQ" keys 4 + 4 = 8
    // marks.
    Window->logText->setPlainText(QString::fromStdString(fist::SynthesizeLog("CQ")));
    ASSERT_TRUE(AwaitMarks(8));
    EXPECT_EQ(analysis.summary->DecodedText(), "CQ");

    Window->logText->clear();
    // The log is cleared first, so the marks counted while recording start from zero.
    Press(Window->logText, Qt::Key_F5);
    ASSERT_EQ(Window->statusLabel->text(), "Recording");
    // "T" at 20 WPM: one 180 ms mark; then a dit after one unit's space: "N".
    Key(kPort, true);
    Timers.advance(180);
    Key(kPort, false);
    ASSERT_TRUE(AwaitMarks(1));
    Timers.advance(60);
    Key(kPort, true);
    Timers.advance(60);
    Key(kPort, false);
    ASSERT_TRUE(AwaitMarks(2));
    EXPECT_EQ(analysis.summary->DecodedText(), "N");
    // Stops the recording before the test ends.
    Window->closePortAction->trigger();
}

TEST_F(AnalysisWindowTest, TheChartsSaveAsPngAndSvg) {
    analysisview::AnalysisWindow& analysis = ShowAnalysisOf(Paris());
    // The file's extension picks the format: the PNG file starts with the PNG signature and the
    // SVG file holds an svg tag.
    ASSERT_TRUE(analysis.SaveImageTo(Dir.Path("charts.png")));
    ASSERT_TRUE(analysis.SaveImageTo(Dir.Path("charts.svg")));
    EXPECT_EQ(Dir.Read("charts.png").substr(0, 4), "\x89PNG");
    EXPECT_NE(Dir.Read("charts.svg").find("<svg"), std::string::npos);
    // A path inside a folder that does not exist makes SaveImageTo return false.
    EXPECT_FALSE(analysis.SaveImageTo(Dir.Path("no-such-folder/charts.png")));
}

} // namespace
