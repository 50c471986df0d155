/*
 * Allocates sample blocks by malloc or by a mapping of their own, and records in the deleter which
 * it was, so the owning pointer frees each the right way.
 */
#include "platform/memory/sample_bytes.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

namespace zap {

namespace {

constexpr std::size_t HUGE_PAGE_BYTES = std::size_t{2} << 20;

}  // namespace

void FreeSampleBytes::operator()(std::uint8_t* bytes) const noexcept {
    if (mappedBytes == 0) std::free(bytes);
    else munmap(bytes, mappedBytes);
}

SampleBytes allocateSampleBytes(std::size_t bytes) {
    // malloc may return null for 0 bytes, which would look like a failure, so one byte is asked.
    if (bytes < HUGE_PAGE_BYTES || bytes % HUGE_PAGE_BYTES != 0)
        return SampleBytes(static_cast<std::uint8_t*>(std::malloc(bytes == 0 ? 1 : bytes)));
    // One huge page more than asked, trimmed to a huge page's alignment.
    void* mapped = mmap(nullptr, bytes + HUGE_PAGE_BYTES, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) return SampleBytes(nullptr);
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    // Rounds up to a huge page boundary. For 4 MB mapped at 3 MB, the block is 4 to 8 MB, and the
    // spare megabyte on either side is unmapped.
    const std::uintptr_t aligned = (start + HUGE_PAGE_BYTES - 1) & ~(std::uintptr_t{HUGE_PAGE_BYTES} - 1);
    if (aligned > start) munmap(mapped, aligned - start);
    const std::uintptr_t end = start + bytes + HUGE_PAGE_BYTES;
    if (end > aligned + bytes) munmap(reinterpret_cast<void*>(aligned + bytes), end - (aligned + bytes));
    auto* room = reinterpret_cast<std::uint8_t*>(aligned);
    // Only advice: without huge pages the block works as any other.
    (void)madvise(room, bytes, MADV_HUGEPAGE);
    return SampleBytes(room, FreeSampleBytes{bytes});
}

}  // namespace zap
