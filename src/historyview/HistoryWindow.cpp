// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "historyview/HistoryWindow.h"

#include "files/WholeFile.h"
#include "historyview/CharacterHeatMap.h"
#include "historyview/ChartImage.h"
#include "historyview/SessionTable.h"
#include "historyview/TaskQueue.h"
#include "historyview/TrendChart.h"
#include "historyview/TrendPages.h"
#include "sessions/Export.h"
#include "sessions/LocalTime.h"
#include "summary/FigureColumns.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

#include <exception>
#include <utility>

namespace historyview {

namespace {

// Midnight starting a local date, in UTC ms.
std::int64_t MidnightUtcMs(const QDate& date) {
    // A QDateTime built from a date and time alone is local time, and toMSecsSinceEpoch gives the
    // UTC instant of that local midnight.
    return QDateTime(date, QTime(0, 0)).toMSecsSinceEpoch();
}

} // namespace

// The constructor builds the filter row, a splitter holding the session table and the chart tabs,
// and a status line. It connects the controls and starts the first load.
HistoryWindow::HistoryWindow(std::string libraryPath, Question ask, FileChooser chooseFile,
                             QWidget* parent)
    : QWidget(parent, Qt::Window), libraryPath_(std::move(libraryPath)), ask_(std::move(ask)),
      chooseFile_(std::move(chooseFile)) {
    setWindowTitle(QStringLiteral("History"));
    setObjectName(QStringLiteral("historyWindow"));
    resize(960, 720);
    // queue_ has this window as its parent, but the destructor deletes it explicitly, before the
    // members it uses.
    queue_ = new TaskQueue(this);

    auto* column = new QVBoxLayout(this);
    auto* filters = new QHBoxLayout();
    kindFilter = new QComboBox(this);
    kindFilter->addItem(QStringLiteral("All sessions"));
    // "All sessions" carries no data, so Filter leaves kind unset. The other entries carry their
    // SessionKind as an int.
    kindFilter->addItem(QStringLiteral("Recordings"), int(sessions::SessionKind::Recording));
    kindFilter->addItem(QStringLiteral("Practice"), int(sessions::SessionKind::Practice));
    kindFilter->addItem(QStringLiteral("Imported"), int(sessions::SessionKind::Imported));
    const QDate today = QDate::currentDate();
    fromEnabled = new QCheckBox(QStringLiteral("&From"), this);
    // The range defaults to the last three months. Both date edits stay disabled until their boxes
    // are ticked, so the first load covers all dates.
    fromDate = new QDateEdit(today.addMonths(-3), this);
    toEnabled = new QCheckBox(QStringLiteral("&To"), this);
    toDate = new QDateEdit(today, this);
    for (QDateEdit* date : {fromDate, toDate}) {
        date->setCalendarPopup(true);
        date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        date->setEnabled(false);
    }
    filters->addWidget(new QLabel(QStringLiteral("Show:"), this));
    filters->addWidget(kindFilter);
    for (QWidget* widget :
         std::initializer_list<QWidget*>{fromEnabled, fromDate, toEnabled, toDate})
        filters->addWidget(widget);
    filters->addStretch(1);
    auto* exportCsv = new QPushButton(QStringLiteral("Export &CSV…"), this);
    auto* exportJson = new QPushButton(QStringLiteral("Export &JSON…"), this);
    filters->addWidget(exportCsv);
    filters->addWidget(exportJson);
    column->addLayout(filters);

    auto* splitter = new QSplitter(Qt::Vertical, this);
    auto* listPane = new QWidget(splitter);
    auto* listColumn = new QVBoxLayout(listPane);
    listColumn->setContentsMargins(0, 0, 0, 0);
    table = new SessionTable(listPane);
    listColumn->addWidget(table, 1);
    auto* listButtons = new QHBoxLayout();
    openButton = new QPushButton(QStringLiteral("&Open"), listPane);
    deleteButton = new QPushButton(QStringLiteral("&Delete"), listPane);
    listButtons->addWidget(openButton);
    listButtons->addWidget(deleteButton);
    listButtons->addStretch(1);
    listColumn->addLayout(listButtons);

    auto* chartPane = new QWidget(splitter);
    auto* chartColumn = new QVBoxLayout(chartPane);
    chartColumn->setContentsMargins(0, 0, 0, 0);
    charts = new QTabWidget(chartPane);
    // Show pairs trendCharts with TrendPages() index by index, so the tabs must be created in that
    // order.
    for (const TrendPage& page : TrendPages()) {
        auto* chart = new TrendChart(page.title, page.ideals, charts);
        trendCharts.push_back(chart);
        charts->addTab(chart, page.tab);
    }
    // The heat map shares its tab with the colouring combo. SaveChart maps this page back to
    // heatMap.
    auto* heatPage = new QWidget(charts);
    auto* heatColumn = new QVBoxLayout(heatPage);
    heatColouring = new QComboBox(heatPage);
    heatColouring->addItem(QStringLiteral("Colour by timing error"));
    heatColouring->addItem(QStringLiteral("Colour by share right in practice"));
    heatMap = new CharacterHeatMap(heatPage);
    heatColumn->addWidget(heatColouring, 0, Qt::AlignLeft);
    heatColumn->addWidget(heatMap, 1);
    charts->addTab(heatPage, QStringLiteral("Characters"));
    chartColumn->addWidget(charts, 1);
    auto* chartButtons = new QHBoxLayout();
    auto* saveChart = new QPushButton(QStringLiteral("&Save Chart…"), chartPane);
    chartButtons->addWidget(saveChart);
    chartButtons->addStretch(1);
    chartColumn->addLayout(chartButtons);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 1);
    column->addWidget(splitter, 1);
    status = new QLabel(this);
    column->addWidget(status);

