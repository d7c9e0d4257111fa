// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "ui/MainWindow.h"

#include "audio/ToneScheduler.h"
#include "historyview/HistoryWindow.h"
#include "summary/SessionSummarizer.h"
#include "tone/ToneSynthesis.h"
#include "ui/Application.h"
#include "ui/KeyMenu.h"
#include "ui/KeyboardKey.h"
#include "ui/LogDocument.h"
#include "ui/PlaybackChain.h"
#include "ui/PracticeSession.h"
#include "ui/SoundRateMenu.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include <algorithm>
#include <sys/stat.h>

namespace ui {

MainWindow::MainWindow(QWidget* parent, const Services& services)
    : WindowBase(parent), services_(services), settings_(services.settingsDirectory),
      sidetone_(services.tones), keyChanges_(*Events()),
      recording_(services.serialPorts, services.timers, sidetone_, keyChanges_, &keyChanges_) {
    if (!services.libraryPath.empty()) {
        journal_ = std::make_unique<sessions::SessionJournal>(
            services.libraryPath, summary::Summarize,
            [events = Events()](const std::string& notice) {
                events->Post(WindowEvent{WindowEvent::Kind::Notice, false, 0, notice});
            },
            [events = Events()](std::int64_t) {
                events->Post(WindowEvent{WindowEvent::Kind::SessionKept, false, 0});
            });
        keyChanges_.SetJournal(journal_.get());
    }
    BuildLayout();
    BuildMenu();
    BuildWork();
    BuildKey();
    ConnectCommands();
    // The settings are read once every control has its initial value.
    Application::Guarded([this] { LoadSettings(); });
}

MainWindow::~MainWindow() {
    StopRecording();
    // A playback still running ends with its chain.
}

void MainWindow::BuildWork() {
    boxLines_ = std::make_unique<TextBoxLines>(*logText);
    playback_ = std::make_unique<PlaybackChain>(
        services_.tones, services_.timers, *boxLines_,
        [events = Events()] { events->Post(WindowEvent{WindowEvent::Kind::PlayStepDue}); },
        [this](bool playing) { PlayingChanged(playing); });
    document_ = std::make_unique<LogDocument>(
        *this, *logText, services_.fileDialogs, services_.messageBoxes,
        [this] { return soundRateMenu_->Rate(); }, [this] { BoxReplaced(); });
    practice_ = new PracticeSession(
        PracticeSession::Parts{*this, *logText, *targetView, services_.messageBoxes,
                               services_.libraryPath, [this] { return recording_.Running(); },
                               [this](std::unique_ptr<keylog::TextLog> log) {
                                   StartPlayOf(std::move(log));
                               }});
}

const playback::Player& MainWindow::Playback() const {
    return playback_->Placement();
}

void MainWindow::ConnectCommands() {
    // Every command runs guarded: an exception it raises is shown, and the
    // program carries on.
    const auto on = [this](auto* source, auto signal, std::function<void()> command) {
        connect(source, signal, this,
                [command = std::move(command)] { Application::Guarded(command); });
    };
    on(exitAction, &QAction::triggered, [this] { Exit(); });
    on(openPortAction, &QAction::triggered, [this] { OpenPort(); });
    on(openPortButton, &QPushButton::clicked, [this] { OpenPort(); });
    on(closePortAction, &QAction::triggered, [this] { ClosePort(); });
    on(copyAction, &QAction::triggered, [this] { Copy(); });
    on(selectAllAction, &QAction::triggered, [this] { SelectAll(); });
    on(playButton, &QPushButton::clicked, [this] { Play(); });
    on(playAction, &QAction::triggered, [this] { Play(); });
    // Fires on every change of the box, the program's own included (settings
    // read at start-up), so the command must be safe to run then.
    on(monitorCheck, &QCheckBox::toggled, [this] { MonitorToggled(); });
    on(deleteAllAction, &QAction::triggered, [this] { DeleteAll(); });
    on(openLogAction, &QAction::triggered, [this] { document_->Open(); });
    on(saveLogAsAction, &QAction::triggered, [this] { document_->SaveAs(); });
    on(exportSoundAction, &QAction::triggered, [this] { document_->ExportSound(); });
    on(importSoundAction, &QAction::triggered, [this] { document_->ImportSound(); });
    on(analysisAction, &QAction::triggered, [this] { ShowAnalysis(); });
    on(historyAction, &QAction::triggered, [this] { ShowHistory(); });
    on(newDrillAction, &QAction::triggered, [this] { practice_->NewDrill(); });
    on(againAction, &QAction::triggered, [this] { practice_->Again(); });
    on(scoreAction, &QAction::triggered, [this] { practice_->ScoreNow(); });
    connect(portList, &QComboBox::currentIndexChanged, this, &MainWindow::ShowSelectedDevice);
    // Whether a device is there changes as adapters come and go: looked at
    // again whenever the list is about to be used.
    portList->installEventFilter(this);
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    WindowBase::resizeEvent(event);
    if (statusLabel)
        UpdateStatus();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == portList) {
        switch (event->type()) {
        case QEvent::Enter:
        case QEvent::FocusIn:
        case QEvent::MouseButtonPress:
        case QEvent::ToolTip:
            ShowPortDevices();
            break;
        default:
            break;
        }
    }
    return WindowBase::eventFilter(watched, event);
}

