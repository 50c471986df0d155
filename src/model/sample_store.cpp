/*
 * Keeps a capture's samples in chunks of 2,097,152 and answers range, edge and pattern queries
 * with the help of the change summary above them. Appended data passes through grow, which takes
 * room from the memory budget, then into the chunks, then through summarise, which starts at the
 * first new sample. The queries step along block edges, climb to a coarse summary level that fits
 * there, and come back down towards single samples where a block reports a change. Code that
 * alters a sample has to update the summary and then call touch, since the revision is what caches
 * compare. heldBytes_ mirrors what was taken from the budget and must move or be released together
 * with the chunks.
 */
#include "model/sample_store.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <stdexcept>

#include "platform/memory/memory_budget.h"

namespace zap {

namespace {

// Shared by all stores, so that two of them do not draw the same number; atomic, because stores
// may be built or changed on different threads.
std::atomic<std::uint64_t> nextRevision{1};

constexpr SampleIndex SMALLEST_CHUNK = 256;
// Raw scans stop at the edges of these blocks, which never cross a chunk.
constexpr int SCAN_LEVEL = 1;
// 16 samples a block at level 0 and 16 of those at level 1: 256 samples.
constexpr SampleIndex SCAN_SAMPLES = SampleIndex{1} << (SampleStore::BLOCK_BITS * (SCAN_LEVEL + 1));
// A scan reads through one raw pointer into one chunk, so a block that straddled two chunks would
// be read past the end of the first.
static_assert(SampleStore::CHUNK_SAMPLES % SCAN_SAMPLES == 0);

// Whether any of N words matches: a fixed trip count lets the compiler
// vectorise it at -O2.
template <class Word, int N>
bool anyWordMatches(const Word* words, Word pattern, Word dontCare) {
    // The results are ORed together instead of leaving at the first hit, as an early exit would
    // make the trip count vary.
    unsigned matched = 0;
    // The OR is done in int, so it is cut back to Word before the comparison.
    for (int k = 0; k < N; ++k) matched |= static_cast<Word>(words[k] | dontCare) == pattern;
    return matched != 0;
}

// Where the first (or last) of n words that matches is, looked for piece by
// piece so that only a piece holding a match is walked word by word.
template <class Word>
std::optional<SampleIndex> scanWords(const Word* words, SampleIndex n, std::uint16_t pattern, std::uint16_t dontCare,
                                     bool forward) {
    // With 150 words, a forward search tests 0..63 and 64..127 as pieces and walks the last 22 one
    // by one.
    constexpr int PIECE = 64;
    // For byte words this drops the upper half of the pattern; findWord has already turned away
    // patterns that need a 1 there.
    const auto p = static_cast<Word>(pattern);
    const auto d = static_cast<Word>(dontCare);
    const auto at = [&](SampleIndex k) { return static_cast<Word>(words[k] | d) == p; };
    if (forward) {
        SampleIndex k = 0;
        // On a hit k stays at the start of the matching piece, so the walk below finds its first
        // match within 64 words.
        for (; k + PIECE <= n; k += PIECE)
            if (anyWordMatches<Word, PIECE>(words + k, p, d)) break;
        for (; k < n; ++k)
            if (at(k)) return k;
    } else {
        SampleIndex k = n;
        // Here k is one past the words still to be searched, so a hit leaves it at the end of the
        // matching piece and the walk below starts at k - 1.
        for (; k - PIECE >= 0; k -= PIECE)
            if (anyWordMatches<Word, PIECE>(words + k - PIECE, p, d)) break;
        for (--k; k >= 0; --k)
            if (at(k)) return k;
    }
    return std::nullopt;
}

// Level 0 of the summary over n samples starting at index base (a sample
// before them is `before`, or none at index 0), ORed into blocks.
template <class Word>
void summariseWords(const Word* words, SampleIndex base, SampleIndex n, Word before, std::uint16_t* blocks) {
    // Results are ORed into the blocks, so a block that an earlier append filled in part keeps the
    // changes already noted for it. A base of 5 gives a head of 11 words, up to index 15; a base
    // of 16 gives none.
    constexpr SampleIndex BLOCK = SampleStore::BLOCK_SAMPLES;
    // The word before words[k]; the first sample of all has none and counts as unchanged.
    const auto previous = [&](SampleIndex k) { return k > 0 ? words[k - 1] : base == 0 ? words[0] : before; };
    SampleIndex k = 0;
    // Up to the first whole block, then whole blocks in a fixed-length loop
    // the compiler vectorises, then what is left.
    const SampleIndex head = std::min(n, (BLOCK - (base & (BLOCK - 1))) & (BLOCK - 1));
    Word changes = 0;
    for (; k < head; ++k) changes = static_cast<Word>(changes | (words[k] ^ previous(k)));
    if (head > 0) blocks[base >> SampleStore::BLOCK_BITS] |= changes;
    // This block is taken apart from the loop below, which reads w[-1] for its first word: at k =
    // 0 that would lie before the array, while later blocks find the previous word inside it.
    if (k < n && k == 0) {
        // The first whole block starts the words: its first change is against the word before.
        const SampleIndex end = std::min(n, BLOCK);
        changes = static_cast<Word>(words[0] ^ previous(0));
        for (SampleIndex j = 1; j < end; ++j) changes = static_cast<Word>(changes | (words[j] ^ words[j - 1]));
        blocks[base >> SampleStore::BLOCK_BITS] |= changes;
        k = end;
    }
    for (; k + BLOCK <= n; k += BLOCK) {
        const Word* w = words + k;
        Word c = 0;
        // For j = 0 this reads the last word of the block before, so a change exactly on the block
        // edge counts for the block it leads into.
        for (int j = 0; j < BLOCK; ++j) c = static_cast<Word>(c | (w[j] ^ w[j - 1]));
        blocks[(base + k) >> SampleStore::BLOCK_BITS] |= c;
    }
    if (k < n) {
        changes = 0;
        for (SampleIndex j = k; j < n; ++j) changes = static_cast<Word>(changes | (words[j] ^ words[j - 1]));
        blocks[(base + k) >> SampleStore::BLOCK_BITS] |= changes;
    }
}

}  // namespace

// Any value other than 2 gives one byte a sample.
SampleStore::SampleStore(int bytesPerSample) : unit_(bytesPerSample == 2 ? 2 : 1), revision_(nextRevision++) {}

SampleStore::~SampleStore() { releaseMemory(); }

// Copies the live samples and takes the summary over as it is, without working it out again. The
// copy draws its own revision, so results cached for one store are not taken for the other's once
// either changes.
SampleStore::SampleStore(const SampleStore& other) : unit_(other.unit_), revision_(nextRevision++) {
    reserve(other.size_);
    for (std::size_t k = 0; k < other.chunks_.size(); ++k) {
        const std::span<const std::uint8_t> bytes = other.chunkBytes(k);
        std::memcpy(chunks_[k].bytes.get(), bytes.data(), bytes.size());
    }
    // Set after the copying: reserve compares the request with size_ and would do nothing if the
    // full size were already there.
    size_ = other.size_;
    levels_ = other.levels_;
}

// The copy is complete before this store gives anything up, so when memory runs out the exception
// leaves the old samples in place. Until then both sets count against the budget.
SampleStore& SampleStore::operator=(const SampleStore& other) {
    if (this != &other) *this = SampleStore(other);
    return *this;
}

// The revision travels with the samples, so results cached under it still hold for the new owner.
SampleStore::SampleStore(SampleStore&& other) noexcept
    : unit_(other.unit_), size_(other.size_), chunks_(std::move(other.chunks_)), levels_(std::move(other.levels_)),
      heldBytes_(other.heldBytes_), revision_(other.revision_) {
    // The source becomes an empty store that owes the budget nothing; otherwise its destructor
    // would hand the same bytes back a second time.
    other.size_ = 0;
    other.heldBytes_ = 0;
    other.chunks_.clear();
    other.levels_.clear();
    // An emptied store must not go on answering to the revision that now names the moved samples.
    other.revision_ = nextRevision++;
}

SampleStore& SampleStore::operator=(SampleStore&& other) noexcept {
    if (this == &other) return *this;
    // Comes before heldBytes_ is overwritten, while it still tells how much the replaced chunks
    // had taken. The self-assignment check above keeps a store from releasing and clearing its own
    // samples.
    releaseMemory();
    unit_ = other.unit_;
    size_ = other.size_;
    chunks_ = std::move(other.chunks_);
    levels_ = std::move(other.levels_);
    heldBytes_ = other.heldBytes_;
    revision_ = other.revision_;
    other.size_ = 0;
    other.heldBytes_ = 0;
    other.chunks_.clear();
    other.levels_.clear();
    other.revision_ = nextRevision++;
    return *this;
}

// Settles the account with the budget and leaves the chunks to the caller. Zeroing the count makes
// a second call harmless to the budget.
void SampleStore::releaseMemory() {
    if (heldBytes_ != 0) giveSampleMemory(heldBytes_);
    heldBytes_ = 0;
}

void SampleStore::touch() { revision_ = nextRevision++; }

// Adds capacity until at least this many samples fit, without changing size_. All chunks but the
// last are at full size, which the capacity sum relies on. Growing an empty store to 3,000,000
// samples makes two full chunks, 4,194,304 in all. If memory runs out midway, chunks gained in
// earlier rounds stay and are counted in heldBytes_.
void SampleStore::grow(SampleIndex samples) {
    const auto unit = static_cast<SampleIndex>(unit_);
    while (true) {
        const SampleIndex capacity =
            chunks_.empty() ? 0 : static_cast<SampleIndex>(chunks_.size() - 1) * CHUNK_SAMPLES + chunks_.back().capacity;
        if (capacity >= samples) return;
        if (!chunks_.empty() && chunks_.back().capacity < CHUNK_SAMPLES) {
            // The last chunk grows by doubling up to the full size, so small
            // captures stay small and a growing one is copied rarely.
            Chunk& last = chunks_.back();
            // May be larger than a chunk when much is asked for at once; the min below caps it,
            // and the next round adds a further chunk.
            const SampleIndex inChunk = samples - static_cast<SampleIndex>(chunks_.size() - 1) * CHUNK_SAMPLES;
            // A chunk of 256 that must hold 257 becomes 512, while one that must hold 1000 goes
            // straight to 1000.
            const SampleIndex wanted = std::min(CHUNK_SAMPLES, std::max(inChunk, 2 * last.capacity));
            // The budget is asked for the difference alone, since the old buffer's bytes are
            // already counted in heldBytes_.
            const auto extra = static_cast<std::uint64_t>((wanted - last.capacity) * unit);
            takeSampleMemory(extra);
            SampleBytes bytes = allocateSampleBytes(static_cast<std::size_t>(wanted * unit));
            if (!bytes) {
                // heldBytes_ has not been raised yet, so the destructor would not return this
                // amount; it has to go back here.
                giveSampleMemory(extra);
                throw SampleMemoryExhausted("not enough memory for the samples");
            }
            // Must run before the old buffer is replaced. Pointers and spans into the old buffer
            // end with it.
            std::memcpy(bytes.get(), last.bytes.get(), static_cast<std::size_t>(last.capacity * unit));
            last.bytes = std::move(bytes);
            last.capacity = wanted;
            heldBytes_ += extra;
            continue;
        }
        // Reached with no chunks or with a full last one, so the new chunk starts at
        // chunks_.size() times the chunk size.
        const SampleIndex inChunk = samples - static_cast<SampleIndex>(chunks_.size()) * CHUNK_SAMPLES;
        // Past the first chunk the capture is deep: whole chunks, never regrown.
        const SampleIndex wanted = chunks_.empty() ? std::clamp(inChunk, SMALLEST_CHUNK, CHUNK_SAMPLES) : CHUNK_SAMPLES;
        const auto bytesWanted = static_cast<std::uint64_t>(wanted * unit);
        takeSampleMemory(bytesWanted);
        Chunk chunk;
        chunk.bytes = allocateSampleBytes(static_cast<std::size_t>(bytesWanted));
        if (!chunk.bytes) {
            giveSampleMemory(bytesWanted);
            throw SampleMemoryExhausted("not enough memory for the samples");
        }
        chunk.capacity = wanted;
        chunks_.push_back(std::move(chunk));
        heldBytes_ += bytesWanted;
    }
}

// Neither the samples nor the revision change, and a request at or below the present size does
// nothing.
void SampleStore::reserve(SampleIndex samples) {
    if (samples > size_) grow(samples);
}

// Copies the bytes in, split where they cross a chunk edge. At size 2,097,150, five new samples
// put two in the first chunk and three in the next.
void SampleStore::appendBytes(std::span<const std::uint8_t> bytes) {
    const auto unit = static_cast<SampleIndex>(unit_);
    const SampleIndex count = static_cast<SampleIndex>(bytes.size()) / unit;
    // Leaves before touch, so an append without a whole sample keeps the revision and the caches
    // that depend on it.
    if (count == 0) return;
    const SampleIndex from = size_;
    // All the room is found before the first byte is written: if this throws, size, samples and
    // revision are as they were.
    grow(size_ + count);
    SampleIndex done = 0;
    while (done < count) {
        const SampleIndex index = size_;
        const SampleIndex inChunk = index & (CHUNK_SAMPLES - 1);
        const SampleIndex room = CHUNK_SAMPLES - inChunk;
        const SampleIndex n = std::min(room, count - done);
        std::memcpy(chunks_[static_cast<std::size_t>(index >> CHUNK_BITS)].bytes.get() + inChunk * unit,
                    bytes.data() + done * unit, static_cast<std::size_t>(n * unit));
        size_ += n;
        done += n;
    }
    // Needs the final size_, from which it derives the number of levels and entries.
    summarise(from);
    touch();
}

// Rebuilds the store at two bytes a sample by appending each chunk to a wide one and moving that
// into place. Both versions are held until the move, so widening needs budget for the two
// together.
void SampleStore::widen() {
    if (unit_ == 2) return;
    SampleStore wide(2);
    wide.reserve(size_);
    std::vector<std::uint8_t> bytes;
    for (std::size_t k = 0; k < chunks_.size(); ++k) {
        const std::span<const std::uint8_t> narrow = chunkBytes(k);
        bytes.assign(narrow.size() * 2, 0);
        // The low byte comes first; the high byte stays at the 0 that assign put there.
        for (std::size_t i = 0; i < narrow.size(); ++i) bytes[2 * i] = narrow[i];
        wide.appendBytes(bytes);
    }
    // The samples still read as the same words, so the old revision is kept and cached results
    // stay valid. Callers that go on to change a sample call touch themselves.
    const std::uint64_t revision = revision_;
    *this = std::move(wide);
    revision_ = revision;
}

void SampleStore::append(std::uint16_t word) {
    // Must come before unit_ is read below: 0x1FF on a one-byte store then goes in as FF 01
    // instead of losing its upper bit.
    if (word > 0xFF) widen();
    const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(word & 0xFF), static_cast<std::uint8_t>(word >> 8)};
    appendBytes(std::span<const std::uint8_t>(bytes, static_cast<std::size_t>(unit_)));
}

