#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/sample_sink.h"

namespace zap {

// Files through libsigrok: its session files (.sr, a zip of the samples
// and their metadata), read and written, and every format one of its input
// modules takes (VCD, CSV, binary, ...), read.

// One input module as a file-reading choice.
struct SigrokInputFormat {
    std::string id;           // "vcd", "csv", "binary"
    std::string description;  // the module's own words
    std::vector<std::string> extensions;
    // Its options with their defaults as text ("samplerate=0").
    std::vector<std::string> options;
};
std::vector<SigrokInputFormat> sigrokInputFormats();

// An option a file reader is given, as NAME=VALUE on a command line.
using SigrokOption = std::pair<std::string, std::string>;

struct SigrokReadResult {
    bool ok = false;
    std::string problem;  // one line when not ok
};

// Whether the file begins as a zip does, which a session file is.
bool looksLikeSigrokSession(const std::string& path);

// Reads a session file into the receiver.
SigrokReadResult readSigrokSession(const std::string& path, SampleSink& receiver);

// Which input module takes the file: the one named (format), else the one
// whose check of the file's first bytes says it is its format, else the one
// that claims its extension; empty when none does.
std::string sigrokInputFormatFor(const std::string& path, const std::string& format = {});

// Reads the file with that input module and its options (checked against
// the module's own list: an option it does not have, or a value of the
// wrong kind, is refused before anything is read).
SigrokReadResult readWithSigrokInput(const std::string& path, const std::string& format,
                                     const std::vector<SigrokOption>& options, SampleSink& receiver);

// A session file written sample block by sample block. Open makes the
// file under a temporary name beside path (the session writer needs a
// name); finish puts it in place of path whole; anything else leaves path
// as it was and the temporary removed.
class SigrokSessionWriter {
public:
    SigrokSessionWriter();
    ~SigrokSessionWriter();
    SigrokSessionWriter(const SigrokSessionWriter&) = delete;
    SigrokSessionWriter& operator=(const SigrokSessionWriter&) = delete;

    // unitSize 1 or 2; a trigger at a sample index, where it has one.
    bool open(const std::string& path, const SampleStreamInfo& info, int unitSize, std::string& problem);
    bool write(const std::uint8_t* bytes, std::size_t length, std::string& problem);
    bool trigger(std::string& problem);
    // Where the trigger sample is, counted from the first sample written:
    // kept in ZAP's own metadata group, since libsigrok's writer keeps no
    // trigger mark (sigrok_session_metadata.h).
    void keepTriggerSample(std::int64_t sample);
    bool finish(std::string& problem);

private:
    struct State;
    State* state_;
};

}  // namespace zap