    connect(kindFilter, &QComboBox::currentIndexChanged, this, &HistoryWindow::KindChosen);
    for (QCheckBox* enabled : {fromEnabled, toEnabled})
        connect(enabled, &QCheckBox::toggled, this, [this] {
            fromDate->setEnabled(fromEnabled->isChecked());
            toDate->setEnabled(toEnabled->isChecked());
            Refresh();
        });
    for (QDateEdit* date : {fromDate, toDate})
        connect(date, &QDateEdit::dateChanged, this, [this, date] {
            // A disabled date is not part of the filter, so changing it does not reload.
            if (date->isEnabled())
                Refresh();
        });
    connect(openButton, &QPushButton::clicked, this, &HistoryWindow::OpenChosen);
    connect(table, &QTableWidget::cellDoubleClicked, this, &HistoryWindow::OpenChosen);
    connect(deleteButton, &QPushButton::clicked, this, &HistoryWindow::DeleteChosen);
    connect(exportCsv, &QPushButton::clicked, this, &HistoryWindow::ExportCsv);
    connect(exportJson, &QPushButton::clicked, this, &HistoryWindow::ExportJson);
    connect(saveChart, &QPushButton::clicked, this, &HistoryWindow::SaveChart);
    // Index 1 is the second item added, the share right in practice. Any other index means timing
    // error.
    connect(heatColouring, &QComboBox::currentIndexChanged, this, [this](int index) {
        heatMap->SetColouring(index == 1 ? CharacterHeatMap::Colouring::RightShare
                                         : CharacterHeatMap::Colouring::ErrorUnits);
    });
    Refresh();
}

HistoryWindow::~HistoryWindow() {
    // Its work reads latestLoad_: stopped before the members go.
    delete queue_;
}

// The filter is read from the controls at call time. Tasks capture a copy, so later changes to the
// controls do not affect a load already queued.
sessions::ListFilter HistoryWindow::Filter() const {
    sessions::ListFilter filter;
    if (const QVariant kind = kindFilter->currentData(); kind.isValid())
        filter.kind = static_cast<sessions::SessionKind>(kind.toInt());
    if (fromEnabled->isChecked())
        filter.sinceUtcMs = MidnightUtcMs(fromDate->date());
    if (toEnabled->isChecked())
        filter.untilUtcMs = MidnightUtcMs(toDate->date().addDays(1)); // the day itself included
    return filter;
}

void HistoryWindow::Refresh() {
    // Each refresh takes a new number. A queued load that is no longer the latest skips reading,
    // and a finished one that was overtaken is not shown, so only the newest filter's data reaches
    // the window.
    const int load = ++latestLoad_;
    queue_->Add(
        [this, load, path = libraryPath_, filter = Filter()](const background::TaskContext&) {
            if (load != latestLoad_)
                return background::BackgroundTask::Delivery();
            // The library is read in the queued task. The delivery hands the result to Show only
            // if no newer refresh began meanwhile.
            auto data = std::make_shared<HistoryData>(LoadHistory(path, filter));
            return background::BackgroundTask::Delivery([this, load, data] {
                if (load == latestLoad_)
                    Show(std::move(*data));
            });
        });
}

// shown_ keeps the data because DeleteChosen reads the shown sessions. The status prefers a
// pending notice, then a load error, then the session count.
void HistoryWindow::Show(HistoryData data) {
    shown_ = std::move(data);
    table->Show(shown_.sessions);
    const std::vector<TrendPage> pages = TrendPages();
    for (std::size_t i = 0; i < pages.size() && i < trendCharts.size(); ++i)
        trendCharts[i]->SetSeries(SeriesOf(pages[i], shown_.trends));
    heatMap->SetWeeks(shown_.weeks);
    if (!notice_.isEmpty())
        status->setText(std::exchange(notice_, QString()));
    else if (!shown_.error.empty())
        status->setText(
            QStringLiteral("The session library %1 could not be read: %2")
                .arg(QString::fromStdString(libraryPath_), QString::fromStdString(shown_.error)));
    else
        status->setText(QStringLiteral("%1 sessions").arg(shown_.sessions.size()));
    // Loaded is emitted for every load shown, including one that failed to read the library.
    emit Loaded();
}