void SampleStore::appendWords(std::span<const std::uint16_t> words) {
    // One word above 0xFF widens the whole store, and looking through the words beforehand means
    // this happens at most once, before the bytes are packed.
    if (unit_ == 1 && std::any_of(words.begin(), words.end(), [](std::uint16_t w) { return w > 0xFF; })) widen();
    std::vector<std::uint8_t> bytes;
    bytes.reserve(words.size() * static_cast<std::size_t>(unit_));
    for (const std::uint16_t word : words) {
        bytes.push_back(static_cast<std::uint8_t>(word & 0xFF));
        if (unit_ == 2) bytes.push_back(static_cast<std::uint8_t>(word >> 8));
    }
    appendBytes(bytes);
}

void SampleStore::summarise(SampleIndex from) {
    if (size_ == 0) return;
    // Levels until one entry covers everything.
    int levelCount = 1;
    while ((size_ - 1) >> shiftOf(levelCount - 1) > 0) ++levelCount;
    // 16 samples need one level and 17 need two. For 5000 samples there are four, with 313, 20, 2
    // and 1 entries.
    levels_.resize(static_cast<std::size_t>(levelCount));
    for (int level = 0; level < levelCount; ++level)
        levels_[static_cast<std::size_t>(level)].resize(static_cast<std::size_t>(((size_ - 1) >> shiftOf(level)) + 1), 0);

    std::uint16_t* blocks = levels_[0].data();
    SampleIndex index = from;
    while (index < size_) {
        const std::size_t chunk = static_cast<std::size_t>(index >> CHUNK_BITS);
        const SampleIndex inChunk = index & (CHUNK_SAMPLES - 1);
        const SampleIndex n = std::min(CHUNK_SAMPLES - inChunk, size_ - index);
        // The last word already stored, perhaps in the chunk before, so a change across an append
        // or a chunk edge is seen. At index 0 the value is not used.
        const std::uint16_t before = index > 0 ? at(index - 1) : 0;
        const std::uint8_t* bytes = chunks_[chunk].bytes.get();
        if (unit_ == 1) {
            summariseWords(bytes + inChunk, index, n, static_cast<std::uint8_t>(before), blocks);
        } else {
            // Words are put together from their bytes, which gives the same result whatever the
            // byte order or alignment rules of the machine.
            std::vector<std::uint16_t> words(static_cast<std::size_t>(n));
            const std::uint8_t* p = bytes + inChunk * 2;
            for (SampleIndex k = 0; k < n; ++k)
                words[static_cast<std::size_t>(k)] = static_cast<std::uint16_t>(p[2 * k] | (p[2 * k + 1] << 8));
            summariseWords(words.data(), index, n, before, blocks);
        }
        index += n;
    }
    for (int level = 1; level < levelCount; ++level) {
        const auto& below = levels_[static_cast<std::size_t>(level - 1)];
        auto& here = levels_[static_cast<std::size_t>(level)];
        for (std::size_t j = static_cast<std::size_t>(from >> shiftOf(level - 1)); j < below.size(); ++j)
            here[j >> BLOCK_BITS] |= below[j];
    }
}

