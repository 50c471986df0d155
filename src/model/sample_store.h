#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "platform/memory/sample_bytes.h"

namespace zap {

// A position in a capture's samples, 0 the first. Wide enough for any
// capture memory can hold.
using SampleIndex = std::int64_t;

// Every channel that a sample word of up to 16 channels can carry.
inline constexpr std::uint16_t ALL_CHANNELS = 0xFFFF;

// The samples of one capture, channel k in bit k of each sample word: one
// byte a sample up to 8 channels, two (little-endian) up to 16. Samples
// live in chunks of a fixed size, so a capture grows without being copied.
//
// Above them sits a change summary: level 0 holds, per block of 16 samples,
// which channels change within it (the OR of each sample XOR the one
// before it), and each level above is 16 times coarser. A question about a
// stretch of samples (does any channel change here, where is the next edge
// of this channel) skips every block without a change, so it costs the
// same near sample 100 M as near sample 0, in both directions.
class SampleStore {
public:
    static constexpr int CHUNK_BITS = 21;
    static constexpr SampleIndex CHUNK_SAMPLES = SampleIndex{1} << CHUNK_BITS;
    static constexpr int BLOCK_BITS = 4;
    static constexpr SampleIndex BLOCK_SAMPLES = SampleIndex{1} << BLOCK_BITS;

    // 1 or 2 bytes a sample.
    explicit SampleStore(int bytesPerSample = 1);
    ~SampleStore();
    SampleStore(const SampleStore& other);
    SampleStore& operator=(const SampleStore& other);
    SampleStore(SampleStore&&) noexcept;
    SampleStore& operator=(SampleStore&&) noexcept;

    int bytesPerSample() const { return unit_; }
    SampleIndex size() const { return size_; }
    bool empty() const { return size_ == 0; }

    std::uint16_t at(SampleIndex index) const {
        const std::uint8_t* p = chunks_[static_cast<std::size_t>(index >> CHUNK_BITS)].bytes.get() +
                                static_cast<std::size_t>(index & (CHUNK_SAMPLES - 1)) * static_cast<std::size_t>(unit_);
        return unit_ == 1 ? p[0] : static_cast<std::uint16_t>(p[0] | (p[1] << 8));
    }

    // Room for this many samples in all, taken now (and from the memory
    // budget, which throws SampleMemoryExhausted when it runs short).
    void reserve(SampleIndex samples);
    // Whole samples as a device or file sends them: bytesPerSample bytes
    // each, little-endian. A trailing part of a sample is not taken.
    void appendBytes(std::span<const std::uint8_t> bytes);
    // Words go in whole: a one-byte store that is given a word above 0xFF
    // becomes a two-byte one first.
    void append(std::uint16_t word);
    void appendWords(std::span<const std::uint16_t> words);
    // Rewrites one sample and the summary around it.
    void set(SampleIndex index, std::uint16_t word);
    // Every sample the same word.
    void fill(std::uint16_t word);

    // The channels that change at some sample of first..last (inclusive),
    // a change at i being one from sample i - 1 to i; first is at least 1.
    std::uint16_t changesIn(SampleIndex first, SampleIndex last) const;
    // The nearest sample after `after` (up to last) at which one of the
    // channels changes, or before `before` (down to first + 1); nothing
    // when there is none.
    std::optional<SampleIndex> nextChange(std::uint16_t channels, SampleIndex after, SampleIndex last) const;
    std::optional<SampleIndex> previousChange(std::uint16_t channels, SampleIndex before, SampleIndex first) const;
    // The nearest sample from `from` on (forward, up to `to`) or back
    // (down to `to`), `from` itself first, whose word OR dontCare equals
    // pattern over the 16 bits.
    std::optional<SampleIndex> findWord(std::uint16_t pattern, std::uint16_t dontCare, SampleIndex from,
                                        SampleIndex to, bool forward) const;

    // The samples of chunk k as stored, for readers that copy them out whole.
    std::size_t chunkCount() const { return chunks_.size(); }
    std::span<const std::uint8_t> chunkBytes(std::size_t chunk) const;

    // Changes with every change of the samples, and differs between any two
    // stores: what a cache of results over the samples is keyed on.
    std::uint64_t revision() const { return revision_; }

    // The same samples as words, whatever the bytes per sample.
    bool operator==(const SampleStore& other) const;

private:
    struct Chunk {
        SampleBytes bytes;
        SampleIndex capacity = 0;
    };

    std::uint16_t changeAt(SampleIndex index) const {
        return index <= 0 ? 0 : static_cast<std::uint16_t>(at(index) ^ at(index - 1));
    }
    std::uint16_t summary(int level, SampleIndex block) const {
        return levels_[static_cast<std::size_t>(level)][static_cast<std::size_t>(block)];
    }
    static constexpr int shiftOf(int level) { return BLOCK_BITS * (level + 1); }
    void grow(SampleIndex samples);
    void widen();
    void releaseMemory();
    // Brings the summary up to date for samples from..size()-1.
    void summarise(SampleIndex from);
    // Recomputes level 0 for one block and the levels above it.
    void resummariseBlock(SampleIndex block);
    void touch();

    int unit_ = 1;
    SampleIndex size_ = 0;
    std::vector<Chunk> chunks_;
    std::vector<std::vector<std::uint16_t>> levels_;
    std::uint64_t heldBytes_ = 0;
    std::uint64_t revision_ = 0;
};

}  // namespace zap
