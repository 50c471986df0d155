/*
 * Checks a sample store's quick answers about changes and patterns against a plain walk over the
 * samples. Generated words go both into Naive and into a SampleStore, and the same questions are
 * then put to the two. The other tests rewrite samples in place, compare copies and stores of
 * different sample sizes, and try the memory budget. The random generators have fixed seeds, so a
 * failure can be repeated.
 */
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <vector>

#include "model/sample_store.h"
#include "platform/memory/memory_budget.h"

namespace zap {
namespace {

// The questions answered by walking every sample, to hold the summary's
// answers against.
struct Naive {
    // A test that rewrites a sample in the store must make the same change here, or the two no
    // longer describe the same data.
    std::vector<std::uint16_t> words;
    // The bits in which sample i differs from the one before it. Sample 0 has nothing before it,
    // so it counts as unchanged whatever its value.
    std::uint16_t change(SampleIndex i) const {
        return i <= 0 ? 0 : static_cast<std::uint16_t>(words[static_cast<std::size_t>(i)] ^ words[static_cast<std::size_t>(i - 1)]);
    }
    // Both ends are included, and a change belongs to the later of its two samples: changesIn(5,
    // 5) compares samples 4 and 5.
    std::uint16_t changesIn(SampleIndex first, SampleIndex last) const {
        std::uint16_t c = 0;
        for (SampleIndex i = std::max<SampleIndex>(first, 1); i <= last; ++i) c |= change(i);
        return c;
    }
    // Starts one past after, so a caller can pass the last change found and get the next one. last
    // itself is included.
    std::optional<SampleIndex> next(std::uint16_t mask, SampleIndex after, SampleIndex last) const {
        for (SampleIndex i = std::max<SampleIndex>(after + 1, 1); i <= last; ++i)
            if (change(i) & mask) return i;
        return std::nullopt;
    }
    // Both ends are left out: the walk starts at before - 1 and stops at first + 1.
    std::optional<SampleIndex> previous(std::uint16_t mask, SampleIndex before, SampleIndex first) const {
        for (SampleIndex i = before - 1; i >= std::max<SampleIndex>(first + 1, 1); --i)
            if (change(i) & mask) return i;
        return std::nullopt;
    }
    // Bits that do not matter are forced to 1 in the sample, so the pattern must have them set too
    // or nothing matches. With dontCare 0x00F0, the word 0x1234 is compared as 0x12F4. A backward
    // search starts at the higher index, and both ends are included.
    std::optional<SampleIndex> find(std::uint16_t pattern, std::uint16_t dontCare, SampleIndex from, SampleIndex to,
                                    bool forward) const {
        const auto n = static_cast<SampleIndex>(words.size());
        if (forward) {
            for (SampleIndex i = std::max<SampleIndex>(from, 0); i <= std::min(to, n - 1); ++i)
                if (static_cast<std::uint16_t>(words[static_cast<std::size_t>(i)] | dontCare) == pattern) return i;
        } else {
            for (SampleIndex i = std::min(from, n - 1); i >= std::max<SampleIndex>(to, 0); --i)
                if (static_cast<std::uint16_t>(words[static_cast<std::size_t>(i)] | dontCare) == pattern) return i;
        }
        return std::nullopt;
    }
};

// Sparse edges (long steady stretches the summary skips), a dense clock,
// and edges placed at block and chunk boundaries.
std::vector<std::uint16_t> wordsFor(const char* kind, SampleIndex n, std::mt19937& random) {
    std::vector<std::uint16_t> words(static_cast<std::size_t>(n), 0);
    const std::string k = kind;
    std::uint16_t w = 0;
    for (SampleIndex i = 0; i < n; ++i) {
        if (k == "sparse" && random() % 5000 == 0) w = static_cast<std::uint16_t>(w ^ (1u << (random() % 16)));
        // (i / 3) & 1 holds bit 0 for three samples at each level: 0 0 0 1 1 1.
        if (k == "clock") w = static_cast<std::uint16_t>((w & ~1u) | ((i / 3) & 1) | (random() % 700 == 0 ? 0x0100 : 0));
        // Sample 4095 flips bit 0 and sample 4096 flips bit 1, so there is a change on either side
        // of the boundary. The remainder by 8 keeps the flipped bits within one byte.
        if (k == "boundaries" && (i % 4096 == 0 || i % 4096 == 4095 || i % SampleStore::CHUNK_SAMPLES == 0))
            w = static_cast<std::uint16_t>(w ^ (1u << ((i / 4096) % 8)));
        words[static_cast<std::size_t>(i)] = w;
    }
    return words;
}

TEST(SampleStore, SummaryAnswersAsAWalkOverEverySample) {
    std::mt19937 random(7);
    struct Case {
        const char* kind;
        SampleIndex samples;
        int bytes;
    } const cases[] = {
        {"sparse", 300'000, 1},   {"sparse", 70'000, 2},  {"clock", 50'000, 1},
        {"boundaries", SampleStore::CHUNK_SAMPLES + 5000, 2}, {"sparse", 17, 1}, {"clock", 1, 1},
    };
    for (const Case& c : cases) {
        Naive naive{wordsFor(c.kind, c.samples, random)};
        // A one-byte sample has no room for bits 8 to 15, so they are cleared before either side
        // gets the words.
        if (c.bytes == 1)
            for (auto& w : naive.words) w &= 0xFF;
        SampleStore store(c.bytes);
        // In uneven pieces, as a device delivers them.
        for (std::size_t at = 0; at < naive.words.size();) {
            const std::size_t n = std::min<std::size_t>(naive.words.size() - at, 1 + random() % 40'000);
            store.appendWords(std::span(naive.words).subspan(at, n));
            at += n;
        }
        ASSERT_EQ(store.size(), c.samples);
        const SampleIndex last = c.samples - 1;
        // With a single sample, lo and hi are both 0, so these probes also cover ranges that hold
        // no change.
        for (int probe = 0; probe < 300; ++probe) {
            const SampleIndex a = static_cast<SampleIndex>(random() % static_cast<unsigned>(c.samples));
            const SampleIndex b = static_cast<SampleIndex>(random() % static_cast<unsigned>(c.samples));
            const SampleIndex lo = std::min(a, b);
            const SampleIndex hi = std::max(a, b);
            const auto mask = static_cast<std::uint16_t>(probe % 3 == 0 ? 0xFFFFu : 1u << (random() % 16));
            SCOPED_TRACE(std::string(c.kind) + " " + std::to_string(c.samples) + " lo " + std::to_string(lo) + " hi " +
                         std::to_string(hi) + " mask " + std::to_string(mask));
            EXPECT_EQ(store.changesIn(lo, hi), naive.changesIn(lo, hi));
            EXPECT_EQ(store.nextChange(mask, lo, hi), naive.next(mask, lo, hi));
            EXPECT_EQ(store.nextChange(mask, lo, last), naive.next(mask, lo, last));
            EXPECT_EQ(store.previousChange(mask, hi, lo), naive.previous(mask, hi, lo));
            EXPECT_EQ(store.previousChange(mask, hi, 0), naive.previous(mask, hi, 0));
            // A pattern taken from a sample matches there; X bits from the mask.
            const std::uint16_t word = naive.words[static_cast<std::size_t>(b)];
            // Even probes compare only the bits in the mask, odd ones all 16.
            const auto dontCare = static_cast<std::uint16_t>(probe % 2 == 0 ? ~mask : 0);
            const auto pattern = static_cast<std::uint16_t>(word | dontCare);
            for (const bool forward : {true, false}) {
                // b is either lo or hi, so both the search up from lo and the one down from hi
                // pass over the sample the pattern came from. A match therefore exists each time.
                EXPECT_EQ(store.findWord(pattern, dontCare, forward ? lo : hi, forward ? last : 0, forward),
                          naive.find(pattern, dontCare, forward ? lo : hi, forward ? last : 0, forward))
                    << forward;
            }
        }
        // 997 has no factor in common with 4096, so the reads keep falling at different offsets
        // within a block.
        for (SampleIndex i = 0; i < c.samples; i += 997) EXPECT_EQ(store.at(i), naive.words[static_cast<std::size_t>(i)]);
    }
}

TEST(SampleStore, RewrittenSamplesKeepTheSummaryTrue) {
    std::mt19937 random(3);
    Naive naive{std::vector<std::uint16_t>(20'000, 0x1F)};
    SampleStore store(2);
    store.appendWords(naive.words);
    // One-sample pulses, including at block edges, must all be found.
    for (const SampleIndex at : {SampleIndex{15}, SampleIndex{16}, SampleIndex{4095}, SampleIndex{4096}, SampleIndex{12345}}) {
        // 0x1E differs from 0x1F in bit 0 alone, so that is the one bit that changes.
        store.set(at, 0x1E);
        naive.words[static_cast<std::size_t>(at)] = 0x1E;
    }
    // The expected answers are 15, 17, 4095 and none. Samples 15 and 16 form one pulse, so after
    // 16 the next change is its end at 17, and the last pulse is over at 12346.
    for (SampleIndex from : {SampleIndex{0}, SampleIndex{16}, SampleIndex{4000}, SampleIndex{13000}})
        EXPECT_EQ(store.nextChange(1, from, 19'999), naive.next(1, from, 19'999)) << from;
    // 4095 and 4096 are one pulse of two samples: changes into it and out of it only.
    EXPECT_EQ(store.changesIn(4095, 4095), 0x0001);
    EXPECT_EQ(store.changesIn(4096, 4096), 0);
    EXPECT_EQ(store.changesIn(4097, 4097), 0x0001);
    EXPECT_EQ(store.changesIn(4098, 12344), 0);
    EXPECT_EQ(store.findWord(0x1E, 0, 19'999, 0, false), 12345);
    store.fill(0x03);
    // Once the samples are all equal, the changes recorded for the earlier pulses must be gone as
    // well.
    EXPECT_EQ(store.changesIn(1, 19'999), 0);
    EXPECT_EQ(store.at(12345), 0x03);
    const std::uint64_t before = store.revision();
    store.set(5, 0);
    EXPECT_NE(store.revision(), before);
}

TEST(SampleStore, CopiesCompareByWordsAndTheBudgetRefusesTooMuch) {
    SampleStore one(1);
    SampleStore two(2);
    for (const std::uint16_t w : {std::uint16_t{1}, std::uint16_t{2}, std::uint16_t{3}}) {
        one.append(w);
        two.append(w);
    }
    EXPECT_TRUE(one == two);
    SampleStore copy = one;
    copy.set(1, 9);
    EXPECT_FALSE(copy == one);
    // Writing to the copy leaves the original as it was, and the revisions tell the two contents
    // apart.
    EXPECT_NE(copy.revision(), one.revision());
    // Two-byte samples arrive little-endian.
    SampleStore bytes(2);
    const std::uint8_t raw[] = {0x34, 0x12, 0xCD, 0xAB, 0x01};
    bytes.appendBytes(raw);
    // Five bytes make two whole samples, and the fifth does not count as a third.
    ASSERT_EQ(bytes.size(), 2);
    EXPECT_EQ(bytes.at(0), 0x1234);
    EXPECT_EQ(bytes.at(1), 0xABCD);

    // The budget is shared by the whole process, so the limit is set relative to what is in use
    // now. With 3 MiB to spare, 100 MiB is refused and 2 MiB still fits after the failed attempt.
    setSampleMemoryBudgetForTests(sampleMemoryInUse() + 3 * 1024 * 1024);
    SampleStore big(1);
    EXPECT_THROW(big.reserve(SampleIndex{100} * 1024 * 1024), SampleMemoryExhausted);
    big.reserve(SampleIndex{2} * 1024 * 1024);
    EXPECT_EQ(big.size(), 0);
    // Done last, because the small budget would otherwise stay in force for tests that run later
    // in the same process.
    setSampleMemoryBudgetForTests(0);
}

}  // namespace
}  // namespace zap
