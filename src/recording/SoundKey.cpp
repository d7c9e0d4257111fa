// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "recording/SoundKey.h"

#include <cmath>

namespace recording {

SoundKey::~SoundKey() {
    // The reader thread ends with the input; then what the listener still
    // holds is told, a key still down let up at the end of the sound.
    input_.reset();
    if (listener_) {
        listener_->Finish();
        TellEdges();
    }
}

std::error_code SoundKey::Start(const std::string& device) {
    std::error_code error;
    input_ = audio::OpenSoundInput(
        device,
        [this](const float* samples, std::size_t count, int rate) { Heard(samples, count, rate); },
        error);
    if (input_) {
        // An input whose rate the listener cannot take is refused now, not
        // recorded as a silence.
        const listening::Listener trial(input_->Rate(), 1);
        if (trial.Error()) {
            input_.reset();
            listener_.reset();
            return trial.Error();
        }
    }
    return error;
}

void SoundKey::Heard(const float* samples, std::size_t count, int rate) {
    if (!listener_ || rate != rate_) {
        rate_ = rate;
        listener_ = std::make_unique<listening::Listener>(rate, 1);
    }
    listener_->Push(samples, count);
    TellEdges();
    lagMs_.store(static_cast<int>(listener_->LagSeconds() * 1000), std::memory_order_relaxed);
}

void SoundKey::TellEdges() {
    for (const listening::HeardEdge& edge : listener_->TakeEdges()) {
        if (restart_.exchange(false, std::memory_order_acq_rel))
            baseSeconds_.reset();
        if (!baseSeconds_) {
            if (!edge.down)
                continue; // let up before any key-down of this time base
            baseSeconds_ = edge.Seconds();
        }
        const auto elapsedMs =
            static_cast<std::uint32_t>(std::llround((edge.Seconds() - *baseSeconds_) * 1000));
        log_.KeyChanged({elapsedMs, edge.down});
    }
}

} // namespace recording