// Works the entries out afresh instead of ORing into them, because rewriting a sample can also
// take a change away. Each parent is then merged again from its up to 16 children, as another
// child may still hold the same channel.
void SampleStore::resummariseBlock(SampleIndex block) {
    const SampleIndex first = block << BLOCK_BITS;
    if (first >= size_) return;
    std::uint16_t changes = 0;
    for (SampleIndex i = first; i < std::min(size_, first + BLOCK_SAMPLES); ++i) changes |= changeAt(i);
    levels_[0][static_cast<std::size_t>(block)] = changes;
    SampleIndex child = block;
    for (std::size_t level = 1; level < levels_.size(); ++level) {
        const SampleIndex parent = child >> BLOCK_BITS;
        const auto& below = levels_[level - 1];
        std::uint16_t merged = 0;
        for (SampleIndex j = parent << BLOCK_BITS; j < std::min<SampleIndex>(static_cast<SampleIndex>(below.size()), (parent + 1) << BLOCK_BITS); ++j)
            merged |= below[static_cast<std::size_t>(j)];
        levels_[level][static_cast<std::size_t>(parent)] = merged;
        child = parent;
    }
}

void SampleStore::set(SampleIndex index, std::uint16_t word) {
    if (index < 0 || index >= size_) throw std::out_of_range("sample index outside the capture");
    // Widening replaces the chunks, so it has to be done before the pointer into them is taken.
    if (word > 0xFF) widen();
    std::uint8_t* p = chunks_[static_cast<std::size_t>(index >> CHUNK_BITS)].bytes.get() +
                      static_cast<std::size_t>(index & (CHUNK_SAMPLES - 1)) * static_cast<std::size_t>(unit_);
    p[0] = static_cast<std::uint8_t>(word & 0xFF);
    if (unit_ == 2) p[1] = static_cast<std::uint8_t>(word >> 8);
    resummariseBlock(index >> BLOCK_BITS);
    // Sample i affects the change at i and at i + 1. Rewriting sample 15 thus also alters the
    // change at 16, which belongs to the next block.
    if (index + 1 < size_ && ((index + 1) >> BLOCK_BITS) != (index >> BLOCK_BITS))
        resummariseBlock((index + 1) >> BLOCK_BITS);
    touch();
}

