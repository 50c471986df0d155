// Built without libsigrok: every call says so, and the rest of the
// program works without devices and without the field's file formats.

#include "platform/sigrok/sigrok_devices.h"
#include "platform/sigrok/sigrok_files.h"
#include "platform/sigrok/sigrok_session_metadata.h"
#include "platform/sigrok/sigrok_library.h"

namespace zap {

namespace {
// The one text the failing calls below give, through problem or in a SigrokReadResult, so each of
// them explains itself in the same words.
constexpr const char* NOT_BUILT = "this zapla was built without libsigrok (apt-get install libsigrok-dev, then build again)";
}

bool sigrokBuiltIn() { return false; }

sr_context* sigrokContext(std::string& problem) {
    problem = NOT_BUILT;
    return nullptr;
}

void clearSigrokLog() {}

// The code is dropped, as there is no library to put words to it; the caller gets its own fallback
// back unchanged.
std::string sigrokMessageOr(const std::string& fallback, int) { return fallback; }

std::string sigrokFirstError() { return {}; }

std::uint64_t sigrokDeviceGoneReports() { return 0; }

std::vector<SigrokInputFormat> sigrokInputFormats() { return {}; }

// False for a real session file too, since nothing here can look inside one.
bool looksLikeSigrokSession(const std::string&) { return false; }

// The sink gets no call, so a caller must go by the result and not wait for samples or an end.
SigrokReadResult readSigrokSession(const std::string&, SampleSink&) { return {false, NOT_BUILT}; }

std::string sigrokInputFormatFor(const std::string&, const std::string&) { return {}; }

SigrokReadResult readWithSigrokInput(const std::string&, const std::string&, const std::vector<SigrokOption>&,
                                     SampleSink&) {
    return {false, NOT_BUILT};
}

// Empty, but it must be defined before the constructor and destructor, because new and delete need
// the complete type.
struct SigrokSessionWriter::State {};
SigrokSessionWriter::SigrokSessionWriter() : state_(new State) {}
// Pairs with the new in the constructor: state_ is owned by this object.
SigrokSessionWriter::~SigrokSessionWriter() { delete state_; }
bool SigrokSessionWriter::open(const std::string&, const SampleStreamInfo&, int, std::string& problem) {
    problem = NOT_BUILT;
    return false;
}
// write, trigger and finish fail without filling in problem; the reason comes from open, which has
// to be asked first.
bool SigrokSessionWriter::write(const std::uint8_t*, std::size_t, std::string&) { return false; }
bool SigrokSessionWriter::trigger(std::string&) { return false; }
void SigrokSessionWriter::keepTriggerSample(std::int64_t) {}
bool SigrokSessionWriter::finish(std::string&) { return false; }
bool addSessionTriggerSample(const std::string&, std::int64_t, std::string& problem) {
    problem = NOT_BUILT;
    return false;
}
// The same answer as for a file that holds no trigger.
std::optional<std::int64_t> sessionTriggerSample(const std::string&) { return std::nullopt; }

std::vector<SigrokDeviceInfo> scanSigrokDevices(const SigrokScanProgress&, std::string& problem) {
    problem = NOT_BUILT;
    return {};
}

std::vector<SigrokDeviceInfo> scanSigrokDriver(const SigrokDeviceRequest&, std::string& problem) {
    problem = NOT_BUILT;
    return {};
}

struct SigrokDeviceRun::State {};
SigrokDeviceRun::SigrokDeviceRun() : state_(std::make_unique<State>()) {}
SigrokDeviceRun::~SigrokDeviceRun() = default;
bool SigrokDeviceRun::start(const SigrokDeviceRequest&, std::uint64_t, std::uint64_t, SampleSink&, std::string& problem) {
    problem = NOT_BUILT;
    return false;
}
void SigrokDeviceRun::requestStop() {}
// True even before start, so a caller that waits for the run to finish does not wait for something
// that cannot begin.
bool SigrokDeviceRun::finished() const { return true; }
void SigrokDeviceRun::join() {}
SigrokRunEnd SigrokDeviceRun::end() const { return {}; }
std::uint64_t SigrokDeviceRun::rate() const { return 0; }
void SigrokDeviceRun::endFromDeviceSideForTests() {}

}  // namespace zap
