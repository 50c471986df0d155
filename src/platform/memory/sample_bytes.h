#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace zap {

// Gives back what allocateSampleBytes took, the way it took it.
struct FreeSampleBytes {
    std::size_t mappedBytes = 0;  // 0: from malloc
    void operator()(std::uint8_t* bytes) const noexcept;
};
using SampleBytes = std::unique_ptr<std::uint8_t[], FreeSampleBytes>;

// Room for samples; null when there is no memory. Whole multiples of a huge
// page are mapped on their own and asked of the kernel in huge pages: a
// deep capture's first touch of small pages is most of what loading it
// costs, and a block from malloc's heap would be neither aligned nor huge.
SampleBytes allocateSampleBytes(std::size_t bytes);

}  // namespace zap