void SampleStore::fill(std::uint16_t word) {
    if (word > 0xFF) widen();
    for (std::size_t k = 0; k < chunks_.size(); ++k) {
        std::uint8_t* bytes = chunks_[k].bytes.get();
        // Capacity can exceed the samples in use; for a chunk reserved beyond the size, n is zero
        // or less and the loop does not run.
        const SampleIndex n = std::min(chunks_[k].capacity, size_ - static_cast<SampleIndex>(k) * CHUNK_SAMPLES);
        for (SampleIndex i = 0; i < n; ++i) {
            bytes[i * unit_] = static_cast<std::uint8_t>(word & 0xFF);
            if (unit_ == 2) bytes[i * 2 + 1] = static_cast<std::uint8_t>(word >> 8);
        }
    }
    // With equal words no sample differs from the one before, so the summary is zero throughout.
    for (auto& level : levels_) std::fill(level.begin(), level.end(), 0);
    touch();
}

// For 10..300 it reads 10..15 singly, then fifteen blocks of 16 up to 255, two more up to 287, and
// 288..300 singly, since the block 288..303 would take in changes beyond the range. An empty store
// or range gives 0.
std::uint16_t SampleStore::changesIn(SampleIndex first, SampleIndex last) const {
    first = std::max<SampleIndex>(first, 1);
    last = std::min(last, size_ - 1);
    std::uint16_t changes = 0;
    const auto levelCount = static_cast<int>(levels_.size());
    SampleIndex i = first;
    while (i <= last) {
        if ((i & (BLOCK_SAMPLES - 1)) != 0 || i + BLOCK_SAMPLES - 1 > last) {
            changes |= changeAt(i);
            ++i;
            continue;
        }
        int level = 0;
        while (level + 1 < levelCount && (i & ((SampleIndex{1} << shiftOf(level + 1)) - 1)) == 0 &&
               i + (SampleIndex{1} << shiftOf(level + 1)) - 1 <= last)
            ++level;
        changes |= summary(level, i >> shiftOf(level));
        i += SampleIndex{1} << shiftOf(level);
        // No further channel can be added once all 16 are set.
        if (changes == ALL_CHANNELS) break;
    }
    return changes;
}

