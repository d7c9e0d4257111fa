// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

// bench_tone_latency: how a run observes what happens, never changing it:
// when a mix sample leaves the output, a value changing, how late the
// machine wakes, when the key watcher reads the line, a new stream settled.
#include "ToneLatencyEdges.h"
#include "audio/BufferTimes.h"
#include "audio/ToneScheduler.h"
#include "support/FakeSerial.h"
#include "timing/Clock.h"

#include <atomic>
#include <chrono>
#include <optional>
#include <random>
#include <thread>
#include <vector>

namespace tone_latency {

using namespace std::chrono_literals;

// When a mix sample leaves the output: by the stream's own time of the
// buffer that holds it, as the reference is timed; the renderer's loop
// smooths those times into its own estimate, whose distance from them is
// kept apart. Without the buffers' times (none kept), the loop's.
class SampleTimes {
public:
    SampleTimes(const audio::ToneScheduler& mixer, const audio::BufferTimes* buffers)
        : mixer_(mixer), buffers_(buffers) {}

    std::int64_t Of(std::int64_t sample, std::vector<double>* loopErrors = nullptr) const {
        const std::int64_t loopNs = mixer_.TimeOfSample(sample);
        const auto buffer = buffers_ != nullptr ? buffers_->Holding(sample) : std::nullopt;
        if (!buffer)
            return loopNs;
        const std::int64_t streamNs =
            buffer->streamNs + (sample - buffer->firstSample) * audio::ToneScheduler::kNsPerSample;
        if (loopErrors != nullptr)
            loopErrors->push_back(Ms(loopNs - streamNs));
        return streamNs;
    }

    // How far the stream's time ran ahead of its samples from the edge to
    // the buffer holding `sample`: a sound server that stalled meanwhile
    // held that sample back by as much. Counted from the last buffer the
    // stream timed at or before the edge (at least two buffers back), so a
    // jump spread over several buffers counts whole.
    std::int64_t JumpInto(std::int64_t sample, std::int64_t edgeNs) const {
        const auto held = buffers_ != nullptr ? buffers_->Holding(sample) : std::nullopt;
        if (!held)
            return 0;
        audio::BufferTimes::Buffer base = *held;
        for (std::size_t step = 0; step < audio::BufferTimes::kKept; ++step) {
            const auto before = buffers_->Holding(base.firstSample - 1);
            if (!before)
                break;
            base = *before;
            if (step >= 1 && base.streamNs <= edgeNs)
                break;
        }
        return held->streamNs - base.streamNs -
               (held->firstSample - base.firstSample) * audio::ToneScheduler::kNsPerSample;
    }

private:
    const audio::ToneScheduler& mixer_;
    const audio::BufferTimes* buffers_;
};

// Polls value() until it differs from before; the figures come from the
// output's own times, so the poll's granularity does not enter them.
template <class Value> std::optional<std::int64_t> AwaitChange(Value value, std::int64_t before) {
    const auto until = std::chrono::steady_clock::now() + kEdgeTimeout;
    for (;;) {
        const std::int64_t now = value();
        if (now != before)
            return now;
        if (std::chrono::steady_clock::now() > until)
            return std::nullopt;
        std::this_thread::sleep_for(50us);
    }
}

// How late a plain sleep of 1 to 20 ms wakes, on a thread of its own beside
// a measurement: the machine's own share of any tail, every thread hop of a
// path paying it once.
class WakeLateness {
public:
    WakeLateness() {
        lateness_.reserve(100'000);
        thread_ = std::thread([this] {
            std::mt19937 random(5);
            std::uniform_int_distribution<int> delayUs(1'000, 20'000);
            while (running_.load()) {
                const auto delay = std::chrono::microseconds(delayUs(random));
                const std::int64_t began = timing::SteadyNowNs();
                std::this_thread::sleep_for(delay);
                const std::int64_t late =
                    timing::SteadyNowNs() - began - std::chrono::nanoseconds(delay).count();
                if (lateness_.size() < lateness_.capacity())
                    lateness_.push_back(Ms(late));
            }
        });
    }
    ~WakeLateness() { Stop(); }
    WakeLateness(const WakeLateness&) = delete;
    WakeLateness& operator=(const WakeLateness&) = delete;

    // Ends the thread; its figures are then this thread's to read.
    const std::vector<double>& Stop() {
        if (thread_.joinable()) {
            running_.store(false);
            thread_.join();
        }
        return lateness_;
    }

private:
    std::atomic<bool> running_{true};
    std::vector<double> lateness_; // the sleeping thread's until Stop()
    std::thread thread_;
};

// When the key watcher last read the port's lines, stamped on its thread.
class WatcherReads {
public:
    explicit WatcherReads(testing_support::FakeSerialPorts& serial) : serial_(serial) {
        serial_.OnDsrRead(
            kPort, [this] { readNs_.store(timing::SteadyNowNs(), std::memory_order_release); });
    }
    ~WatcherReads() { serial_.OnDsrRead(kPort, nullptr); }
    WatcherReads(const WatcherReads&) = delete;
    WatcherReads& operator=(const WatcherReads&) = delete;

    // The first read after the edge.
    std::optional<std::int64_t> After(std::int64_t edgeNs) const {
        return AwaitChange(
            [&] {
                const std::int64_t at = readNs_.load(std::memory_order_acquire);
                return at > edgeNs ? at : 0;
            },
            0);
    }

private:
    testing_support::FakeSerialPorts& serial_;
    std::atomic<std::int64_t> readNs_{0};
};

// A new stream, through a sound server above all, may be held back a while
// before it runs at its pace.
template <class Rendered> void Settle(Rendered rendered, std::int64_t enough) {
    const auto until = std::chrono::steady_clock::now() + 5s;
    while (rendered() < enough && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(10ms);
    std::this_thread::sleep_for(500ms);
}

} // namespace tone_latency
