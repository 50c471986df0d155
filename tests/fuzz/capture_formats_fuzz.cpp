// Every capture format's reader on arbitrary file contents, under the
// names that choose each reader: a capture it takes has samples and as
// many names as channels; one it refuses says why in one line.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "files/capture_formats.h"
#include "files/file_request.h"

namespace {

// The part after the first colon holds options for the reader and is not part of the file's name
// on disk.
const char* const NAMES[] = {"f.sr", "f.vcd", "f.csv", "f.bin", "f.dat", "f", "f.csv:samplerate=1m",
                             "f.bin:format=binary:samplerate=10k:numchannels=16", "f.vcd:downsample=3"};

std::string temporaryFolder() {
    // Made once per process and used for every input. The pattern is a writable array because
    // mkdtemp fills in the X's in place.
    static const std::string folder = [] {
        char pattern[] = "/tmp/zap-fuzz-formats-XXXXXX";
        if (mkdtemp(pattern) == nullptr) std::abort();
        return std::string(pattern);
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The first byte chooses the name, so at least one is needed. An input of one byte tests an
    // empty file.
    if (size == 0) return 0;
    // With nine names, a first byte of 15 picks entry 6, "f.csv:samplerate=1m", and the contents
    // go to "f.csv". A name without a colon is used whole.
    const std::string request = NAMES[data[0] % (sizeof NAMES / sizeof NAMES[0])];
    const std::string file = temporaryFolder() + "/" + request.substr(0, request.find(':'));
    FILE* out = std::fopen(file.c_str(), "wb");
    if (out == nullptr) std::abort();
    std::fwrite(data + 1, 1, size - 1, out);
    std::fclose(out);
    const zap::LoadedCapture loaded = zap::loadCapture(zap::parseFileRequest(temporaryFolder() + "/" + request));
    std::remove(file.c_str());
    if (loaded.ok) {
        const zap::Capture& capture = loaded.capture;
        if (capture.sampleCount() < 1 || capture.channelCount < 1 || capture.channelCount > zap::MAX_CHANNELS) std::abort();
        if (capture.firstIndex < 0 || capture.lastIndex >= capture.sampleCount() || capture.firstIndex > capture.lastIndex)
            std::abort();
        // A capture may have no names at all, but never some for only part of its channels.
        if (!capture.channelNames.empty() && static_cast<int>(capture.channelNames.size()) != capture.channelCount)
            std::abort();
        return 0;
    }
    if (loaded.problem.empty() || loaded.problem.find('\n') != std::string::npos) std::abort();
    return 0;
}
