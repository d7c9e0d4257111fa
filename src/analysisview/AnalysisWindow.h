// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include "fist/Analysis.h"

#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QPainter;
class QPlainTextEdit;
class QTabWidget;
class QTimer;

namespace analysisview {

class BackgroundAnalysis;
struct Findings;
struct PaddleKeying;
class CharacterTable;
class Histogram;
class KeyChart;
class SpeedChart;
class SummaryPanel;

// A window of its own that shows the fist analysis of the log in a text
// box, and follows it: a change of the text (typed, pasted, opened, or a
// recording adding lines) is analysed once the changes pause, on a thread
// of its own, so neither the box nor the recording waits for it.
class AnalysisWindow : public QWidget {
    Q_OBJECT
public:
    // Asks the user where to save the charts as an image (.png or .svg).
    using ImageFileChooser = std::function<std::optional<std::string>()>;

    AnalysisWindow(QPlainTextEdit& log, ImageFileChooser chooseImageFile,
                   QWidget* parent = nullptr);

    // How long the text must rest before it is analysed again; a text that
    // keeps changing (a recording) is analysed at least once in a while.
    static constexpr int kSettleMs = 250;
    static constexpr std::chrono::milliseconds kLongestWait{1000};

    // The analysis shown, and how many have been shown so far.
    const fist::Analysis& Shown() const { return *shown_; }
    int Analyses() const { return analyses_; }

    KeyChart* keyChart = nullptr;
    SummaryPanel* summary = nullptr;
    Histogram* markHistogram = nullptr;
    Histogram* spaceHistogram = nullptr;
    CharacterTable* characterTable = nullptr;
    SpeedChart* speedChart = nullptr;
    QTabWidget* pages = nullptr;

    // Asked at each analysis whether the box holds a keyer's keying (its
    // contacts and the keyer; null: it does not), so the summary also
    // shows how the paddles were worked.
    using PaddleSource = std::function<std::shared_ptr<const PaddleKeying>()>;
    void SetPaddleSource(PaddleSource source);

    // The charts as one picture: the key chart and the page beneath it.
    QImage ChartsImage() const;
    void CopyImage();
    void SaveImage();
    // Writes the picture to a .png or .svg file; false when it cannot.
    bool SaveImageTo(const std::string& path) const;

signals:
    void Analysed();

private:
    // The key chart with the page beneath it, on any paint device.
    QSize ChartsSize() const;
    void DrawCharts(QPainter& painter) const;
    void Analyse();
    void Show(std::shared_ptr<Findings> findings);
    void LogChanged();
    void SelectLinesOf(int character);

    QPlainTextEdit& log_;
    ImageFileChooser chooseImageFile_;
    QTimer* settle_ = nullptr;
    BackgroundAnalysis* background_ = nullptr;
    bool changedMeanwhile_ = false;
    std::shared_ptr<const fist::Analysis> shown_;
    PaddleSource paddleSource_;
    std::chrono::steady_clock::time_point firstUnanalysedChange_;
    int analyses_ = 0;
};

} // namespace analysisview