// Setting the combo's index fires its own signal, which recolours the heat map before the reload.
void HistoryWindow::KindChosen() {
    // Practice is judged by what was keyed right; the rest only by timing.
    const bool practice = Filter().kind == sessions::SessionKind::Practice;
    heatColouring->setCurrentIndex(practice ? 1 : 0);
    Refresh();
}

void HistoryWindow::OpenChosen() {
    // Nothing is emitted when no session is chosen.
    if (const std::optional<std::int64_t> id = table->ChosenId())
        emit OpenSession(*id);
}

void HistoryWindow::DeleteChosen() {
    const std::optional<std::int64_t> id = table->ChosenId();
    if (!id)
        return;
    // The time and kind are added only when the id is among the sessions shown.
    std::string question = "Delete session " + std::to_string(*id);
    for (const sessions::SessionSummary& s : shown_.sessions)
        if (s.id == *id)
            question += " of " + sessions::LocalTimeText(s.startedUtcMs, s.utcOffsetS) + " (" +
                        std::string(sessions::NameOf(s.kind)) + ")";
    question += "? Its keying log and figures go with it.";
    // Without a question callback, or when the answer is no, nothing is deleted.
    if (!ask_ || !ask_(question))
        return;
    // The delete runs as a queued task with a library connection opened for changing. Refresh
    // below adds the reload after it.
    queue_->Add([this, id = *id, path = libraryPath_](const background::TaskContext&) {
        std::string error;
        try {
            sessions::Library::OpenToChange(path)->Delete(id);
        } catch (const std::exception& failure) {
            error = failure.what();
        }
        return background::BackgroundTask::Delivery([this, error] {
            // Said by the reload that follows, which would otherwise
            // overwrite it with the count.
            if (!error.empty())
                notice_ = QStringLiteral("The session could not be deleted: %1")
                              .arg(QString::fromStdString(error));
        });
    });
    Refresh();
}

void HistoryWindow::ExportCsv() {
    Export("CSV files (*.csv)", false);
}

void HistoryWindow::ExportJson() {
    Export("JSON files (*.json)", true);
}

// Without a chooser, or when the choice is cancelled, nothing is written. The library path and the
// current filter are copied into the task, and the export is read there through a connection of
// its own.
void HistoryWindow::Export(const std::string& fileFilter, bool json) {
    const std::optional<std::string> path = chooseFile_ ? chooseFile_(fileFilter) : std::nullopt;
    if (!path)
        return;
    Write(*path, [json, library = libraryPath_, filter = Filter()] {
        const std::vector<sessions::ExportedSession> exported =
            sessions::SessionsToExport(*sessions::Library::OpenToRead(library), filter);
        return json ? sessions::SessionsJson(exported)
                    : sessions::SessionsCsv(exported, summary::FigureColumns());
    });
}

// The chart is drawn here, when the save is asked for. Only writing the bytes is queued.
void HistoryWindow::SaveChart() {
    const std::optional<std::string> path =
        chooseFile_ ? chooseFile_("Images (*.png *.svg)") : std::nullopt;
    if (!path)
        return;
    QWidget* page = charts->currentWidget();
    // The Characters tab holds the colouring combo too, so only the heat map itself is drawn.
    if (page == heatMap->parentWidget())
        page = heatMap;
    const QByteArray bytes = ChartImage(*page, QString::fromStdString(*path));
    Write(*path, [bytes] { return bytes.toStdString(); });
}

// contents runs inside the task, so an exception from building the export turns into the error
// text like a failed write. The outcome reaches the status line and the Written signal, with true
// for success.
void HistoryWindow::Write(const std::string& path, std::function<std::string()> contents) {
    queue_->Add([this, path, contents = std::move(contents)](const background::TaskContext&) {
        std::string error;
        try {
            if (const std::error_code failed = files::ReplaceWholeFile(path, contents()))
                error = failed.message();
        } catch (const std::exception& failure) {
            error = failure.what();
        }
        return background::BackgroundTask::Delivery([this, path, error] {
            const QString name = QString::fromStdString(path);
            status->setText(error.empty() ? QStringLiteral("Saved %1").arg(name)
                                          : QStringLiteral("Unable to write to %1: %2")
                                                .arg(name, QString::fromStdString(error)));
            emit Written(name, error.empty());
        });
    });
}

} // namespace historyview
