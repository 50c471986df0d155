// The data-file decoder on arbitrary bytes: it accepts exactly the images
// whose header a capture can have, leaves its output alone when it refuses,
// and what it accepts encodes back to the same first 16,896 bytes with the
// reserved area zeroed, unless it holds the extensions' marker.
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

#include "files/data_file_codec.h"

namespace {

std::uint16_t wordAt(const std::uint8_t* data, std::size_t offset) {
    return static_cast<std::uint16_t>(data[offset] | (data[offset + 1] << 8));
}

std::int16_t signedWordAt(const std::uint8_t* data, std::size_t offset) {
    return static_cast<std::int16_t>(wordAt(data, offset));
}

// Read from the bytes here rather than from what the decoder made of them.
bool headerIsACapture(const std::uint8_t* data) {
    std::uint32_t bits = wordAt(data, 0) | (static_cast<std::uint32_t>(wordAt(data, 2)) << 16);
    float rate;
    std::memcpy(&rate, &bits, sizeof rate);
    const float lowest = static_cast<float>(2.385 / 65535.0);
    const float highest = 2.385f;
    const int clockSelect = signedWordAt(data, 4);
    const int firstIndex = signedWordAt(data, 12);
    const int lastIndex = signedWordAt(data, 14);
    return std::isfinite(rate) && rate >= lowest && rate <= highest && clockSelect >= 3 && clockSelect <= 7 &&
           firstIndex >= 0 && firstIndex <= 8191 && lastIndex >= 0 && lastIndex <= 8191;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    zap::DataFileContents untouched;
    untouched.settings.clockRate = -1.0f;
    untouched.settings.clockSelect = -1;
    untouched.capture.fillSamples(0xBEEF);
    zap::DataFileContents contents = untouched;

    const zap::DataFileProblem problem = zap::decodeDataFile(std::span<const std::uint8_t>(data, size), contents);
    const bool expectAccepted = size >= zap::DATA_FILE_SIZE && headerIsACapture(data);
    if ((problem == zap::DataFileProblem::None) != expectAccepted) std::abort();
    if (problem != zap::DataFileProblem::None) {
        if (!(contents == untouched)) std::abort();
        if (std::strlen(zap::dataFileProblemText(problem)) == 0) std::abort();
        return 0;
    }

    const zap::CaptureSettings& settings = contents.settings;
    const zap::Capture& capture = contents.capture;
    if (!zap::isClockCode(settings.clockSelect)) std::abort();
    if (capture.firstIndex < 0 || capture.firstIndex >= zap::RING_SIZE) std::abort();
    if (capture.lastIndex < 0 || capture.lastIndex >= zap::RING_SIZE) std::abort();
    if (!(settings.clockRate >= zap::lowestClockRate() && settings.clockRate <= zap::highestClockRate())) std::abort();
    if (capture.sampleCount() != zap::RING_SIZE || capture.timeBase.timerPeriod() <= 0.0f) std::abort();

    std::array<std::uint8_t, zap::DATA_FILE_SIZE> image;
    image.fill(0xA5);
    zap::encodeDataFile(contents, image);
    // Only the extensions' marker and version make the reserved area mean
    // anything; they come back in a canonical form, all else as zeros.
    const bool extended = std::memcmp(data + zap::DATA_FILE_RESERVED_OFFSET, "ZAPX\x01", 5) == 0;
    for (std::size_t i = 0; i < zap::DATA_FILE_SIZE; ++i) {
        const bool reserved =
            i >= zap::DATA_FILE_RESERVED_OFFSET && i < zap::DATA_FILE_RESERVED_OFFSET + zap::DATA_FILE_RESERVED_SIZE;
        if (reserved && extended) continue;
        if (image[i] != (reserved ? 0 : data[i])) std::abort();
    }

    zap::DataFileContents again;
    if (zap::decodeDataFile(image, again) != zap::DataFileProblem::None || !(again == contents)) std::abort();
    return 0;
}
