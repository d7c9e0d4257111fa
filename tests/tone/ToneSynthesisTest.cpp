// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "tone/ToneSynthesis.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Synthesizes one buffer into a zeroed block and checks that no byte past the returned length was
// written. It returns the written bytes as ints, which compare directly with the literals below;
// count, when given, receives that length.
std::vector<int> Samples(int index, int* count = nullptr) {
    std::vector<std::uint8_t> block(tone::kBlockBytes, 0);
    const int n = tone::SynthesizeBuffer(index, block.data());
    if (count)
        *count = n;
    for (int i = n; i < tone::kBlockBytes; ++i)
        EXPECT_EQ(block[i], 0) << "byte " << i << " of buffer " << index << " beyond its length";
    return std::vector<int>(block.begin(), block.begin() + n);
}

TEST(ToneSynthesisTest, AttackRisesAndEndsAtRest) {
    // The attack is 11 samples that begin and end on 127, the level at rest.
    EXPECT_EQ(Samples(0), (std::vector<int>{127, 130, 136, 139, 136, 127, 113, 102, 99, 108, 127}));
}

TEST(ToneSynthesisTest, SustainBuffersAreTenWholeCycles) {
    // One cycle is 10 samples, so each 100-sample sustain buffer is exactly ten cycles; j % 10
    // finds the sample's place in the cycle.
    const std::vector<int> cycle = {127, 145, 157, 157, 145, 127, 108, 96, 96, 108};
    for (int index = 1; index <= 6; ++index) {
        const std::vector<int> samples = Samples(index);
        ASSERT_EQ(samples.size(), 100u) << index;
        for (std::size_t j = 0; j < samples.size(); ++j)
            EXPECT_EQ(samples[j], cycle[j % 10]) << "buffer " << index << " sample " << j;
    }
}

TEST(ToneSynthesisTest, ReleaseFallsAndEndsWithTwoRestSamples) {
    // The release is 12 samples long, and its last two are both at rest.
    EXPECT_EQ(Samples(7),
              (std::vector<int>{127, 143, 151, 148, 138, 127, 119, 117, 120, 125, 127, 127}));
}

} // namespace
