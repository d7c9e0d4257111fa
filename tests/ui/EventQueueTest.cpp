// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "ui/WindowBase.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

using ui::EventQueue;
using ui::WindowEvent;

// Builds a key-change event with the fields in the order kind, keyDown, elapsedMs, the same fields
// the checks below read back by name.
WindowEvent KeyEvent(bool down, std::uint32_t ms) {
    return WindowEvent{WindowEvent::Kind::KeyChanged, down, ms};
}

// A window that records every event it gets.
class RecordingWindow : public ui::WindowBase {
public:
    std::vector<WindowEvent> received;

protected:
    // Runs on the window's own thread once the queue delivers. Appending here lets each test
    // compare the count and order of deliveries with what was posted.
    void HandleEvent(const WindowEvent& event) override { received.push_back(event); }
};

TEST(EventQueueTest, EventsPostedFromAnotherThreadArriveInOrder) {
    RecordingWindow window;
    const std::shared_ptr<EventQueue> events = window.Events();
    // The poster holds its own copy of the shared queue rather than the window. Every post is
    // expected to be accepted because the window outlives the thread.
    std::thread poster([events] {
        for (std::uint32_t i = 0; i < 100; ++i)
            EXPECT_TRUE(events->Post(KeyEvent(i % 2 == 1, i)));
    });
    poster.join();
    // The join has already finished all 100 posts, so an empty list shows that posting alone
    // delivers nothing.
    EXPECT_TRUE(window.received.empty()) << "delivered only by the window's own thread";
    QCoreApplication::processEvents();
    // Exactly kBatch events after one turn of the event loop. This check can hold only while
    // kBatch is below the 100 events posted.
    EXPECT_EQ(window.received.size(), static_cast<std::size_t>(EventQueue::kBatch))
        << "one batch a turn";
    // Each further turn delivers at most another batch. The loop spins until the window reports
    // nothing left waiting.
    while (window.EventsWaiting())
        QCoreApplication::processEvents();
    ASSERT_EQ(window.received.size(), 100u);
    for (std::uint32_t i = 0; i < 100; ++i) {
        EXPECT_EQ(window.received[i].kind, WindowEvent::Kind::KeyChanged);
        EXPECT_EQ(window.received[i].keyDown, i % 2 == 1);
        EXPECT_EQ(window.received[i].elapsedMs, i);
    }
}

TEST(EventQueueTest, KeyChangesBecomeEvents) {
    RecordingWindow window;
    // The queue also serves as a key-change listener. Each call becomes a KeyChanged event: the
    // first field becomes elapsedMs and the second becomes keyDown, as the checks show.
    keylog::KeyChangeListener& listener = *window.Events();
    listener.KeyChanged({7, true});
    listener.KeyChanged({51, false});
    QCoreApplication::processEvents();
    ASSERT_EQ(window.received.size(), 2u);
    EXPECT_TRUE(window.received[0].keyDown);
    EXPECT_EQ(window.received[0].elapsedMs, 7u);
    EXPECT_FALSE(window.received[1].keyDown);
    EXPECT_EQ(window.received[1].elapsedMs, 51u);
}

// A flood of events (a bouncing key) must not keep the window's other
// events waiting until the whole flood is through.
TEST(EventQueueTest, AFloodLeavesTheWindowsOtherEventsTheirTurn) {
    RecordingWindow window;
    // 10,000 events is far more than any one batch can hold, so delivery must span many turns.
    constexpr std::uint32_t kFlood = 10'000;
    for (std::uint32_t i = 0; i < kFlood; ++i)
        window.Events()->Post(KeyEvent(true, i));
    std::size_t receivedWhenAnswered = 0;
    bool answered = false;
    // Queued behind the flood, so it runs in a later turn of the loop. It records how many key
    // events had arrived by the time the window's other events got their turn.
    QMetaObject::invokeMethod(
        &window,
        [&] {
            answered = true;
            receivedWhenAnswered = window.received.size();
        },
        Qt::QueuedConnection);
    while (window.EventsWaiting() || !answered)
        QCoreApplication::processEvents();
    // With batching, only a couple of batches may come before the queued call. Without batching,
    // all 10,000 would.
    EXPECT_LE(receivedWhenAnswered, 2u * EventQueue::kBatch);
    ASSERT_EQ(window.received.size(), static_cast<std::size_t>(kFlood));
    for (std::uint32_t i = 0; i < kFlood; ++i)
        ASSERT_EQ(window.received[i].elapsedMs, i);
}

TEST(EventQueueTest, PostingToAWindowThatIsGoneFailsAndDeliversNothing) {
    std::shared_ptr<EventQueue> events;
    {
        RecordingWindow window;
        events = window.Events();
        EXPECT_TRUE(events->Post(KeyEvent(true, 0)));
    } // the event still queued goes with the window
    EXPECT_FALSE(events->Post(KeyEvent(true, 0)));
    QCoreApplication::processEvents(); // must not touch the destroyed window
}

// Posters that keep posting while the window is destroyed: what they posted
// before was delivered, and once the window has gone every post fails.
TEST(EventQueueTest, WindowGoingAwayWhilePostersRunIsSafe) {
    std::atomic<bool> stop{false};
    std::atomic<bool> gone{false};
    std::atomic<int> accepted{0};
    std::atomic<int> acceptedAfterGone{0};
    std::atomic<int> refused{0};
    auto window = std::make_unique<RecordingWindow>();
    const std::shared_ptr<EventQueue> events = window->Events();
    std::thread poster([&] {
        while (!stop.load()) {
            // Gone is read before posting. A post accepted after a true read therefore began after
            // the window was destroyed.
            const bool afterGone = gone.load();
            if (events->Post(KeyEvent(true, 0))) {
                accepted.fetch_add(1);
                if (afterGone)
                    acceptedAfterGone.fetch_add(1);
            } else {
                refused.fetch_add(1);
            }
        }
    });
    // Waits until at least 100 posts are queued, so the next turn has something to deliver before
    // the window goes.
    while (accepted.load() < 100)
        std::this_thread::yield();
    QCoreApplication::processEvents();
    EXPECT_FALSE(window->received.empty()) << "posts before the end are delivered";
    window.reset(); // while the poster keeps posting
    gone = true;
    const int refusedWhenGone = refused.load();
    // Waits for 100 more refusals after the window is gone, proving that posts keep failing. The
    // test would hang if the queue still accepted posts.
    while (refused.load() < refusedWhenGone + 100)
        std::this_thread::yield();
    stop = true;
    poster.join();
    QCoreApplication::processEvents();
    // Any post accepted after gone was seen set would have targeted a destroyed window, so this
    // count must stay zero.
    EXPECT_EQ(acceptedAfterGone.load(), 0);
}

} // namespace