// Unlike changesIn, it may use a block that reaches past last: without a change in these channels
// it can be skipped whole, and i then ends the loop.
std::optional<SampleIndex> SampleStore::nextChange(std::uint16_t channels, SampleIndex after, SampleIndex last) const {
    last = std::min(last, size_ - 1);
    const auto levelCount = static_cast<int>(levels_.size());
    SampleIndex i = std::max<SampleIndex>(after + 1, 1);
    while (i <= last) {
        if ((i & (BLOCK_SAMPLES - 1)) != 0) {
            if ((changeAt(i) & channels) != 0) return i;
            ++i;
            continue;
        }
        int level = 0;
        while (level + 1 < levelCount && (i & ((SampleIndex{1} << shiftOf(level + 1)) - 1)) == 0) ++level;
        while (level >= 0 && (summary(level, i >> shiftOf(level)) & channels) != 0) --level;
        // Even the 16-sample block reports a change, so its samples are tested singly. If none up
        // to last qualifies, the change lies beyond last.
        if (level < 0) {
            for (SampleIndex k = i; k < i + BLOCK_SAMPLES && k <= last; ++k)
                if ((changeAt(k) & channels) != 0) return k;
            i += BLOCK_SAMPLES;
            continue;
        }
        i += SampleIndex{1} << shiftOf(level);
    }
    return std::nullopt;
}

