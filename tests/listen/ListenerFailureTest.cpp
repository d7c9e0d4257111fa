// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

// A sound the listener cannot bring to its working rate is a failure it
// reports as such, not a sound in which no tone was heard.
#include "listen/Listener.h"
#include "resample/Resampler.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(ListenerFailureTest, AResamplerThatCannotBeMadeIsTheListenersError) {
    listening::Listener listener(0, 1);
    EXPECT_EQ(listener.Error(), resample::ResampleError::CannotMake);
    const std::vector<float> sound(4000, 0.25f);
    listener.Push(sound.data(), sound.size());
    listener.Finish();
    EXPECT_TRUE(listener.TakeEdges().empty());
    EXPECT_FALSE(listener.ToneFound());
}

TEST(ListenerFailureTest, SoundAtAnyUsualRateHasNoError) {
    for (const int rate : {8000, 11025, 44100, 48000, 96000}) {
        SCOPED_TRACE(rate);
        EXPECT_FALSE(listening::Listener(rate, 2).Error());
    }
}

} // namespace
