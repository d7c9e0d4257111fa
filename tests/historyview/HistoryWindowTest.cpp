// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "historyview/HistoryWindow.h"
#include "fist/Synthesis.h"
#include "historyview/CharacterHeatMap.h"
#include "historyview/SessionTable.h"
#include "historyview/TrendChart.h"
#include "sessions/Export.h"
#include "summary/FigureColumns.h"
#include "summary/SessionSummarizer.h"
#include "support/TempDir.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSvgRenderer>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace std::chrono;

// Milliseconds since the epoch of the given day at that hour, UTC; for example 2024-03-04 at 12 is
// that day's midnight plus 43 200 000 ms.
std::int64_t UtcMs(year_month_day date, int hour) {
    return duration_cast<milliseconds>(sys_days(date).time_since_epoch() + hours(hour)).count();
}

// Each test gets its own library file in a fresh TempDir, holding three imported sessions and one
// practice session, and the window's question and file-choice callbacks are replaced by recorders.
class HistoryWindowTest : public ::testing::Test {
protected:
    HistoryWindowTest() {
        // The sessions are imported out of date order (4th, 20th, then 12th), so their ids and
        // dates disagree and any order the window shows must come from the dates.
        auto library = sessions::Library::OpenAsOwner(LibraryPath());
        // Each import is "PARIS" synthesised at its own speed, 15, 25 and 20 WPM, so each session
        // has a known speed for the checks below.
        oldest = library->Import(fist::SynthesizeLog("PARIS", {.wpm = 15}), "a.log",
                                 UtcMs(2024y / March / 4, 12), 0, summary::Summarize);
        newest = library->Import(fist::SynthesizeLog("PARIS", {.wpm = 25}), "c.log",
                                 UtcMs(2024y / March / 20, 12), 0, summary::Summarize);
        middle = library->Import(fist::SynthesizeLog("PARIS", {.wpm = 20}), "b.log",
                                 UtcMs(2024y / March / 12, 12), 0, summary::Summarize);
        // The practice session goes in by plain SQL with an accuracy of 80 % and no keying, so it
        // is listed but, as the checks below expect, adds no point to the speed chart.
        library->Database().Execute(
            "INSERT INTO sessions(kind, state, started_utc_ms, utc_offset_s, accuracy_pct) "
            "VALUES('practice', 'closed', " +
            std::to_string(UtcMs(2024y / March / 14, 12)) + ", 0, 80)");
        // Read straight after the insert, before any other statement on this database.
        practice = library->Database().LastInsertId();
    }

    std::string LibraryPath() const { return Dir.Path("sessions.sqlite"); }

    // The window, once its first load is shown.
    std::unique_ptr<historyview::HistoryWindow> OpenWindow() {
        // The first callback records each question and returns answer; the second records each
        // file filter and returns chosenFile, where an empty value means no file was chosen.
        auto window = std::make_unique<historyview::HistoryWindow>(
            LibraryPath(),
            [this](const std::string& question) {
                questions.push_back(question);
                return answer;
            },
            [this](const std::string& filter) -> std::optional<std::string> {
                filters.push_back(filter);
                return chosenFile;
            });
        // The spy waits up to ten seconds for the first Loaded; if it never comes the failure is
        // recorded but the window is still returned.
        QSignalSpy loaded(window.get(), &historyview::HistoryWindow::Loaded);
        EXPECT_TRUE(loaded.wait(10000));
        return window;
    }

    // Changes something that reloads the window, and waits for the load.
    template <class Change> void Reload(historyview::HistoryWindow& window, Change change) {
        // The spy is made before change runs, so a Loaded sent during the change itself is not
        // missed.
        QSignalSpy loaded(&window, &historyview::HistoryWindow::Loaded);
        change();
        ASSERT_TRUE(loaded.wait(10000));
    }

    std::vector<std::int64_t> ListedIds(const historyview::HistoryWindow& window) const {
        std::vector<std::int64_t> ids;
        for (int row = 0; row < window.table->rowCount(); ++row)
            ids.push_back(window.table->IdAt(row));
        return ids;
    }

    // True only if Written arrives within ten seconds and its second argument is true.
    bool Written(historyview::HistoryWindow& window, const std::function<void()>& write) {
        QSignalSpy written(&window, &historyview::HistoryWindow::Written);
        write();
        return written.wait(10000) && written.front().at(1).toBool();
    }

    testing_support::TempDir Dir;
    // Ids of the sessions the constructor made, zero until then.
    std::int64_t oldest = 0, middle = 0, newest = 0, practice = 0;
    std::vector<std::string> questions, filters;
    // What the question callback answers; false stands for no.
    bool answer = false;
    std::optional<std::string> chosenFile;
};

