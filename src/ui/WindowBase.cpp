// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "ui/WindowBase.h"

#include <QHideEvent>

namespace ui {

WindowBase::WindowBase(QWidget* parent)
    : QMainWindow(parent),
      events_(std::make_shared<EventQueue>(this, [this] { DeliverEvents(); })) {}

WindowBase::~WindowBase() {
    events_->Close();
}

void WindowBase::DeliverEvents() {
    for (int taken = 0; taken < EventQueue::kBatch; ++taken) {
        const std::optional<WindowEvent> event = events_->TakeNext();
        if (!event)
            return;
        HandleEvent(*event);
    }
    events_->ContinueLater();
}

bool WindowBase::event(QEvent* event) {
    if (event->type() == QEvent::Paint && !outerSizeSettled_) {
        // The first paint comes after the window manager has framed the window.
        outerSizeSettled_ = true;
        ApplyOuterSize();
    }
    return QMainWindow::event(event);
}

void WindowBase::hideEvent(QHideEvent* event) {
    QMainWindow::hideEvent(event);
    if (!event->spontaneous())
        HiddenAtShutdown();
}

QSize WindowBase::FrameExtra() const {
    return frameGeometry().size() - geometry().size();
}

int WindowBase::Left() const {
    return frameGeometry().x();
}
int WindowBase::Top() const {
    return frameGeometry().y();
}
int WindowBase::Width() const {
    return frameGeometry().width();
}
int WindowBase::Height() const {
    return frameGeometry().height();
}

// move() places the frame's corner, so position needs no correction.
void WindowBase::SetLeft(int left) {
    move(left, Top());
}
void WindowBase::SetTop(int top) {
    move(Left(), top);
}

void WindowBase::SetWidth(int width) {
    wantedOuterSize_ = QSize(width, Height());
    ApplyOuterSize();
}

void WindowBase::SetHeight(int height) {
    wantedOuterSize_ = QSize(Width(), height);
    ApplyOuterSize();
}

void WindowBase::SetBounds(int left, int top, int width, int height) {
    move(left, top);
    wantedOuterSize_ = QSize(width, height);
    ApplyOuterSize();
}

void WindowBase::ApplyOuterSize() {
    if (!wantedOuterSize_)
        return;
    resize(*wantedOuterSize_ - FrameExtra());
    // Once the frame is known the outer size is exact; later resizes are the user's.
    if (outerSizeSettled_)
        wantedOuterSize_.reset();
}

} // namespace ui
