// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "analysisview/KeyChart.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace analysisview {

namespace {

const QColor kBackground(255, 255, 255);
const QColor kKeyed(31, 78, 140);
const QColor kIdeal(150, 150, 150);
const QColor kHighlight(230, 120, 20);
const QColor kAxis(90, 90, 90);

// A pleasant step for the axis' ticks: 1, 2 or 5 times a power of ten.
double TickStep(double spanMs, int pixels) {
    // This aims at one tick per 90 pixels or so, with at least one. A span of 7000 ms over 900 px
    // gives a rough step of 700 and a power of 100, and the first of 100, 200, 500 and 1000 that
    // reaches 700 is 1000. The 1e-3 floor keeps log10 finite.
    const double rough = spanMs / std::max(1, pixels / 90);
    const double power = std::pow(10, std::floor(std::log10(std::max(rough, 1e-3))));
    for (double factor : {1.0, 2.0, 5.0, 10.0}) {
        if (factor * power >= rough)
            return factor * power;
    }
    return 10 * power;
}

} // namespace

KeyChart::KeyChart(QWidget* parent) : QWidget(parent) {
    setMinimumHeight(kIdealBottom + 40);
    // With tracking off, move events arrive only while a button is held, which is when a drag can
    // pan.
    setMouseTracking(false);
    setCursor(Qt::OpenHandCursor);
}

void KeyChart::SetModel(KeyChartModel model) {
    // This tests whether the model being replaced was empty, so the view is fitted only when
    // content arrives in an empty chart.
    const bool first = model_.Empty();
    model_ = std::move(model);
    // An old choice is dropped because its index may point at a different character in the new
    // model.
    chosen_ = -1;
    // A log that grows keeps the view where the user left it.
    if (first)
        FitAll();
    update();
}

void KeyChart::SetView(double fromMs, double toMs) {
    // This refuses empty spans, reversed spans and NaN, which keeps the divisions in XOf and MsAt
    // away from zero.
    if (!(toMs > fromMs))
        return;
    fromMs_ = fromMs;
    toMs_ = toMs;
    update();
}

void KeyChart::FitAll() {
    if (model_.Empty()) {
        SetView(0, 1000);
        return;
    }
    // The padding is 2% of the whole length, with a minimum of 50 ms; 60 s of keying gets 1.2 s on
    // either side.
    const double pad = std::max(50.0, (model_.EndMs() - model_.StartMs()) * 0.02);
    SetView(model_.StartMs() - pad, model_.EndMs() + pad);
}

double KeyChart::XOf(double ms) const {
    // XOf and MsAt invert each other over a plot that is the widget less both margins, at least
    // one pixel wide.
    const double width = std::max(1, this->width() - 2 * kMargin);
    return kMargin + (ms - fromMs_) / (toMs_ - fromMs_) * width;
}

double KeyChart::MsAt(double x) const {
    const double width = std::max(1, this->width() - 2 * kMargin);
    return fromMs_ + (x - kMargin) / width * (toMs_ - fromMs_);
}

void KeyChart::HighlightCharacter(const std::string& text) {
    highlighted_ = text;
    update();
}

void KeyChart::Choose(int character) {
    const auto& spans = model_.Spans();
    // Any index out of range becomes -1.
    chosen_ = character >= 0 && static_cast<std::size_t>(character) < spans.size() ? character : -1;
    if (chosen_ >= 0) {
        const auto [from, to] = spans[static_cast<std::size_t>(chosen_)];
        // Room for its neighbours either side of it, at least.
        const double span = std::max(toMs_ - fromMs_, (to - from) * 3);
        // The view moves only when the character is not wholly inside it. It is then centred in a
        // span at least three times its length. A character at 100–400 ms with a 500 ms view gives
        // a span of 900 and a view of -200..700.
        if (from < fromMs_ || to > toMs_)
            SetView((from + to - span) / 2, (from + to + span) / 2);
    }
    update();
}

void KeyChart::DrawLane(QPainter& painter, const std::vector<Bar>& lane, int top, int bottom,
                        const QColor& colour) {
    // Only the bars that Visible says may reach the view are walked.
    const auto [first, last] = model_.Visible(lane, fromMs_, toMs_);
    const auto& characters = model_.Characters();
    // A bar is marked if it belongs to the chosen character, or to any character whose text equals
    // the highlighted one.
    const auto isMarked = [&](const Bar& bar) {
        const auto index = static_cast<std::size_t>(bar.character);
        return static_cast<int>(index) == chosen_ ||
               (!highlighted_.empty() && characters[index].text == highlighted_);
    };
    // Neighbouring bars on one pixel column become one rectangle.
    int runStart = 0, runEnd = -1;
    // A run is pending only while runEnd >= runStart; the starting values mean none is pending.
    bool runMarked = false;
    const auto flush = [&] {
        if (runEnd >= runStart)
            painter.fillRect(QRect(runStart, top, runEnd - runStart + 1, bottom - top),
                             runMarked ? kHighlight : colour);
    };
    // Scale and origin are worked out once, so each bar costs a multiply and an add rather than
    // two calls to XOf.
    const double scale = (XOf(1000) - XOf(0)) / 1000;
    const double origin = XOf(0);
    for (std::size_t i = first; i < last; ++i) {
        const Bar& bar = lane[i];
        const int x1 = static_cast<int>(std::floor(origin + bar.fromMs * scale));
        // x2 is the last pixel covered, inclusive, and never less than x1, so a bar thinner than a
        // pixel still gets one column. A bar over 10.2–13.0 px covers columns 10 to 12.
        const int x2 = std::max(x1, static_cast<int>(std::ceil(origin + bar.toMs * scale)) - 1);
        const bool marked = isMarked(bar);
        // A bar joins the pending run when it starts no more than one pixel past the run's end and
        // has the same marking. Otherwise the run is painted and the bar starts a new one.
        if (runEnd >= runStart && x1 <= runEnd + 1 && marked == runMarked) {
            runEnd = std::max(runEnd, x2);
            continue;
        }
        flush();
        runStart = x1;
        runEnd = x2;
        runMarked = marked;
    }
    // This paints the run still pending after the last bar.
    flush();
}

