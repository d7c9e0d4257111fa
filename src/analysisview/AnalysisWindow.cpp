// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "analysisview/AnalysisWindow.h"

#include "analysisview/BackgroundAnalysis.h"
#include "analysisview/CharacterTable.h"
#include "analysisview/Histogram.h"
#include "analysisview/KeyChart.h"
#include "analysisview/LogSelection.h"
#include "analysisview/SpeedChart.h"
#include "analysisview/SummaryPanel.h"
#include "files/WholeFile.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QSvgGenerator>
#include <QTabWidget>
#include <QTextBlock>
#include <QTimer>
#include <QVBoxLayout>

namespace analysisview {

// Lays out the three buttons above a vertical splitter holding the key chart and the tabbed pages,
// wires them, and starts a first analysis at once, so the window shows the box's current text
// without waiting for an edit. shown_ starts as an empty analysis so that Shown() has something to
// return before the first result arrives.
AnalysisWindow::AnalysisWindow(QPlainTextEdit& log, ImageFileChooser chooseImageFile,
                               QWidget* parent)
    : QWidget(parent, Qt::Window), log_(log), chooseImageFile_(std::move(chooseImageFile)),
      shown_(std::make_shared<const fist::Analysis>()) {
    setWindowTitle(QStringLiteral("Analysis"));
    setObjectName(QStringLiteral("analysisWindow"));
    resize(900, 640);

    auto* column = new QVBoxLayout(this);
    auto* buttons = new QHBoxLayout();
    auto* fitAll = new QPushButton(QStringLiteral("&Fit All"), this);
    auto* copyImage = new QPushButton(QStringLiteral("&Copy Image"), this);
    auto* saveImage = new QPushButton(QStringLiteral("&Save Image…"), this);
    for (QPushButton* button : {fitAll, copyImage, saveImage})
        buttons->addWidget(button);
    buttons->addStretch(1);
    column->addLayout(buttons);

    auto* splitter = new QSplitter(Qt::Vertical, this);
    keyChart = new KeyChart(splitter);
    pages = new QTabWidget(splitter);
    summary = new SummaryPanel(pages);
    pages->addTab(summary, QStringLiteral("Summary"));
    auto* histograms = new QWidget(pages);
    auto* histogramRow = new QHBoxLayout(histograms);
    markHistogram = new Histogram(QStringLiteral("Marks (dit units)"), {1, 3}, 6, histograms);
    spaceHistogram = new Histogram(QStringLiteral("Spaces (dit units)"), {1, 3, 7}, 10, histograms);
    histogramRow->addWidget(markHistogram);
    histogramRow->addWidget(spaceHistogram);
    pages->addTab(histograms, QStringLiteral("Histograms"));
    characterTable = new CharacterTable(pages);
    pages->addTab(characterTable, QStringLiteral("Characters"));
    speedChart = new SpeedChart(pages);
    pages->addTab(speedChart, QStringLiteral("Speed"));
    // As stretch factors 1 and 2, the chart gets a third of the splitter's height and the pages
    // two thirds.
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 2);
    column->addWidget(splitter, 1);

    connect(fitAll, &QPushButton::clicked, keyChart, &KeyChart::FitAll);
    connect(copyImage, &QPushButton::clicked, this, &AnalysisWindow::CopyImage);
    connect(saveImage, &QPushButton::clicked, this, &AnalysisWindow::SaveImage);
    // Choosing a character in the chart selects its lines in the log box; choosing a row in the
    // table highlights that character in the chart.
    connect(keyChart, &KeyChart::CharacterChosen, this, &AnalysisWindow::SelectLinesOf);
    connect(characterTable, &CharacterTable::CharacterChosen, keyChart,
            &KeyChart::HighlightCharacter);

    background_ = new BackgroundAnalysis(this);
    connect(background_, &BackgroundAnalysis::Done, this, &AnalysisWindow::Show);
    // Single-shot, and restarted by each LogChanged, so Analyse runs only once the text has gone
    // kSettleMs without a change.
    settle_ = new QTimer(this);
    settle_->setSingleShot(true);
    settle_->setInterval(kSettleMs);
    connect(settle_, &QTimer::timeout, this, &AnalysisWindow::Analyse);
    connect(log_.document(), &QTextDocument::contentsChanged, this, &AnalysisWindow::LogChanged);
    Analyse();
}