TEST_F(HistoryWindowTest, ListsTheSessionsNewestFirstWithTheirTrends) {
    auto window = OpenWindow();
    // Newest first by start date: the 20th, the 14th (practice), the 12th, the 4th.
    EXPECT_EQ(ListedIds(*window), (std::vector<std::int64_t>{newest, practice, middle, oldest}));
    EXPECT_EQ(window->table->item(0, 0)->text(), QStringLiteral("2024-03-20 12:00"));
    EXPECT_EQ(window->table->item(0, 2)->text(), QStringLiteral("imported"));
    EXPECT_EQ(window->table->item(0, 3)->text(), QStringLiteral("25.0 WPM"));
    EXPECT_EQ(window->table->item(1, 4)->text(), QStringLiteral("80.0 %"));
    // Row 2 is the imported session of the 12th, so its accuracy cell is empty.
    EXPECT_EQ(window->table->item(2, 4)->text(), QString()) << "accuracy is for practice only";

    // The speed chart runs oldest first, one point a session that has one.
    const auto& speed = window->trendCharts.front()->Series().front().points;
    // Three points, not four: the practice session has no speed.
    ASSERT_EQ(speed.size(), 3u);
    EXPECT_LT(speed[0].x(), speed[1].x());
    EXPECT_NEAR(speed[0].y(), 15, 0.5);
    EXPECT_NEAR(speed[2].y(), 25, 0.5);
    // Charts 1 to 4 carry fixed ideal values; the 100 of chart 4 is the red line looked for in its
    // PNG further down.
    EXPECT_EQ(window->trendCharts[1]->Ideals(), std::vector<double>{3});
    EXPECT_EQ(window->trendCharts[2]->Ideals(), std::vector<double>{50});
    EXPECT_EQ(window->trendCharts[3]->Ideals(), (std::vector<double>{1, 3, 7}));
    EXPECT_EQ(window->trendCharts[4]->Ideals(), std::vector<double>{100});

    // Three weeks of the same five characters; each cell tells its figures.
    EXPECT_EQ(window->Shown().weeks.size(), 15u);
    // The heat map lies on a tab page; making it current, showing the window and sizing the map
    // lets ToolTipAt find a cell.
    window->charts->setCurrentWidget(window->heatMap->parentWidget());
    window->show();
    window->heatMap->resize(600, 300);
    bool toldOfA = false;
    // Scans the column at x 45 every two pixels until a tip names A in the week of 4 March, keyed
    // once with a mean error of 0.00 units.
    for (int y = 0; y < 300 && !toldOfA; y += 2)
        toldOfA = window->heatMap->ToolTipAt({45, y}).startsWith(
            QStringLiteral("A, week of 2024-03-04: 1 keyed, mean error 0.00 units"));
    EXPECT_TRUE(toldOfA);
}

TEST_F(HistoryWindowTest, FiltersByKindAndDates) {
    auto window = OpenWindow();
    // Index 2 of the kind filter is practice, where the heat map colours by right share; index 3,
    // imported, colours by error units.
    Reload(*window, [&] { window->kindFilter->setCurrentIndex(2); }); // practice
    EXPECT_EQ(ListedIds(*window), std::vector<std::int64_t>{practice});
    EXPECT_EQ(window->heatMap->CurrentColouring(),
              historyview::CharacterHeatMap::Colouring::RightShare);

    Reload(*window, [&] { window->kindFilter->setCurrentIndex(3); }); // imported
    EXPECT_EQ(ListedIds(*window), (std::vector<std::int64_t>{newest, middle, oldest}));
    EXPECT_EQ(window->heatMap->CurrentColouring(),
              historyview::CharacterHeatMap::Colouring::ErrorUnits);

    // Both days themselves are included.
    window->fromDate->setDate(QDate(2024, 3, 12));
    window->toDate->setDate(QDate(2024, 3, 20));
    // Setting the dates above, while their boxes are off, is not waited on; checking a box is what
    // brings the reload.
    Reload(*window, [&] { window->fromEnabled->setChecked(true); });
    EXPECT_EQ(ListedIds(*window), (std::vector<std::int64_t>{newest, middle}));
    Reload(*window, [&] { window->toEnabled->setChecked(true); });
    // The 20th itself stays in with the upper bound on.
    EXPECT_EQ(ListedIds(*window), (std::vector<std::int64_t>{newest, middle}));
    Reload(*window, [&] { window->toDate->setDate(QDate(2024, 3, 19)); });
    // Moving the upper bound to the 19th drops the session of the 20th, and the speed chart loses
    // its point too.
    EXPECT_EQ(ListedIds(*window), std::vector<std::int64_t>{middle});
    EXPECT_EQ(window->trendCharts.front()->Series().front().points.size(), 1u)
        << "the trends keep to the filter too";

    Reload(*window, [&] { window->kindFilter->setCurrentIndex(0); });
    // Index 0 lifts the kind filter; the dates still hold, so the practice session of the 14th
    // comes back.
    EXPECT_EQ(ListedIds(*window), (std::vector<std::int64_t>{practice, middle}));
}

