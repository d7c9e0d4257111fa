// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include "historyview/HistoryData.h"
#include "sessions/Library.h"

#include <QString>
#include <QWidget>

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QTabWidget;

namespace historyview {

class CharacterHeatMap;
class SessionTable;
class TaskQueue;
class TrendChart;

// A window of its own over the session library: the sessions, newest
// first, to open or delete; how the figures went over time against their
// ideals; which characters get better week by week; and the figures
// exported for a spreadsheet. Everything it reads or writes is done off the
// GUI thread, through a connection of its own.
class HistoryWindow : public QWidget {
    Q_OBJECT
public:
    // Asks the user a yes-or-no question; true for yes.
    using Question = std::function<bool(const std::string& question)>;
    // Asks where to save a file of the kinds the filter names
    // ("CSV files (*.csv)"); nothing when the user thinks better of it.
    using FileChooser = std::function<std::optional<std::string>(const std::string& filter)>;

    HistoryWindow(std::string libraryPath, Question ask, FileChooser chooseFile,
                  QWidget* parent = nullptr);
    ~HistoryWindow() override;

    // Reads the library again, through the filter; Loaded() follows.
    void Refresh();
    sessions::ListFilter Filter() const;
    // What is shown, as last loaded.
    const HistoryData& Shown() const { return shown_; }

    void OpenChosen();
    // Asks first; the session goes, and the window reloads, only on yes.
    void DeleteChosen();
    // The sessions the filter picks, with their figures; Written() follows.
    void ExportCsv();
    void ExportJson();
    // The chart on the page shown, as PNG or SVG by the name chosen.
    void SaveChart();

    QComboBox* kindFilter = nullptr;
    QCheckBox* fromEnabled = nullptr;
    QDateEdit* fromDate = nullptr;
    QCheckBox* toEnabled = nullptr;
    QDateEdit* toDate = nullptr;
    SessionTable* table = nullptr;
    QPushButton* openButton = nullptr;
    QPushButton* deleteButton = nullptr;
    QTabWidget* charts = nullptr;
    std::vector<TrendChart*> trendCharts; // speed, ratio, weighting, spacing, accuracy
    CharacterHeatMap* heatMap = nullptr;
    QComboBox* heatColouring = nullptr;
    QLabel* status = nullptr;

signals:
    // The user asks to load a session's keying log into the main window.
    void OpenSession(std::int64_t id);
    void Loaded();
    // A file was written (ok) or could not be (the status line says why).
    void Written(const QString& path, bool ok);

private:
    void Show(HistoryData data);
    void Export(const std::string& filter, bool json);
    void Write(const std::string& path, std::function<std::string()> contents);
    void KindChosen();

    const std::string libraryPath_;
    Question ask_;
    FileChooser chooseFile_;
    TaskQueue* queue_ = nullptr;
    // The last load asked for: one overtaken by a later ask is not shown.
    std::atomic<int> latestLoad_ = 0;
    HistoryData shown_;
    QString notice_; // what the next reload says instead of the count
};

} // namespace historyview
