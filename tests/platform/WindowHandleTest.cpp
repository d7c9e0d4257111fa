/*
 * Tests the message queue behind a platform::TForm window handle. PostMessage may be called from
 * any thread and queues a TMessage, but Dispatch runs only when the window's own thread turns the
 * event loop with QCoreApplication::processEvents. With 100 messages queued, one turn delivers
 * QtWindowHandle::kBatch of them, so the tests keep turning the loop while MessagesWaiting is
 * true. RecordingForm keeps what it receives in arrival order, which lets the tests check order,
 * the turn left to other queued events, refusal after the window is destroyed, and the
 * MessageHandedOn signal.
 */
#include "platform/Form.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

using platform::TMessage;

// A window whose handler records every message it gets.
class RecordingForm : public platform::TForm {
public:
    // Dispatch gets the message as a void pointer to a TMessage, and the override copies it into
    // Received so the record survives the delivery.
    void Dispatch(void* Message) override { Received.push_back(*static_cast<TMessage*>(Message)); }
    std::vector<TMessage> Received;
};

TEST(WindowHandleTest, MessagesPostedFromAnotherThreadArriveInOrder) {
    RecordingForm form;
    const platform::HWND handle = form.Handle();
    std::thread poster([handle] {
        for (int i = 0; i < 100; ++i)
            EXPECT_TRUE(platform::PostMessage(handle, 0x0500, i % 2, i));
    });
    // Joining before the loop turns means all 100 posts are queued before any can be delivered.
    poster.join();
    EXPECT_TRUE(form.Received.empty()) << "delivered only by the window's own thread";
    QCoreApplication::processEvents();
    // With 100 queued, one turn delivers exactly kBatch, and the rest wait for later turns.
    EXPECT_EQ(form.Received.size(), static_cast<std::size_t>(platform::QtWindowHandle::kBatch))
        << "one batch a turn";
    while (form.MessagesWaiting())
        QCoreApplication::processEvents();
    ASSERT_EQ(form.Received.size(), 100u);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(form.Received[i].Msg, 0x0500u);
        EXPECT_EQ(form.Received[i].WParam, i % 2);
        EXPECT_EQ(form.Received[i].LParam, i);
    }
}

// A flood of messages (a bouncing key) must not keep the window's other
// events waiting until the whole flood is through.
TEST(WindowHandleTest, AFloodLeavesTheWindowsOtherEventsTheirTurn) {
    RecordingForm form;
    constexpr int kFlood = 10'000;
    for (int i = 0; i < kFlood; ++i)
        platform::PostMessage(form.Handle(), 0x0500, 1, i);
    std::size_t receivedWhenAnswered = 0;
    bool answered = false;
    // The lambda is queued as an ordinary event behind the 10,000 messages, and
    // receivedWhenAnswered records how many had been delivered when it ran.
    QMetaObject::invokeMethod(
        &form,
        [&] {
            answered = true;
            receivedWhenAnswered = form.Received.size();
        },
        Qt::QueuedConnection);
    while (form.MessagesWaiting() || !answered)
        QCoreApplication::processEvents();
    // No more than two batches may come before the queued event, so the flood is shown to yield
    // instead of draining all 10,000 first.
    EXPECT_LE(receivedWhenAnswered, 2u * platform::QtWindowHandle::kBatch);
    ASSERT_EQ(form.Received.size(), static_cast<std::size_t>(kFlood));
    for (int i = 0; i < kFlood; ++i)
        ASSERT_EQ(form.Received[i].LParam, i);
}

TEST(WindowHandleTest, PostingToAWindowThatIsGoneFailsAndDeliversNothing) {
    platform::HWND handle;
    {
        RecordingForm form;
        handle = form.Handle();
        EXPECT_TRUE(platform::PostMessage(handle, 0x0401, 0, 0));
    } // the message still queued goes with the window
    // Once the form is destroyed, its old handle refuses posts.
    EXPECT_FALSE(platform::PostMessage(handle, 0x0401, 0, 0));
    QCoreApplication::processEvents(); // must not touch the destroyed window
    EXPECT_FALSE(platform::PostMessage(platform::HWND(), 0x0401, 0, 0)) << "no handle at all";
}

// The test passes by not crashing and by seeing at least one post refused after the form is reset
// while another thread is still posting.
TEST(WindowHandleTest, WindowGoingAwayWhilePostersRunIsSafe) {
    std::atomic<bool> stop{false};
    std::atomic<int> refused{0};
    auto form = std::make_unique<RecordingForm>();
    const platform::HWND handle = form->Handle();
    std::thread poster([&] {
        while (!stop.load()) {
            if (!platform::PostMessage(handle, 0x0500, 1, 0))
                refused.fetch_add(1);
        }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    QCoreApplication::processEvents();
    form.reset(); // while the poster keeps posting
    // Waiting for a refusal proves the poster reached the destroyed window before it is told to
    // stop.
    while (refused.load() == 0)
        std::this_thread::yield();
    stop = true;
    poster.join();
    QCoreApplication::processEvents();
}

TEST(WindowHandleTest, UnknownMessagesAreHandedOnToTheDefaultHandling) {
    platform::TForm form;
    std::vector<std::uint32_t> handedOn;
    // A plain TForm, not RecordingForm, emits MessageHandedOn for 0x0402, and it must do so
    // exactly once.
    QObject::connect(&form, &platform::TForm::MessageHandedOn,
                     [&](const TMessage& message) { handedOn.push_back(message.Msg); });
    platform::PostMessage(form.Handle(), 0x0402, 0, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(handedOn, (std::vector<std::uint32_t>{0x0402}));
}

} // namespace
