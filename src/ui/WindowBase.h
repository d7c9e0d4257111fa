// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include "ui/EventQueue.h"

#include <QMainWindow>
#include <QSize>

#include <memory>
#include <optional>

namespace ui {

// Base of the program's main window: it owns the queue through which other
// threads hand it events and passes them to HandleEvent() on its own
// thread, reports the orderly hide at shutdown, and keeps the window's outer
// bounds (frame included) as the settings store them.
class WindowBase : public QMainWindow {
    Q_OBJECT
public:
    explicit WindowBase(QWidget* parent = nullptr);
    ~WindowBase() override;

    // The queue other threads post to; it takes no more events once the
    // window is destroyed. Shared, so a poster may outlive the window.
    const std::shared_ptr<EventQueue>& Events() const { return events_; }
    // Whether posted events still wait to be handled.
    bool EventsWaiting() const { return events_->Queued() > 0; }

    // Outer bounds in screen pixels, the frame included where there is one.
    int Left() const;
    int Top() const;
    int Width() const;
    int Height() const;
    void SetLeft(int left);
    void SetTop(int top);
    void SetWidth(int width);
    void SetHeight(int height);
    void SetBounds(int left, int top, int width, int height);

protected:
    // One event from another thread, on the window's thread, in posting order.
    virtual void HandleEvent(const WindowEvent& event) = 0;

    // The hide event: runs once, when the window is hidden at shutdown.
    // Minimising or the desktop unmapping the window does not count.
    virtual void HiddenAtShutdown() {}

    bool event(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // Hands the events waiting in the queue to HandleEvent(), a batch at a time.
    void DeliverEvents();
    QSize FrameExtra() const;
    void ApplyOuterSize();

    std::shared_ptr<EventQueue> events_;
    // The outer size asked for before the window manager had told the frame's
    // size; applied again once the window is on screen and the frame is known.
    std::optional<QSize> wantedOuterSize_;
    bool outerSizeSettled_ = false;
};

} // namespace ui
