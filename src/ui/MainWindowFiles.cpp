// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

// The Log menu: the box's log read from and written to files, and its
// playback exported as a sound file.
#include "ui/MainWindow.h"

#include "background/BackgroundTask.h"
#include "files/WholeFile.h"
#include "listen/SoundFileListening.h"
#include "log/LogFileText.h"
#include "log/TextLog.h"
#include "render/RenderLog.h"
#include "render/RenderPlan.h"
#include "render/SoundFile.h"
#include "ui/FileDialogs.h"
#include "ui/MessageBoxes.h"
#include "ui/SoundRateMenu.h"

#include <QCoreApplication>
#include <QDir>
#include <QPlainTextEdit>
#include <QProgressDialog>

#include <filesystem>
#include <vector>

namespace ui {

namespace {

constexpr const char* kLogFilters = "Keying logs (*.log *.txt);;All files (*)";
constexpr const char* kSoundFilesToRead =
    "Sound files (*.wav *.flac *.ogg *.oga *.mp3 *.aif *.aiff *.au);;All files (*)";

// The sound formats this machine's sound-file library writes.
std::string SoundFilters() {
    std::string filters;
    const std::pair<const char*, const char*> formats[] = {
        {"WAV sound (*.wav)", "x.wav"},
        {"FLAC sound (*.flac)", "x.flac"},
        {"Ogg Vorbis sound (*.ogg)", "x.ogg"},
        {"MP3 sound (*.mp3)", "x.mp3"},
    };
    for (const auto& [filter, example] : formats) {
        if (render::SoundFormatFor(example, render::kDefaultRate) == 0)
            continue;
        if (!filters.empty())
            filters += ";;";
        filters += filter;
    }
    return filters;
}

// A progress box for a long task of the window: modal to it, shown at once,
// and left open at the end for the task to close.
void ShowProgressOf(QProgressDialog& progress, const QString& title) {
    progress.setWindowTitle(title);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
}

std::string FolderOf(const std::string& path) {
    return std::filesystem::path(path).parent_path().string();
}

// What the window says when an export is refused or fails; nothing when it
// was done or cancelled.
std::string ExportFailure(const std::string& path, const std::error_code& error,
                          const render::RenderPlan& plan) {
    if (!error || error == render::RenderError::Cancelled)
        return {};
    if (error == render::RenderError::NothingToPlay)
        return "The log holds no key-down interval to export";
    if (error == render::RenderError::TooLong)
        return "Unable to export: " + render::WouldLastText(plan) + ", longer than the " +
               render::DurationText(render::kDefaultMaxHours * 3600) +
               " Export Sound writes at most (tappolog render --max-hours writes longer ones)";
    if (error == std::errc::no_space_on_device && plan.freeBytes >= 0)
        return "Unable to write to " + path + " (" + error.message() + ": it needs " +
               render::SizeText(plan) + ", " + render::BytesText(plan.freeBytes) + " is free)";
    return "Unable to write to " + path + " (" + error.message() + ")";
}

} // namespace

std::string MainWindow::DialogFolder() const {
    return lastFolder_.empty() ? QDir::homePath().toStdString() : lastFolder_;
}

void MainWindow::RememberFolderOf(const std::string& path) {
    const std::string folder = FolderOf(path);
    if (folder.empty() || folder == lastFolder_)
        return;
    lastFolder_ = folder;
    lastFolderChanged_ = true;
}

bool MainWindow::MayReplaceLog() {
    if (!logText->document()->isModified())
        return true;
    return services_.fileDialogs.Confirm(
        this, "The log has changed since it was last opened or saved. Discard the changes?");
}

void MainWindow::OpenLog() {
    if (!MayReplaceLog())
        return;
    const auto path = services_.fileDialogs.FileToOpen(this, "Open", DialogFolder(), kLogFilters);
    if (!path)
        return;
    RememberFolderOf(*path);
    const auto refuse = [&](const std::error_code& error) {
        services_.messageBoxes.Show(this, "Unable to open " + *path + " (" + error.message() + ")");
    };
    // A file far too large is refused before it is read.
    std::error_code error;
    const auto size = std::filesystem::file_size(*path, error);
    if (!error && size > keylog::kMostLogFileBytes)
        return refuse(keylog::LogFileError::TooLarge);
    auto content = files::ReadWholeFile(*path, error);
    if (!content)
        return refuse(error ? error : std::make_error_code(std::errc::no_such_file_or_directory));
    const auto text = keylog::LogFileText(std::move(*content), error);
    if (!text)
        return refuse(error);
    LoadIntoBox(*path, *text);
}

bool MainWindow::LoadIntoBox(const std::string& path, const std::string& text) {
    // The box takes about 3 µs a line: a long log goes in in steps, with the
    // window answering between them and a cancel that puts back what the
    // box held.
    constexpr std::size_t kLinesPerStep = 20'000;
    std::vector<std::size_t> stepEnds;
    for (std::size_t at = 0, lines = 0; at < text.size(); ++at) {
        if (text[at] == '\n' && ++lines % kLinesPerStep == 0)
            stepEnds.push_back(at + 1);
    }
    if (stepEnds.empty() || stepEnds.back() != text.size())
        stepEnds.push_back(text.size());
    QTextDocument* document = logText->document();
    AttemptRestarts();
    if (stepEnds.size() == 1) {
        logText->setPlainText(QString::fromStdString(text));
        document->setModified(false);
        return true;
    }
    const QString before = logText->toPlainText();
    const bool modifiedBefore = document->isModified();
    QProgressDialog progress(QStringLiteral("Opening %1…").arg(QString::fromStdString(path)),
                             QStringLiteral("Cancel"), 0, static_cast<int>(stepEnds.size()), this);
    ShowProgressOf(progress, QStringLiteral("Open"));
    document->setUndoRedoEnabled(false);
    logText->clear();
    QTextCursor cursor(document);
    std::size_t from = 0;
    bool cancelled = false;
    for (std::size_t step = 0; step < stepEnds.size() && !cancelled; ++step) {
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(
            QString::fromUtf8(text.data() + from, static_cast<qsizetype>(stepEnds[step] - from)));
        from = stepEnds[step];
        progress.setValue(static_cast<int>(step + 1));
        // Key changes of a recording wait in their queue meanwhile, so none
        // lands inside the file's text.
        QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers);
        cancelled = progress.wasCanceled();
    }
    if (cancelled) {
        logText->setPlainText(before);
        document->setModified(modifiedBefore);
    } else {
        document->setModified(false);
    }
    document->setUndoRedoEnabled(true);
    logText->moveCursor(QTextCursor::Start);
    return !cancelled;
}