TEST_F(HistoryWindowTest, OpenAsksForTheChosenSession) {
    auto window = OpenWindow();
    QSignalSpy opened(window.get(), &historyview::HistoryWindow::OpenSession);
    window->openButton->click();
    // With no row chosen, the click sends no OpenSession.
    EXPECT_TRUE(opened.isEmpty()) << "nothing chosen, nothing to open";
    window->table->Choose(middle);
    window->openButton->click();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.front().at(0).value<std::int64_t>(), middle);
}

TEST_F(HistoryWindowTest, DeleteAsksAndRemovesOnlyOnYes) {
    auto window = OpenWindow();
    window->table->Choose(middle);
    answer = false;
    // The question names the session by its start time; answering false must leave it in place.
    window->deleteButton->click();
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_NE(questions[0].find("2024-03-12 12:00"), std::string::npos) << questions[0];
    // Anything done in the background would come before this load.
    Reload(*window, [&] { window->Refresh(); });
    // All four sessions are still listed after a full reload.
    EXPECT_EQ(ListedIds(*window), (std::vector<std::int64_t>{newest, practice, middle, oldest}));

    answer = true;
    // Answering true deletes it: gone from the list and from the library opened afresh.
    Reload(*window, [&] { window->deleteButton->click(); });
    EXPECT_EQ(questions.size(), 2u);
    EXPECT_EQ(ListedIds(*window), (std::vector<std::int64_t>{newest, practice, oldest}));
    EXPECT_FALSE(sessions::Library::OpenToRead(LibraryPath())->Find(middle).has_value());
}

TEST_F(HistoryWindowTest, ExportsWhatTheSharedWriterWrites) {
    auto window = OpenWindow();
    Reload(*window, [&] { window->kindFilter->setCurrentIndex(3); }); // imported
    // The expected texts come from the shared writers over the same imported sessions, so the
    // window must write them byte for byte.
    const auto exported = sessions::SessionsToExport(*sessions::Library::OpenToRead(LibraryPath()),
                                                     {.kind = sessions::SessionKind::Imported});
    ASSERT_EQ(exported.size(), 3u);
    const struct {
        const char* file;
        void (historyview::HistoryWindow::*action)();
        std::string expected;
        const char* filter;
    } cases[] = {
        {"sessions.csv", &historyview::HistoryWindow::ExportCsv,
         sessions::SessionsCsv(exported, summary::FigureColumns()), "CSV files (*.csv)"},
        {"sessions.json", &historyview::HistoryWindow::ExportJson, sessions::SessionsJson(exported),
         "JSON files (*.json)"},
    };
    for (const auto& c : cases) {
        chosenFile = Dir.Path(c.file);
        // Calls the export through its member pointer; the last filter asked for must be that file
        // type's.
        EXPECT_TRUE(Written(*window, [&] { (window.get()->*c.action)(); })) << c.file;
        EXPECT_EQ(filters.back(), c.filter);
        EXPECT_EQ(Dir.Read(c.file), c.expected) << c.file;
    }

    // A file chosen where none can be written is said so, and nothing else.
    chosenFile = Dir.Path("no such folder/sessions.csv");
    // Under a folder that does not exist, Written reports false and the status begins "Unable to
    // write".
    EXPECT_FALSE(Written(*window, [&] { window->ExportCsv(); }));
    EXPECT_TRUE(window->status->text().startsWith(QStringLiteral("Unable to write")));
}

TEST_F(HistoryWindowTest, EachChartSavesAsPngAndSvg) {
    auto window = OpenWindow();
    window->show();
    // Every tab page is saved twice, once for each extension of the chosen file.
    for (int page = 0; page < window->charts->count(); ++page) {
        window->charts->setCurrentIndex(page);
        for (const char* extension : {".png", ".svg"}) {
            const std::string name = "chart" + std::to_string(page) + extension;
            chosenFile = Dir.Path(name);
            ASSERT_TRUE(Written(*window, [&] { window->SaveChart(); })) << name;
            const QString path = QString::fromStdString(*chosenFile);
            if (std::string(extension) == ".svg") {
                EXPECT_TRUE(QSvgRenderer(path).isValid()) << name;
                continue;
            }
            const QImage image(path);
            ASSERT_FALSE(image.isNull()) << name;
            // On page 4 at least one pixel must be exactly RGB 200, 30, 30, the colour of the
            // ideal line.
            if (page == 4) {
                // Above the attempt at 80 %, the ideal 100 % crosses the
                // chart as a dashed red line.
                bool ideal = false;
                for (int y = 0; y < image.height() && !ideal; ++y)
                    for (int x = 0; x < image.width() && !ideal; ++x)
                        ideal = image.pixelColor(x, y) == QColor(200, 30, 30);
                EXPECT_TRUE(ideal);
            }
        }
    }
    // One filter offers both image types.
    EXPECT_EQ(filters.back(), "Images (*.png *.svg)");
}

} // namespace
