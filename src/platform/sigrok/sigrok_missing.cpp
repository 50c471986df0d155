// Built without libsigrok: every call says so, and the rest of the
// program works without devices and without the field's file formats.

#include "platform/sigrok/sigrok_files.h"
#include "platform/sigrok/sigrok_library.h"

namespace zap {

namespace {
constexpr const char* NOT_BUILT = "this zapla was built without libsigrok (apt-get install libsigrok-dev, then build again)";
}

bool sigrokBuiltIn() { return false; }

sr_context* sigrokContext(std::string& problem) {
    problem = NOT_BUILT;
    return nullptr;
}

void clearSigrokLog() {}

std::string sigrokMessageOr(const std::string& fallback, int) { return fallback; }

std::vector<SigrokInputFormat> sigrokInputFormats() { return {}; }

bool looksLikeSigrokSession(const std::string&) { return false; }

SigrokReadResult readSigrokSession(const std::string&, SampleSink&) { return {false, NOT_BUILT}; }

std::string sigrokInputFormatFor(const std::string&, const std::string&) { return {}; }

SigrokReadResult readWithSigrokInput(const std::string&, const std::string&, const std::vector<SigrokOption>&,
                                     SampleSink&) {
    return {false, NOT_BUILT};
}

struct SigrokSessionWriter::State {};
SigrokSessionWriter::SigrokSessionWriter() : state_(new State) {}
SigrokSessionWriter::~SigrokSessionWriter() { delete state_; }
bool SigrokSessionWriter::open(const std::string&, const SampleStreamInfo&, int, std::string& problem) {
    problem = NOT_BUILT;
    return false;
}
bool SigrokSessionWriter::write(const std::uint8_t*, std::size_t, std::string&) { return false; }
bool SigrokSessionWriter::trigger(std::string&) { return false; }
bool SigrokSessionWriter::finish(std::string&) { return false; }

}  // namespace zap