void MainWindow::ImportSound() {
    if (!MayReplaceLog())
        return;
    const auto path =
        services_.fileDialogs.FileToOpen(this, "Import Sound", DialogFolder(), kSoundFilesToRead);
    if (!path)
        return;
    RememberFolderOf(*path);
    // The listening runs beside the GUI thread, which shows how far it is
    // and takes the cancel; the box is not touched until it has finished.
    QProgressDialog progress(QStringLiteral("Listening to %1…").arg(QString::fromStdString(*path)),
                             QStringLiteral("Cancel"), 0, 1000, this);
    ShowProgressOf(progress, QStringLiteral("Import Sound"));
    background::BackgroundTask listener;
    listening::Heard heard;
    heard.outcome = listening::Heard::Outcome::Cancelled;
    connect(&listener, &background::BackgroundTask::Progressed, &progress,
            &QProgressDialog::setValue);
    connect(&progress, &QProgressDialog::canceled, &listener, &background::BackgroundTask::Cancel);
    listener.Start(
        [&](const background::TaskContext& task) -> background::BackgroundTask::Delivery {
            auto result = std::make_shared<listening::Heard>(listening::ListenToSoundFile(
                *path, std::nullopt, [&task](std::int64_t done, std::int64_t total) {
                    task.Report(done, total);
                    return !task.StopRequested();
                }));
            return [&heard, &progress, result] {
                heard = std::move(*result);
                progress.accept();
            };
        });
    if (listener.Busy())
        progress.exec();
    // Closed by any other way than the end of the listening: it stops.
    listener.Cancel();
    listener.Finish();
    switch (heard.outcome) {
    case listening::Heard::Outcome::Heard:
        // The box holds keying no log file has yet.
        if (LoadIntoBox(*path, heard.log))
            logText->document()->setModified(true);
        return;
    case listening::Heard::Outcome::NothingHeard:
        services_.messageBoxes.Show(this,
                                    "No keying heard in " + *path + " (" + heard.reason + ")");
        return;
    case listening::Heard::Outcome::Unreadable:
        services_.messageBoxes.Show(this, "Unable to read " + *path + " (" + heard.reason + ")");
        return;
    case listening::Heard::Outcome::Cancelled:
        return;
    }
}