void MainWindow::HandleEvent(const WindowEvent& event) {
    switch (event.kind) {
    case WindowEvent::Kind::PlayStepDue:
        playback_->Step();
        return;
    case WindowEvent::Kind::KeyChanged:
        LogKeyChange(event.keyDown, event.elapsedMs);
        return;
    case WindowEvent::Kind::Notice:
        if (journal_ && journal_->Failing())
            failureNotice_ = event.text;
        ShowNotice(event.text);
        return;
    case WindowEvent::Kind::ContactTaken:
        if (paddleKeying_)
            paddleKeying_->contacts.push_back(
                {static_cast<keyer::Paddle>(event.paddle), event.keyDown, event.elapsedMs});
        return;
    case WindowEvent::Kind::SessionKept:
        if (historyWindow_ && historyWindow_->isVisible())
            historyWindow_->Refresh();
        return;
    }
}

MainWindow::StatusState MainWindow::CurrentStatusState() const {
    if (recording_.Running())
        return StatusState::Recording;
    return playback_->Playing() ? StatusState::Playing : StatusState::Idle;
}

void MainWindow::UpdateStatus() {
    // A notice stays while the status it stood in for does: a resize or a
    // repeated word leaves it, a recording or playback starting or ending
    // ends it.
    if (!notice_.empty()) {
        if (CurrentStatusState() == noticeState_) {
            ShowNoticeText();
            return;
        }
        notice_.clear();
    }
    // The port comes first: while a recording and a playback run together,
    // the status reads "Recording".
    statusLabel->setToolTip(QString());
    if (recording_.Running() && !recordingDevice_.empty()) {
        // The device's name as far as the panel has room for it, its end
        // kept ("…ttyUSB0"); the whole of it in the tooltip.
        const QString caption = QStringLiteral("Recording ");
        const QString device = QString::fromStdString(recordingDevice_);
        const QFontMetrics metrics = statusLabel->fontMetrics();
        const int room =
            controlPanel->width() - statusLabel->x() - 4 - metrics.horizontalAdvance(caption);
        const QString shown = metrics.elidedText(device, Qt::ElideLeft, std::max(room, 0));
        statusLabel->setText(shown.size() > 2 ? caption + shown : caption.trimmed());
        statusLabel->setToolTip(caption + device);
    } else if (recording_.Running()) {
        statusLabel->setText(QStringLiteral("Recording"));
    } else if (playback_->Playing())
        statusLabel->setText(QStringLiteral("Playing"));
    else
        statusLabel->setText(QStringLiteral("Not opened"));
    statusLabel->adjustSize();
}

void MainWindow::ShowNotice(const std::string& notice) {
    notice_ = notice;
    noticeState_ = CurrentStatusState();
    ShowNoticeText();
}

void MainWindow::ShowNoticeText() {
    // As much as the panel has room for: the whole of it in the tooltip.
    const QString text = QString::fromStdString(notice_);
    const QFontMetrics metrics = statusLabel->fontMetrics();
    const int room = std::max(0, controlPanel->width() - statusLabel->x() - 4);
    statusLabel->setText(metrics.elidedText(text, Qt::ElideRight, room));
    statusLabel->setToolTip(text);
    statusLabel->adjustSize();
}

void MainWindow::HiddenAtShutdown() {
    SaveSettings();
}

void MainWindow::Exit() {
    StopRecording();
    close();
}

void MainWindow::ClosePort() {
    const bool recorded = recording_.Running();
    StopRecording();
    playback_->Stop();
    if (recorded)
        practice_->RecordingEnded();
}

void MainWindow::Copy() {
    logText->copy();
}

void MainWindow::SelectAll() {
    logText->selectAll();
}

void MainWindow::Play() {
    StartPlayOf(nullptr);
}

void MainWindow::DeleteAll() {
    Lines().Clear();
    recording_.RestartTimeBase();
    BoxReplaced();
}

void MainWindow::BoxReplaced() {
    practice_->AttemptRestarts();
    // The box starts again: a keyer recording under way goes on into it
    // from line 0 (its time base restarts too); none: no keyer's keying.
    if (recording_.Running() && recording_.Setup().KeyerKeys() && paddleKeying_) {
        paddleKeying_->contacts.clear();
        paddleKeying_->firstLine = 0;
    } else {
        paddleKeying_.reset();
    }
}

std::string MainWindow::PortDeviceText(int index) const {
    const std::string device = services_.serialPorts.DevicePath(index + 1);
    if (device.empty())
        return std::string();
    // Only looked at, never opened.
    struct stat status {};
    const bool present = ::stat(device.c_str(), &status) == 0;
    return device + (present ? " (present)" : " (not present)");
}

void MainWindow::ShowSelectedDevice() {
    const int index = portList->currentIndex();
    portList->setToolTip(
        QString::fromStdString(index >= 0 ? PortDeviceText(index) : std::string()));
}

void MainWindow::ShowPortDevices() {
    for (int index = 0; index < portList->count(); ++index)
        portList->setItemData(index, QString::fromStdString(PortDeviceText(index)),
                              Qt::ToolTipRole);
    ShowSelectedDevice();
}

void MainWindow::StartTone(std::int32_t durationMs) {
    if (sidetone_.Held())
        return;
    if (durationMs == tone::kContinuous)
        sidetone_.Hold();
    else
        services_.tones.Place(audio::ToneScheduler::kNextSample,
                              tone::PlanTimed(durationMs).SustainSamples());
}

void MainWindow::StopTone() {
    sidetone_.Release();
}

} // namespace ui
