// The logic analyzers libsigrok drives (USB boards, its demo device),
// named sigrok:DRIVER[:KEY=VALUE...], each delivering blocks of samples
// from the library's session thread.

#include "acquire/input_kinds.h"
#include "platform/sigrok/sigrok_devices.h"
#include "platform/sigrok/sigrok_library.h"

namespace zap {

namespace {

// Stripped with substr before parsing, which throws on a name shorter than the prefix, so
// lookAtDevice and openDevice need a name that takesDevice has accepted.
constexpr std::string_view PREFIX = "sigrok:";

bool takesDevice(std::string_view name) {
    SigrokDeviceRequest request;
    std::string problem;
    // The prefix test comes first and so guards the substr. The parser's reason is dropped here;
    // lookAtDevice and openDevice parse again and pass it on.
    return name.starts_with(PREFIX) && parseSigrokDeviceRequest(name.substr(PREFIX.size()), request, problem);
}

// Turns one scan result into a listed input, its name rebuilt as prefix plus request text so that
// it can be given back to takesDevice.
FoundInput foundFrom(const SigrokDeviceInfo& info) {
    FoundInput found;
    found.choice.name = std::string(PREFIX) + info.request.text();
    found.choice.description = info.description;
    found.choice.offer.channelNames = info.channelNames;
    found.choice.offer.rates = info.rates;
    found.choice.offer.rate = info.rate;
    found.choice.offer.maxSamples = info.maxSamples;
    found.choice.offer.hardwareTriggerKinds = info.triggerKinds;
    // The chosen rate starts out as the rate the device reported.
    found.choice.rateHz = info.rate;
    found.demo = info.demo;
    if (info.demo) found.state = "demo";
    return found;
}

void findDevices(std::vector<FoundInput>& found, const InputSearchProgress& progress, std::string& problem) {
    if (!sigrokBuiltIn()) {
        problem = "devices are not available: this zapla was built without libsigrok";
        return;
    }
    // The driver name is what the progress function is shown; with no function set, the lambda
    // answers true and the scan goes on.
    const std::vector<SigrokDeviceInfo> devices = scanSigrokDevices(
        [&](std::string_view driver, int done, int total) { return !progress || progress(driver, done, total); }, problem);
    for (const SigrokDeviceInfo& info : devices) found.push_back(foundFrom(info));
}

// Scans only the named driver. No match returns false, with problem holding whatever the scan put
// there.
bool lookAtDevice(std::string_view name, FoundInput& found, std::string& problem) {
    SigrokDeviceRequest request;
    if (!parseSigrokDeviceRequest(name.substr(PREFIX.size()), request, problem)) return false;
    const std::vector<SigrokDeviceInfo> devices = scanSigrokDriver(request, problem);
    if (devices.empty()) return false;
    // Several devices may match; the first one stands for the name.
    found = foundFrom(devices.front());
    // The name as given: its device settings too.
    found.choice.name = name;
    return true;
}

// Fits a SigrokDeviceRun to the StreamSource interface that acquireStream works with. Apart from
// keeping the request for start(), it has no state of its own and forwards each call to the run.
class SigrokStreamSource : public StreamSource {
public:
    explicit SigrokStreamSource(SigrokDeviceRequest request) : request_(std::move(request)) {}
    bool start(std::uint64_t rate, std::uint64_t limit, SampleSink& sink, std::string& problem) override {
        return run_.start(request_, rate, limit, sink, problem);
    }
    void requestStop() override { run_.requestStop(); }
    bool finished() const override { return run_.finished(); }
    void join() override { run_.join(); }
    StreamSourceEnd end() const override {
        const SigrokRunEnd end = run_.end();
        // Filled by position, so the order must follow the fields of StreamSourceEnd.
        return {end.endedByDevice, end.deviceGone, end.problem};
    }
    std::uint64_t rate() const override { return run_.rate(); }

private:
    // Declared before run_ and therefore destroyed after it, so the request outlives the run.
    SigrokDeviceRequest request_;
    SigrokDeviceRun run_;
};

// Only parses the name and builds the source. The request first reaches the run in start(), so a
// device that is absent is not reported from here.
std::unique_ptr<StreamSource> openDevice(std::string_view name, std::string& problem) {
    SigrokDeviceRequest request;
    if (!parseSigrokDeviceRequest(name.substr(PREFIX.size()), request, problem)) return nullptr;
    return std::make_unique<SigrokStreamSource>(std::move(request));
}

// select is null and open is set, the reverse of the timer kinds, to go with streams being true.
const InputKind SIGROK_DEVICE{"sigrok", "a logic analyzer libsigrok drives, or its demo device",
                              "sigrok:DRIVER[:KEY=VALUE...], e.g. sigrok:demo or sigrok:fx2lafw:conn=1.5", true,
                              takesDevice, findDevices, lookAtDevice, nullptr, openDevice};

}  // namespace

const InputKind& sigrokDeviceInput() { return SIGROK_DEVICE; }

}  // namespace zap