void MainWindow::SaveLogAs() {
    const auto path =
        services_.fileDialogs.FileToSave(this, "Save As", DialogFolder(), kLogFilters);
    if (!path)
        return;
    RememberFolderOf(*path);
    if (const std::error_code error =
            files::ReplaceWholeFile(*path, logText->toPlainText().toStdString())) {
        services_.messageBoxes.Show(this,
                                    "Unable to write to " + *path + " (" + error.message() + ")");
        return;
    }
    logText->document()->setModified(false);
}

void MainWindow::ExportSound() {
    const auto path =
        services_.fileDialogs.FileToSave(this, "Export Sound", DialogFolder(), SoundFilters());
    if (!path)
        return;
    RememberFolderOf(*path);
    // What the box holds now: a recording may go on adding to it meanwhile.
    const keylog::TextLog log(logText->toPlainText().toStdString());
    const int rate = soundRateMenu_->Rate();
    // Weighed first: a stray time in the log would have the rendering fill
    // the disk, and the progress box tells how much is coming.
    render::RenderPlan plan;
    if (const std::error_code error =
            render::PlanRendering(log, *path, rate, render::kDefaultMaxHours, plan)) {
        services_.messageBoxes.Show(this, ExportFailure(*path, error, plan));
        return;
    }
    const std::string size = render::SizeText(plan);

    // The rendering runs beside the GUI thread, which shows how far it is
    // and takes the cancel; the renderer removes what it wrote when cancelled.
    QProgressDialog progress(
        QString::fromStdString("Writing " + render::DurationText(plan.Hours() * 3600) +
                               " of sound" + (size.empty() ? "" : ", " + size) + "…"),
        QStringLiteral("Cancel"), 0, 1000, this);
    ShowProgressOf(progress, QStringLiteral("Export Sound"));
    background::BackgroundTask rendering;
    std::error_code result;
    connect(&rendering, &background::BackgroundTask::Progressed, &progress,
            &QProgressDialog::setValue);
    connect(&progress, &QProgressDialog::canceled, &rendering, &background::BackgroundTask::Cancel);
    rendering.Start(
        [&](const background::TaskContext& task) -> background::BackgroundTask::Delivery {
            const std::error_code rendered = render::RenderLogToFile(
                log, *path, rate, [&task](std::int64_t done, std::int64_t total) {
                    task.Report(done, total);
                    return !task.StopRequested();
                });
            return [&result, &progress, rendered] {
                result = rendered;
                progress.accept();
            };
        });
    if (rendering.Busy())
        progress.exec();
    // Closed by any other way than the end of the rendering: it stops.
    rendering.Cancel();
    rendering.Finish();
    if (const std::string failure = ExportFailure(*path, result, plan); !failure.empty())
        services_.messageBoxes.Show(this, failure);
}

} // namespace ui