// The same search backwards, with i as the last sample of a block. The change at `first` itself is
// left out, since it would be one from the sample before the range.
std::optional<SampleIndex> SampleStore::previousChange(std::uint16_t channels, SampleIndex before, SampleIndex first) const {
    const SampleIndex lowest = std::max<SampleIndex>(first + 1, 1);
    const auto levelCount = static_cast<int>(levels_.size());
    SampleIndex i = std::min(before - 1, size_ - 1);
    while (i >= lowest) {
        // Index 47 ends a block because 48 is a multiple of 16; from 50, the samples 50, 49 and 48
        // are tested singly first.
        if (((i + 1) & (BLOCK_SAMPLES - 1)) != 0) {
            if ((changeAt(i) & channels) != 0) return i;
            --i;
            continue;
        }
        // i ends a block at every level up to `level`.
        int level = 0;
        while (level + 1 < levelCount && ((i + 1) & ((SampleIndex{1} << shiftOf(level + 1)) - 1)) == 0) ++level;
        while (level >= 0 && (summary(level, i >> shiftOf(level)) & channels) != 0) --level;
        if (level < 0) {
            for (SampleIndex k = i; k > i - BLOCK_SAMPLES && k >= lowest; --k)
                if ((changeAt(k) & channels) != 0) return k;
            i -= BLOCK_SAMPLES;
            continue;
        }
        i -= SampleIndex{1} << shiftOf(level);
    }
    return std::nullopt;
}

