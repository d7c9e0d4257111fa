// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include "analysisview/KeyChartModel.h"

#include <QWidget>

#include <string>

namespace analysisview {

// The marks as bars on a time axis with the decoded characters written over
// them, and beneath, the same characters as a perfect hand keys them. The
// wheel zooms about the pointer, dragging pans, a click on a character
// chooses it. Only what is in view is drawn, and bars that fall on one pixel
// column are drawn as one, so a view of 10^5 marks costs what one of a few
// hundred does.
class KeyChart : public QWidget {
    Q_OBJECT
public:
    explicit KeyChart(QWidget* parent = nullptr);

    void SetModel(KeyChartModel model);
    const KeyChartModel& Model() const { return model_; }

    // The time span in view.
    void SetView(double fromMs, double toMs);
    void FitAll();
    double ViewFromMs() const { return fromMs_; }
    double ViewToMs() const { return toMs_; }

    // Where a time lies across the widget, and the reverse.
    double XOf(double ms) const;
    double MsAt(double x) const;

    // The lanes' rows, in pixels from the top.
    static constexpr int kTextTop = 4;
    static constexpr int kKeyedTop = 26;
    static constexpr int kKeyedBottom = 56;
    static constexpr int kIdealTop = 80;
    static constexpr int kIdealBottom = 110;
    static constexpr int kMargin = 40; // left and right

    // Chooses a character as a click on it does, without the signal, and
    // brings it into view; -1 chooses none.
    void Choose(int character);
    int Chosen() const { return chosen_; }

    // The occurrences of a character drawn in the highlight colour; "" none.
    void HighlightCharacter(const std::string& text);

    QSize sizeHint() const override { return {800, 150}; }

signals:
    void CharacterChosen(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void DrawLane(QPainter& painter, const std::vector<Bar>& lane, int top, int bottom,
                  const QColor& colour);

    KeyChartModel model_;
    double fromMs_ = 0;
    double toMs_ = 1000;
    std::string highlighted_;
    int chosen_ = -1;
    bool dragging_ = false;
    bool dragged_ = false;
    double dragStartX_ = 0;
    double dragFromMs_ = 0;
};

} // namespace analysisview
