// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "ui/LogDocument.h"

#include "files/WholeFile.h"
#include "listen/SoundFileListening.h"
#include "log/LogFileText.h"
#include "log/TextLog.h"
#include "render/RenderLog.h"
#include "render/RenderPlan.h"
#include "render/SoundFile.h"
#include "ui/FileDialogs.h"
#include "ui/MessageBoxes.h"
#include "ui/ModalProgress.h"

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

LogDocument::LogDocument(QWidget& window, QPlainTextEdit& box, FileDialogs& dialogs,
                         MessageBoxes& messages, std::function<int()> soundRate,
                         std::function<void()> replaced)
    : window_(window), box_(box), dialogs_(dialogs), messages_(messages),
      soundRate_(std::move(soundRate)), replaced_(std::move(replaced)) {}

void LogDocument::ShowFolder(const std::string& folder) {
    lastFolder_ = folder;
}

std::optional<std::string> LogDocument::FolderToSave() const {
    if (!lastFolderChanged_)
        return std::nullopt;
    return lastFolder_;
}

std::string LogDocument::DialogFolder() const {
    return lastFolder_.empty() ? QDir::homePath().toStdString() : lastFolder_;
}

void LogDocument::RememberFolderOf(const std::string& path) {
    const std::string folder = FolderOf(path);
    if (folder.empty() || folder == lastFolder_)
        return;
    lastFolder_ = folder;
    lastFolderChanged_ = true;
}

bool LogDocument::MayReplace() {
    if (!box_.document()->isModified())
        return true;
    return dialogs_.Confirm(
        &window_, "The log has changed since it was last opened or saved. Discard the changes?");
}

void LogDocument::Open() {
    if (!MayReplace())
        return;
    const auto path = dialogs_.FileToOpen(&window_, "Open", DialogFolder(), kLogFilters);
    if (!path)
        return;
    RememberFolderOf(*path);
    const auto refuse = [&](const std::error_code& error) {
        messages_.Show(&window_, "Unable to open " + *path + " (" + error.message() + ")");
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
    Load(*path, *text);
}

bool LogDocument::Load(const std::string& path, const std::string& text) {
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
    QTextDocument* document = box_.document();
    replaced_();
    if (stepEnds.size() == 1) {
        box_.setPlainText(QString::fromStdString(text));
        document->setModified(false);
        return true;
    }
    const QString before = box_.toPlainText();
    const bool modifiedBefore = document->isModified();
    QProgressDialog progress(QStringLiteral("Opening %1…").arg(QString::fromStdString(path)),
                             QStringLiteral("Cancel"), 0, static_cast<int>(stepEnds.size()),
                             &window_);
    ShowProgressOf(progress, QStringLiteral("Open"));
    document->setUndoRedoEnabled(false);
    box_.clear();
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
        box_.setPlainText(before);
        document->setModified(modifiedBefore);
    } else {
        document->setModified(false);
    }
    document->setUndoRedoEnabled(true);
    box_.moveCursor(QTextCursor::Start);
    return !cancelled;
}

void LogDocument::ImportSound() {
    if (!MayReplace())
        return;
    const auto path =
        dialogs_.FileToOpen(&window_, "Import Sound", DialogFolder(), kSoundFilesToRead);
    if (!path)
        return;
    RememberFolderOf(*path);
    // The listening runs beside the GUI thread, which shows how far it is
    // and takes the cancel; the box is not touched until it has finished.
    const std::optional<listening::Heard> heard = RunWithModalProgress<listening::Heard>(
        window_, QStringLiteral("Import Sound"),
        QStringLiteral("Listening to %1…").arg(QString::fromStdString(*path)),
        [&](const ProgressCheck& progress) {
            return listening::ListenToSoundFile(*path, std::nullopt, progress);
        });
    if (!heard)
        return;
    switch (heard->outcome) {
    case listening::Heard::Outcome::Heard:
        // The box holds keying no log file has yet.
        if (Load(*path, heard->log))
            box_.document()->setModified(true);
        return;
    case listening::Heard::Outcome::NothingHeard:
        messages_.Show(&window_, "No keying heard in " + *path + " (" + heard->reason + ")");
        return;
    case listening::Heard::Outcome::Unreadable:
        messages_.Show(&window_, "Unable to read " + *path + " (" + heard->reason + ")");
        return;
    case listening::Heard::Outcome::Cancelled:
        return;
    }
}

void LogDocument::SaveAs() {
    const auto path = dialogs_.FileToSave(&window_, "Save As", DialogFolder(), kLogFilters);
    if (!path)
        return;
    RememberFolderOf(*path);
    if (const std::error_code error =
            files::ReplaceWholeFile(*path, box_.toPlainText().toStdString())) {
        messages_.Show(&window_, "Unable to write to " + *path + " (" + error.message() + ")");
        return;
    }
    box_.document()->setModified(false);
}

void LogDocument::ExportSound() {
    const auto path = dialogs_.FileToSave(&window_, "Export Sound", DialogFolder(), SoundFilters());
    if (!path)
        return;
    RememberFolderOf(*path);
    // What the box holds now: a recording may go on adding to it meanwhile.
    const keylog::TextLog log(box_.toPlainText().toStdString());
    const int rate = soundRate_();
    // Weighed first: a stray time in the log would have the rendering fill
    // the disk, and the progress box tells how much is coming.
    render::RenderPlan plan;
    if (const std::error_code error =
            render::PlanRendering(log, *path, rate, render::kDefaultMaxHours, plan)) {
        messages_.Show(&window_, ExportFailure(*path, error, plan));
        return;
    }
    const std::string size = render::SizeText(plan);

    // The rendering runs beside the GUI thread, which shows how far it is
    // and takes the cancel; the renderer removes what it wrote when cancelled.
    const std::error_code result =
        RunWithModalProgress<std::error_code>(
            window_, QStringLiteral("Export Sound"),
            QString::fromStdString("Writing " + render::DurationText(plan.Hours() * 3600) +
                                   " of sound" + (size.empty() ? "" : ", " + size) + "…"),
            [&](const ProgressCheck& progress) {
                return render::RenderLogToFile(log, *path, rate, progress);
            })
            .value_or(std::error_code());
    if (const std::string failure = ExportFailure(*path, result, plan); !failure.empty())
        messages_.Show(&window_, failure);
}

} // namespace ui