std::optional<SampleIndex> SampleStore::findWord(std::uint16_t pattern, std::uint16_t dontCare, SampleIndex from,
                                                 SampleIndex to, bool forward) const {
    // Don't-care bits must read 1 in the pattern, and bits a sample of this
    // width cannot carry must read 0 there.
    if ((dontCare & ~pattern) != 0) return std::nullopt;
    // A word such as 0x0100 cannot occur in a one-byte store. Past this check the pattern can be
    // cut to a byte without gaining false matches.
    if (unit_ == 1 && ((pattern & ~dontCare) & 0xFF00) != 0) return std::nullopt;
    const auto relevant = static_cast<std::uint16_t>(~dontCare);
    const auto matches = [&](SampleIndex i) { return static_cast<std::uint16_t>(at(i) | dontCare) == pattern; };
    // Callers keep first and n within one 256-sample block. That holds the read inside one chunk
    // and within the words array on the stack.
    const auto scan = [&](SampleIndex first, SampleIndex n) -> std::optional<SampleIndex> {
        const std::uint8_t* bytes = chunks_[static_cast<std::size_t>(first >> CHUNK_BITS)].bytes.get() +
                                    static_cast<std::size_t>(first & (CHUNK_SAMPLES - 1)) * static_cast<std::size_t>(unit_);
        std::optional<SampleIndex> k;
        if (unit_ == 1) {
            k = scanWords(bytes, n, pattern, dontCare, forward);
        } else {
            std::uint16_t words[SCAN_SAMPLES];
            for (SampleIndex j = 0; j < n; ++j) words[j] = static_cast<std::uint16_t>(bytes[2 * j] | (bytes[2 * j + 1] << 8));
            k = scanWords(words, n, pattern, dontCare, forward);
        }
        if (k) return first + *k;
        return std::nullopt;
    };
    const auto levelCount = static_cast<int>(levels_.size());
    // Whether the block of `level` holding i keeps the relevant bits of its
    // first sample throughout.
    const auto steady = [&](int level, SampleIndex i) { return (summary(level, i >> shiftOf(level)) & relevant) == 0; };
    if (forward) {
        SampleIndex i = std::max<SampleIndex>(from, 0);
        const SampleIndex end = std::min(to, size_ - 1);
        while (i <= end) {
            // From 1000, the first scan covers the 24 samples to 1023, and the walk goes on at
            // 1024. Up to 16 samples there is one level and no entry for a 256-sample block, so
            // everything is scanned.
            if ((i & (SCAN_SAMPLES - 1)) != 0 || levelCount <= SCAN_LEVEL) {
                const SampleIndex n = std::min(end + 1, (i | (SCAN_SAMPLES - 1)) + 1) - i;
                if (const auto found = scan(i, n)) return found;
                i += n;
                continue;
            }
            int level = SCAN_LEVEL;
            while (level + 1 < levelCount && (i & ((SampleIndex{1} << shiftOf(level + 1)) - 1)) == 0) ++level;
            while (level >= SCAN_LEVEL && !steady(level, i)) --level;
            if (level < SCAN_LEVEL) {
                const SampleIndex n = std::min(end + 1, i + SCAN_SAMPLES) - i;
                if (const auto found = scan(i, n)) return found;
                i += n;
                continue;
            }
            // The relevant bits stay equal throughout a steady block, so its first sample, which
            // is also the nearest, answers for all of it.
            if (matches(i)) return i;
            i += SampleIndex{1} << shiftOf(level);
        }
        return std::nullopt;
    }
    SampleIndex i = std::min(from, size_ - 1);
    const SampleIndex lowest = std::max<SampleIndex>(to, 0);
    while (i >= lowest) {
        if (((i + 1) & (SCAN_SAMPLES - 1)) != 0 || levelCount <= SCAN_LEVEL) {
            // From 1000 this scans 768..1000 and carries on at 767, which ends a block.
            const SampleIndex first = std::max(lowest, i & ~(SCAN_SAMPLES - 1));
            if (const auto found = scan(first, i - first + 1)) return found;
            i = first - 1;
            continue;
        }
        int level = SCAN_LEVEL;
        while (level + 1 < levelCount && ((i + 1) & ((SampleIndex{1} << shiftOf(level + 1)) - 1)) == 0) ++level;
        while (level >= SCAN_LEVEL && !steady(level, i)) --level;
        if (level < SCAN_LEVEL) {
            const SampleIndex first = std::max(lowest, i - SCAN_SAMPLES + 1);
            if (const auto found = scan(first, i - first + 1)) return found;
            i = first - 1;
            continue;
        }
        // Steady from the block's first sample to i: one sample tells.
        if (matches(i)) return i;
        i -= SampleIndex{1} << shiftOf(level);
    }
    return std::nullopt;
}

// The view covers the samples in use, not the spare capacity. It points into the store, so growing
// the last chunk, widening or assigning ends its validity.
std::span<const std::uint8_t> SampleStore::chunkBytes(std::size_t chunk) const {
    const SampleIndex first = static_cast<SampleIndex>(chunk) * CHUNK_SAMPLES;
    const SampleIndex n = std::min(CHUNK_SAMPLES, size_ - first);
    return {chunks_[chunk].bytes.get(), static_cast<std::size_t>(n * unit_)};
}

bool SampleStore::operator==(const SampleStore& other) const {
    if (size_ != other.size_) return false;
    // Chunk edges are fixed, so with equal widths the same samples lie at the same places and can
    // be compared as raw bytes. Mixed widths are compared word by word below.
    if (unit_ == other.unit_) {
        for (std::size_t k = 0; k < chunks_.size(); ++k) {
            const auto a = chunkBytes(k);
            const auto b = other.chunkBytes(k);
            if (std::memcmp(a.data(), b.data(), a.size()) != 0) return false;
        }
        return true;
    }
    for (SampleIndex i = 0; i < size_; ++i)
        if (at(i) != other.at(i)) return false;
    return true;
}

}  // namespace zap