void KeyChart::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), kBackground);
    // The clip keeps bars and letters out of the margins, where the lane names go.
    painter.setClipRect(QRect(kMargin, 0, std::max(0, width() - 2 * kMargin), height()));
    DrawLane(painter, model_.Keyed(), kKeyedTop, kKeyedBottom, kKeyed);
    DrawLane(painter, model_.Ideal(), kIdealTop, kIdealBottom, kIdeal);

    // The characters over their marks, where there is room for them.
    painter.setPen(Qt::black);
    const QFontMetrics metrics = painter.fontMetrics();
    const auto& spans = model_.Spans();
    // When the view's left edge falls in a gap or before the first character, CharacterAt gives
    // -1, and the walk starts from the first character.
    const int firstCharacter = std::max(0, model_.CharacterAt(fromMs_));
    for (std::size_t c = static_cast<std::size_t>(firstCharacter); c < spans.size(); ++c) {
        // Spans are in order of start, so the first span that starts past the view ends the walk.
        if (spans[c].first > toMs_)
            break;
        const double x1 = XOf(spans[c].first);
        const double x2 = XOf(spans[c].second);
        // Too narrow for any letter: not worth measuring.
        if (x2 < kMargin || x2 - x1 < 6)
            continue;
        const QString text = QString::fromStdString(model_.Characters()[c].text);
        // A character is written only when its whole text fits inside its span.
        if (x2 - x1 < metrics.horizontalAdvance(text))
            continue;
        painter.drawText(QRectF(x1, kTextTop, x2 - x1, kKeyedTop - kTextTop - 2), Qt::AlignCenter,
                         text);
    }

    // The lanes' names and the time axis.
    painter.setClipping(false);
    painter.setPen(kAxis);
    painter.drawText(QRect(0, kKeyedTop, kMargin - 4, kKeyedBottom - kKeyedTop),
                     Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("keyed"));
    painter.drawText(QRect(0, kIdealTop, kMargin - 4, kIdealBottom - kIdealTop),
                     Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("ideal"));
    const int axisY = kIdealBottom + 8;
    painter.drawLine(kMargin, axisY, width() - kMargin, axisY);
    const double step = TickStep(toMs_ - fromMs_, width() - 2 * kMargin);
    // The first tick is the first multiple of step at or after the view's start. Labels are in
    // seconds, with two decimals when the step is under a second.
    for (double t = std::ceil(fromMs_ / step) * step; t <= toMs_; t += step) {
        const int x = static_cast<int>(std::lround(XOf(t)));
        painter.drawLine(x, axisY, x, axisY + 4);
        painter.drawText(QRect(x - 40, axisY + 5, 80, 16), Qt::AlignHCenter | Qt::AlignTop,
                         QString::number(t / 1000, 'f', step < 1000 ? 2 : 0) +
                             QStringLiteral(" s"));
    }
}

void KeyChart::wheelEvent(QWheelEvent* event) {
    // One notch of a common wheel reports 120. Each notch scales the span by 1.25, forward zooming
    // in and back zooming out.
    const double steps = event->angleDelta().y() / 120.0;
    if (steps == 0)
        return;
    const double x = event->position().x();
    const double at = MsAt(x);
    const double factor = std::pow(1.25, -steps);
    // The span is held between 20 ms and 1e9 ms.
    const double span = std::clamp((toMs_ - fromMs_) * factor, 20.0, 1e9);
    // The new start keeps the time under the pointer in place. With the pointer 10% across the
    // plot at 5000 ms and a new span of 800, the view starts at 4920.
    const double from = at - (x - kMargin) / std::max(1, width() - 2 * kMargin) * span;
    SetView(from, from + span);
    event->accept();
}

void KeyChart::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    // A press only records where it began; the moves that follow decide whether it is a click or a
    // drag.
    dragging_ = true;
    dragged_ = false;
    dragStartX_ = event->position().x();
    dragFromMs_ = fromMs_;
    setCursor(Qt::ClosedHandCursor);
}

void KeyChart::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_)
        return;
    const double dx = event->position().x() - dragStartX_;
    // Once the pointer has moved more than 3 px, the press stays a drag even if the pointer comes
    // back.
    if (std::abs(dx) > 3)
        dragged_ = true;
    if (!dragged_)
        return;
    const double span = toMs_ - fromMs_;
    // Panning works from the view at the press, not step by step, so the view tracks the pointer
    // without rounding adding up.
    const double from = dragFromMs_ - dx / std::max(1, width() - 2 * kMargin) * span;
    SetView(from, from + span);
}

void KeyChart::mouseReleaseEvent(QMouseEvent* event) {
    if (!dragging_ || event->button() != Qt::LeftButton)
        return;
    dragging_ = false;
    setCursor(Qt::OpenHandCursor);
    // A drag ends without choosing anything. A click in a gap also chooses nothing and keeps the
    // earlier choice.
    if (dragged_)
        return;
    const int character = model_.CharacterAt(MsAt(event->position().x()));
    if (character < 0)
        return;
    chosen_ = character;
    update();
    // Only a click emits the signal; Choose does not.
    emit CharacterChosen(character);
}

void KeyChart::mouseDoubleClickEvent(QMouseEvent*) {
    // This fits the whole log again. The first click of the pair has already gone through press
    // and release, so it may also have chosen a character.
    FitAll();
}

} // namespace analysisview