// At most one follow-up is kept however many changes arrive during a run: the flag is a bool, and
// Show starts one analysis of the text as it then is.
void AnalysisWindow::Analyse() {
    // One analysis at a time; changes meanwhile are analysed after it.
    if (background_->Busy()) {
        changedMeanwhile_ = true;
        return;
    }
    // The text is copied out as a std::string, so the worker never reads the widget; the paddle
    // source is asked anew each time and gives null when none is set.
    background_->Start(log_.toPlainText().toStdString(), paddleSource_ ? paddleSource_() : nullptr);
}

void AnalysisWindow::SetPaddleSource(PaddleSource source) {
    paddleSource_ = std::move(source);
    // Goes through LogChanged rather than Analyse, so the new source waits for the settle timer
    // like an edit does.
    LogChanged(); // analysed again with it once the box rests
}

// The burst's start is taken only while the timer is idle. With changes every 100 ms from 0 ms,
// the timer is restarted until the one at 900 ms; at 1000 ms the burst is kLongestWait old, so it
// is left to fire at 1150 ms.
void AnalysisWindow::LogChanged() {
    const auto now = std::chrono::steady_clock::now();
    if (!settle_->isActive())
        firstUnanalysedChange_ = now;
    if (now - firstUnanalysedChange_ < kLongestWait)
        settle_->start();
}

// Runs on the GUI thread. The chart model is moved out of findings, so each findings object is
// shown only once; Analysed is emitted after every page is updated and before any follow-up
// starts.
void AnalysisWindow::Show(std::shared_ptr<Findings> findings) {
    shown_ = findings->analysis;
    ++analyses_;
    keyChart->SetModel(std::move(findings->chart));
    summary->Show(*shown_, findings->paddleFigures);
    markHistogram->SetValues(findings->markUnits);
    spaceHistogram->SetValues(findings->spaceUnits);
    characterTable->Show(*shown_);
    speedChart->SetSpeed(shown_->speed);
    emit Analysed();
    if (changedMeanwhile_) {
        changedMeanwhile_ = false;
        Analyse();
    }
}

void AnalysisWindow::SelectLinesOf(int character) {
    const auto& characters = keyChart->Model().Characters();
    // Indices outside the chart model's characters, such as -1, are ignored.
    if (character < 0 || static_cast<std::size_t>(character) >= characters.size())
        return;
    const fist::DecodedCharacter& chosen = characters[static_cast<std::size_t>(character)];
    SelectLogLines(log_, chosen.firstLine, chosen.lastLine);
}

QSize AnalysisWindow::ChartsSize() const {
    const QWidget* page = pages->currentWidget();
    // The page is drawn below the chart, so the width is the wider of the two and the height their
    // sum.
    return {std::max(keyChart->width(), page->width()), keyChart->height() + page->height()};
}

void AnalysisWindow::DrawCharts(QPainter& painter) const {
    keyChart->render(&painter);
    pages->currentWidget()->render(&painter, QPoint(0, keyChart->height()));
}

QImage AnalysisWindow::ChartsImage() const {
    QImage image(ChartsSize(), QImage::Format_ARGB32);
    // Filled white first, so the area beside the narrower of the chart and the page is white.
    image.fill(Qt::white);
    QPainter painter(&image);
    DrawCharts(painter);
    return image;
}

void AnalysisWindow::CopyImage() {
    QApplication::clipboard()->setImage(ChartsImage());
}

void AnalysisWindow::SaveImage() {
    // No chooser, or a cancelled choice, saves nothing.
    const auto path = chooseImageFile_ ? chooseImageFile_() : std::nullopt;
    if (!path)
        return;
    if (!SaveImageTo(*path))
        QMessageBox::warning(
            this, windowTitle(),
            QStringLiteral("Unable to write to %1").arg(QString::fromStdString(*path)));
}

bool AnalysisWindow::SaveImageTo(const std::string& path) const {
    // Drawn whole first, then put in place at once: a save that fails part
    // of the way leaves the file that was there as it was.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    const QString name = QString::fromStdString(path);
    // Any name not ending in .svg, in any case, is written as PNG, whatever its extension.
    if (!name.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive)) {
        if (!ChartsImage().save(&buffer, "PNG"))
            return false;
    } else {
        QSvgGenerator svg;
        svg.setOutputDevice(&buffer);
        svg.setSize(ChartsSize());
        // A view box equal to the size draws the charts at one to one.
        svg.setViewBox(QRect(QPoint(0, 0), svg.size()));
        svg.setTitle(QStringLiteral("Tappolog analysis"));
        QPainter painter;
        if (!painter.begin(&svg))
            return false;
        DrawCharts(painter);
        if (!painter.end())
            return false;
    }
    // A result of ReplaceWholeFile that tests true is taken as a failed write.
    return !files::ReplaceWholeFile(path, bytes.toStdString());
}

} // namespace analysisview
