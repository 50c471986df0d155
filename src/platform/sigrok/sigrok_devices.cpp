/*
 * Lists the devices with logic channels that libsigrok's drivers find, and runs an acquisition on
 * one of them into a SampleSink. A request goes through findDriver and splitOptions, which parts
 * the options for the scan from those set on the opened device; the scan then yields
 * SigrokDeviceInfo records or the device a run opens. SigrokDeviceRun::start configures that
 * device and starts a session on a thread of its own, where packets pass through State::receive to
 * the sink. join completes the run's result on the caller's thread, so end() is to be read after
 * it.
 */
#include "platform/sigrok/sigrok_devices.h"

#include <libsigrok/libsigrok.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <future>
#include <thread>

#include "platform/sigrok/sigrok_library.h"
#include "platform/usb/usb_presence.h"

namespace zap {

namespace {

// How long a USB device whose feed has ended may take to leave its bus
// before it counts as still there; only a feed that ended by itself waits.
constexpr std::chrono::milliseconds USB_UNPLUG_PATIENCE{500};

// Drops one reference, so a Variant must be given one it owns: a value libsigrok handed out, or a
// new one after g_variant_ref_sink.
struct VariantUnref {
    void operator()(GVariant* value) const { g_variant_unref(value); }
};
using Variant = std::unique_ptr<GVariant, VariantUnref>;

// The name must match exactly. A driver that is found but not ready also gives null, and the
// reason is then left to sigrokDriverReady.
sr_dev_driver* findDriver(const std::string& name, std::string& problem) {
    sr_context* context = sigrokContext(problem);
    if (context == nullptr) return nullptr;
    sr_dev_driver** drivers = sr_driver_list(context);
    for (int i = 0; drivers != nullptr && drivers[i] != nullptr; ++i)
        if (name == drivers[i]->name) return sigrokDriverReady(drivers[i], problem) ? drivers[i] : nullptr;
    problem = "libsigrok has no driver " + name + " (sigrok-cli -L lists them)";
    return nullptr;
}

// "low-high" as two numbers of the parser's kind.
template <typename Number, typename Parse>
bool parseRange(const std::string& text, Number& low, Number& high, Parse parse) {
    // The search starts at the second character, so a leading minus stays with the low number:
    // "-5-10" splits into -5 and 10.
    const std::size_t dash = text.find('-', 1);
    return dash != std::string::npos && parse(text.substr(0, dash), low) && parse(text.substr(dash + 1), high);
}

// libsigrok's size suffixes count, so "200k" is 200000.
bool parseSize(const std::string& text, std::uint64_t& value) { return sr_parse_sizestring(text.c_str(), &value) == SR_OK; }

// The whole text must be one finite number: "1.5x", "inf", an empty text and an overflow such as
// "1e999" are refused. errno is cleared first because strtod sets it on a range error and never
// resets it.
bool parseDouble(const std::string& text, double& value) {
    char* end = nullptr;
    errno = 0;
    value = std::strtod(text.c_str(), &end);
    return end != text.c_str() && *end == '\0' && errno == 0 && std::isfinite(value);
}

// A value of the kind the library keeps for the key, from the text as
// sigrok-cli takes it; null when the text is not one.
GVariant* typedValue(const sr_key_info& info, const std::string& text) {
    // The values made here are floating, owned by nobody until optionValue sinks them. A kind
    // without a case gives null, which the caller reports as a refused value.
    switch (info.datatype) {
        case SR_T_UINT64: {
            std::uint64_t value = 0;
            return parseSize(text, value) ? g_variant_new_uint64(value) : nullptr;
        }
        case SR_T_INT32: {
            char* end = nullptr;
            errno = 0;
            const long value = std::strtol(text.c_str(), &end, 10);
            // long can be wider than 32 bits, so the range is tested before the cast.
            if (end == text.c_str() || *end != '\0' || errno != 0 || value < INT32_MIN || value > INT32_MAX) return nullptr;
            return g_variant_new_int32(static_cast<gint32>(value));
        }
        case SR_T_STRING: return g_variant_new_string(text.c_str());
        case SR_T_BOOL:
            // "KEY=" with nothing after it means true. Both ways out give a value, so a boolean
            // setting refuses no text.
            if (text.empty()) return g_variant_new_boolean(TRUE);
            return g_variant_new_boolean(sr_parse_boolstring(text.c_str()));
        case SR_T_FLOAT: {
            double value = 0;
            return parseDouble(text, value) ? g_variant_new_double(value) : nullptr;
        }
        case SR_T_RATIONAL_PERIOD: {
            std::uint64_t p = 0, q = 0;
            return sr_parse_period(text.c_str(), &p, &q) == SR_OK ? g_variant_new("(tt)", p, q) : nullptr;
        }
        case SR_T_RATIONAL_VOLT: {
            std::uint64_t p = 0, q = 0;
            return sr_parse_voltage(text.c_str(), &p, &q) == SR_OK ? g_variant_new("(tt)", p, q) : nullptr;
        }
        case SR_T_UINT64_RANGE: {
            std::uint64_t low = 0, high = 0;
            return parseRange(text, low, high, parseSize) ? g_variant_new("(tt)", low, high) : nullptr;
        }
        case SR_T_DOUBLE_RANGE: {
            double low = 0, high = 0;
            return parseRange(text, low, high, parseDouble) ? g_variant_new("(dd)", low, high) : nullptr;
        }
        default: return nullptr;
    }
}

// The option's key and its value, or the reason it has none.
bool optionValue(const SigrokOption& option, std::uint32_t& key, Variant& value, std::string& problem) {
    const sr_key_info* info = sr_key_info_name_get(SR_KEY_CONFIG, option.first.c_str());
    if (info == nullptr) {
        problem = "libsigrok has no setting " + option.first;
        return false;
    }
    GVariant* typed = typedValue(*info, option.second);
    if (typed == nullptr) {
        problem = option.first + "=" + option.second + " is not a value " + option.first + " takes";
        return false;
    }
    key = info->key;
    // Sinking turns the floating reference into an owned one that value releases. key and value
    // are written only on success.
    value.reset(g_variant_ref_sink(typed));
    return true;
}

// A driver that gives no list has no scan options, so splitOptions treats its whole request as
// device settings.
bool isScanOption(sr_dev_driver* driver, std::uint32_t key) {
    GArray* keys = sr_driver_scan_options_list(driver);
    if (keys == nullptr) return false;
    bool found = false;
    for (guint i = 0; i < keys->len; ++i) found = found || g_array_index(keys, std::uint32_t, i) == key;
    g_array_free(keys, TRUE);
    return found;
}

// Frees the nodes, their configs and the reference each config holds, so whatever is put in a
// ConfigList must own its data.
struct ConfigFree {
    void operator()(GSList* list) const {
        for (GSList* l = list; l != nullptr; l = l->next) {
            auto* config = static_cast<sr_config*>(l->data);
            g_variant_unref(config->data);
            g_free(config);
        }
        g_slist_free(list);
    }
};
using ConfigList = std::unique_ptr<GSList, ConfigFree>;

// A device setting as the request gives it.
struct Setting {
    std::uint32_t key;
    Variant value;
    std::string text;
};

// Sets the value where the device has the setting: on the device, else on
// the first channel group that has it (the demo's pattern is its Logic
// group's). Asking first keeps the library from logging a refusal.
int applySetting(sr_dev_inst* device, std::uint32_t key, GVariant* value) {
    // A null group asks about the device itself. The answer is a set of flags, of which only the
    // one for setting matters here.
    const auto settable = [&](const sr_channel_group* group) {
        return (sr_dev_config_capabilities_list(device, group, static_cast<int>(key)) & static_cast<int>(SR_CONF_SET)) != 0;
    };
    if (settable(nullptr)) return sr_config_set(device, nullptr, key, value);
    for (const GSList* g = sr_dev_inst_channel_groups_get(device); g != nullptr; g = g->next) {
        const auto* group = static_cast<const sr_channel_group*>(g->data);
        if (settable(group)) return sr_config_set(device, group, key, value);
    }
    // start passes the rate as a floating value. On this path no sr_config_set has taken it, so it
    // is sunk and released here; a value the caller owns, such as a Setting's, is left alone.
    if (g_variant_is_floating(value)) g_variant_unref(g_variant_ref_sink(value));
    return SR_ERR_NA;
}

// The request's scan options for the driver, and its device settings apart.
bool splitOptions(sr_dev_driver* driver, const SigrokDeviceRequest& request, ConfigList& scanOptions,
                  std::vector<Setting>& settings, std::string& problem) {
    GSList* scan = nullptr;
    for (const SigrokOption& option : request.options) {
        std::uint32_t key = 0;
        Variant value;
        if (!optionValue(option, key, value, problem)) {
            // Until now the list was a bare pointer; handing it over frees the configs gathered
            // before the bad option.
            scanOptions.reset(scan);
            return false;
        }
        if (isScanOption(driver, key)) {
            auto* config = static_cast<sr_config*>(g_malloc0(sizeof(sr_config)));
            config->key = key;
            // The reference moves into the config, so it is dropped once, by ConfigFree.
            config->data = value.release();
            scan = g_slist_append(scan, config);
        } else {
            settings.push_back({key, std::move(value), option.first + "=" + option.second});
        }
    }
    scanOptions.reset(scan);
    return true;
}

// 1, 2, 5, 10, ... within low..high, on the range's steps.
std::vector<std::uint64_t> stepsWithin(std::uint64_t low, std::uint64_t high, std::uint64_t step) {
    // The limit on decade keeps both decade * 10 and decade * m from wrapping. From 20 to 1000 in
    // steps of 1 this gives 20, 50, 100, 200, 500, 1000.
    std::vector<std::uint64_t> rates;
    for (std::uint64_t decade = 1; decade <= high && decade <= UINT64_MAX / 10; decade *= 10)
        for (const std::uint64_t m : {1u, 2u, 5u}) {
            const std::uint64_t rate = decade * m;
            // Steps count from low, not from 0: with low 10 and step 15, a rate of 100 stays (90
            // is six steps) and 200 goes.
            if (rate >= low && rate <= high && (step <= 1 || (rate - low) % step == 0)) rates.push_back(rate);
        }
    // Both bounds are offered even when they are not round: 30 to 700 gives 30, 50, 100, 200, 500,
    // 700. The insertion also makes sure there is a last element to look at next; equal bounds
    // give a single rate.
    if (rates.empty() || rates.front() != low) rates.insert(rates.begin(), low);
    if (rates.back() != high) rates.push_back(high);
    return rates;
}

// A driver answers with a plain list of rates or with lowest, highest and step; no answer, or one
// of another shape, gives an empty result.
std::vector<std::uint64_t> offeredRates(sr_dev_driver* driver, const sr_dev_inst* device) {
    std::vector<std::uint64_t> rates;
    GVariant* listed = nullptr;
    if (sr_config_list(driver, device, nullptr, SR_CONF_SAMPLERATE, &listed) != SR_OK || listed == nullptr) return rates;
    const Variant dict(listed);
    gsize count = 0;
    if (GVariant* list = g_variant_lookup_value(dict.get(), "samplerates", G_VARIANT_TYPE("at"))) {
        // The array belongs to list, so the rates are copied out before the unref.
        const auto* values = static_cast<const guint64*>(g_variant_get_fixed_array(list, &count, sizeof(guint64)));
        rates.assign(values, values + count);
        g_variant_unref(list);
    } else if (GVariant* steps = g_variant_lookup_value(dict.get(), "samplerate-steps", G_VARIANT_TYPE("at"))) {
        const auto* values = static_cast<const guint64*>(g_variant_get_fixed_array(steps, &count, sizeof(guint64)));
        // A missing step counts as 1. A lowest rate of 0 is raised to 1, so 0 is never offered,
        // and the test for a highest above 0 keeps the bounds in order after that.
        if (count >= 2 && values[0] <= values[1] && values[1] > 0)
            rates = stepsWithin(std::max<std::uint64_t>(values[0], 1), values[1], count >= 3 ? values[2] : 1);
        g_variant_unref(steps);
    }
    std::sort(rates.begin(), rates.end());
    rates.erase(std::unique(rates.begin(), rates.end()), rates.end());
    return rates;
}

std::string triggerKindsOf(sr_dev_driver* driver, const sr_dev_inst* device) {
    std::string kinds;
    GVariant* listed = nullptr;
    if (sr_config_list(driver, device, nullptr, SR_CONF_TRIGGER_MATCH, &listed) != SR_OK || listed == nullptr) return kinds;
    const Variant list(listed);
    gsize count = 0;
    const auto* matches = static_cast<const gint32*>(g_variant_get_fixed_array(list.get(), &count, sizeof(gint32)));
    // Indexed by the match number itself, which starts at 1 for SR_TRIGGER_ZERO, so the question
    // mark only fills place 0. A device that matches zero, one and rising gives "01r". The range
    // test below keeps a number beyond the table from being looked up.
    static constexpr char NAMES[] = "?01rfeou";
    for (gsize i = 0; i < count; ++i)
        if (matches[i] >= SR_TRIGGER_ZERO && matches[i] <= SR_TRIGGER_UNDER) kinds += NAMES[matches[i]];
    return kinds;
}

// The high end of the device's sample limit; 0 when it lists none or lists it in another form.
std::uint64_t deepestCapture(sr_dev_driver* driver, const sr_dev_inst* device) {
    GVariant* listed = nullptr;
    if (sr_config_list(driver, device, nullptr, SR_CONF_LIMIT_SAMPLES, &listed) != SR_OK || listed == nullptr) return 0;
    const Variant range(listed);
    if (!g_variant_is_of_type(range.get(), G_VARIANT_TYPE("(tt)"))) return 0;
    guint64 low = 0, high = 0;
    g_variant_get(range.get(), "(tt)", &low, &high);
    return high;
}

// Missing or empty parts leave no double space: a vendor "A" and version "1" without a model give
// "A 1".
std::string descriptionOf(const sr_dev_inst* device) {
    std::string text;
    for (const char* part : {sr_dev_inst_vendor_get(device), sr_dev_inst_model_get(device), sr_dev_inst_version_get(device)})
        if (part != nullptr && *part != '\0') text += (text.empty() ? "" : " ") + std::string(part);
    return text;
}

// The device's connection as its driver's conn= takes it again: the
// driver's own (fx2lafw's bus.address), else the library's connection id,
// but not a USB port path ("usb/1-1"), which no driver's conn= parses.
std::string connectionOf(sr_dev_driver* driver, const sr_dev_inst* device) {
    // Asked only where offered, so the library logs no refusal.
    const bool offered =
        (sr_dev_config_capabilities_list(device, nullptr, static_cast<int>(SR_CONF_CONN)) & static_cast<int>(SR_CONF_GET)) != 0;
    GVariant* value = nullptr;
    if (offered && sr_config_get(driver, device, nullptr, SR_CONF_CONN, &value) == SR_OK && value != nullptr) {
        const Variant held(value);
        if (g_variant_is_of_type(held.get(), G_VARIANT_TYPE_STRING)) {
            const std::string text = g_variant_get_string(held.get(), nullptr);
            if (!text.empty()) return text;
        }
    }
    // Reached when the driver offers no connection, fails to give it, or gives an empty text or
    // another type.
    const char* id = sr_dev_inst_connid_get(device);
    if (id == nullptr || std::string_view(id).starts_with("usb/")) return {};
    return id;
}

// The request built here is meant to find the same device again: the driver, the scan options that
// found it and its connection. A device at 1.5 found by a scan without options becomes
// "fx2lafw:conn=1.5".
SigrokDeviceInfo infoOf(sr_dev_driver* driver, sr_dev_inst* device, const SigrokDeviceRequest& scannedWith) {
    SigrokDeviceInfo info;
    info.request.driver = driver->name;
    // Only the scan options: the device's settings are the caller's.
    for (const SigrokOption& option : scannedWith.options) {
        const sr_key_info* key = sr_key_info_name_get(SR_KEY_CONFIG, option.first.c_str());
        if (key != nullptr && isScanOption(driver, key->key)) info.request.options.push_back(option);
    }
    const std::string connection = connectionOf(driver, device);
    const bool connGiven = std::any_of(info.request.options.begin(), info.request.options.end(),
                                       [](const SigrokOption& o) { return o.first == "conn"; });
    // A conn the caller gave stays as written, so the key does not go into a later scan twice.
    if (!connection.empty() && !connGiven) info.request.options.emplace_back("conn", connection);
    info.description = descriptionOf(device);
    info.channelNames = sigrokLogicChannelNames(device);
    info.rates = offeredRates(driver, device);
    info.rate = sigrokConfiguredRate(device);
    info.maxSamples = deepestCapture(driver, device);
    info.triggerKinds = triggerKindsOf(driver, device);
    info.demo = std::string_view(driver->name) == "demo";
    return info;
}

// The driver's devices with these scan options, after the instances of
// its earlier scans are freed (nothing holds them: a run keeps its own).
GSList* scanDriver(sr_dev_driver* driver, GSList* options) {
    // Clearing comes first and frees the driver's instances, so no device pointer from its earlier
    // scan may be used after this call. The list returned is the caller's to free; the devices in
    // it stay the driver's.
    sr_dev_clear(driver);
    return sr_driver_scan(driver, options);
}

bool hasLogicChannels(const sr_dev_inst* device) { return !sigrokLogicChannelNames(device).empty(); }

}  // namespace

std::vector<SigrokDeviceInfo> scanSigrokDevices(const SigrokScanProgress& progress, std::string& problem) {
    std::vector<SigrokDeviceInfo> found;
    sr_context* context = sigrokContext(problem);
    if (context == nullptr) return found;
    sr_dev_driver** drivers = sr_driver_list(context);
    int total = 0;
    while (drivers != nullptr && drivers[total] != nullptr) ++total;
    for (int i = 0; i < total; ++i) {
        // progress hears of a driver before its scan; when it returns false the devices found so
        // far are still returned.
        if (progress && !progress(drivers[i]->name, i, total)) break;
        std::string notReady;
        // The reason is dropped here: one driver that is not ready must not end the scan of the
        // others.
        if (!sigrokDriverReady(drivers[i], notReady)) continue;
        GSList* devices = scanDriver(drivers[i], nullptr);
        for (GSList* l = devices; l != nullptr; l = l->next) {
            auto* device = static_cast<sr_dev_inst*>(l->data);
            if (hasLogicChannels(device)) found.push_back(infoOf(drivers[i], device, {}));
        }
        // Frees the list's nodes only; the devices live on in the driver.
        g_slist_free(devices);
    }
    return found;
}

std::vector<SigrokDeviceInfo> scanSigrokDriver(const SigrokDeviceRequest& request, std::string& problem) {
    std::vector<SigrokDeviceInfo> found;
    sr_dev_driver* driver = findDriver(request.driver, problem);
    if (driver == nullptr) return found;
    ConfigList scanOptions;
    std::vector<Setting> settings;
    // Device settings are checked for a known key and a fitting value, but not applied: that is
    // left to SigrokDeviceRun::start.
    if (!splitOptions(driver, request, scanOptions, settings, problem)) return found;
    // Cleared before the scan, so that an error quoted below comes from it and not from earlier
    // work.
    clearSigrokLog();
    GSList* devices = scanDriver(driver, scanOptions.get());
    for (GSList* l = devices; l != nullptr; l = l->next) {
        auto* device = static_cast<sr_dev_inst*>(l->data);
        if (hasLogicChannels(device)) found.push_back(infoOf(driver, device, request));
    }
    g_slist_free(devices);
    if (found.empty()) {
        const std::string said = sigrokFirstError();
        problem = "no " + request.driver + " device found" + (said.empty() ? "" : ": " + said);
    }
    return found;
}

// What a run shares between its owner and the session's thread. The atomics cross between them
// while it runs: finished comes out of the thread, stopAsked and endFromDevice go in. The other
// fields are set before the thread starts or belong to it until join has waited for it, so they
// need no lock.
struct SigrokDeviceRun::State {
    sr_dev_inst* device = nullptr;
    // Tells the destructor whether there is a device to close, as start can fail before or after
    // opening it.
    bool opened = false;
    sr_session* session = nullptr;
    std::thread thread;
    std::atomic<bool> finished{false};
    std::atomic<bool> stopAsked{false};
    std::atomic<bool> endFromDevice{false};
    std::uint64_t rate = 0;
    // The count of device-gone reports at the start; join looks for a change.
    std::uint64_t goneBefore = 0;
    std::string connection;  // as conn= takes it, or empty

    // The feed, in the session's thread only until it has ended.
    SampleSink* sink = nullptr;
    SampleStreamInfo info;
    bool headerSent = false;
    bool ended = false;
    bool ourStop = false;
    bool deviceStop = false;
    SigrokRunEnd end;

    // Called ahead of the first logic data and of the end, so the sink has a header before either.
    // The configured rate fills in only when no meta packet has given one.
    void sendHeader() {
        if (headerSent) return;
        headerSent = true;
        info.channelNames = sigrokLogicChannelNames(device);
        if (info.sampleRate == 0) info.sampleRate = rate;
        sink->header(info);
    }
    // Reached from the library's end packet or from join, whichever is first; ended keeps
    // sink->end() to one call.
    void finishFeed() {
        if (ended) return;
        ended = true;
        sendHeader();
        // A stop from the device's side wins over one asked for here. With neither, the end is the
        // device's own: a run that reaches its sample limit unasked has endedByDevice true.
        end.endedByDevice = deviceStop || !(ourStop || stopAsked.load(std::memory_order_relaxed));
        sink->end();
    }
    void stopSession() { sr_session_stop(session); }
    // Runs on the session's thread for each packet. Once a stop is under way logic data is
    // dropped, but the end packet is still let through, because it closes the feed.
    void receive(const sr_datafeed_packet* packet) {
        if (ended) return;
        switch (packet->type) {
            case SR_DF_HEADER: sendHeader(); break;
            case SR_DF_META: {
                const auto* meta = static_cast<const sr_datafeed_meta*>(packet->payload);
                for (const GSList* l = meta->config; l != nullptr; l = l->next) {
                    const auto* config = static_cast<const sr_config*>(l->data);
                    if (config->key != SR_CONF_SAMPLERATE) continue;
                    info.sampleRate = g_variant_get_uint64(config->data);
                    // A rate known before the header goes out with it; a later one sends the
                    // header again, so a sink must accept more than one.
                    if (headerSent) sink->header(info);
                }
                break;
            }
            case SR_DF_LOGIC:
                if (!ourStop && !deviceStop) {
                    sendHeader();
                    const auto* logic = static_cast<const sr_datafeed_logic*>(packet->payload);
                    sink->logic(static_cast<const std::uint8_t*>(logic->data), logic->length, logic->unitsize);
                }
                break;
            case SR_DF_END: finishFeed(); break;
            default: break;
        }
        // Stops are looked at after the packet was handed on, so the sink keeps the data during
        // which it asked to stop. Once a flag is set, later packets return here and the session is
        // not stopped again from this thread.
        if (ended || ourStop || deviceStop) return;
        if (endFromDevice.load(std::memory_order_relaxed)) {
            deviceStop = true;
            stopSession();
        } else if (stopAsked.load(std::memory_order_relaxed) || sink->stopRequested()) {
            ourStop = true;
            stopSession();
        }
    }
};

SigrokDeviceRun::SigrokDeviceRun() : state_(std::make_unique<State>()) {}

// The thread must be gone before the session and State it uses are, and the session goes before
// its device is closed. The checks make this work for a run that never started or failed halfway
// through start.
SigrokDeviceRun::~SigrokDeviceRun() {
    requestStop();
    join();
    State& s = *state_;
    if (s.session != nullptr) sr_session_destroy(s.session);
    if (s.opened) sr_dev_close(s.device);
}

// Serves one run per object. A failure returns at once and leaves what was opened to the
// destructor. The sink is kept by address and used until join returns, so it must outlive that.
bool SigrokDeviceRun::start(const SigrokDeviceRequest& request, std::uint64_t rate, std::uint64_t limit, SampleSink& sink,
                            std::string& problem) {
    State& s = *state_;
    sr_context* context = sigrokContext(problem);
    if (context == nullptr) return false;
    sr_dev_driver* driver = findDriver(request.driver, problem);
    if (driver == nullptr) return false;
    ConfigList scanOptions;
    std::vector<Setting> settings;
    if (!splitOptions(driver, request, scanOptions, settings, problem)) return false;
    clearSigrokLog();
    GSList* devices = scanDriver(driver, scanOptions.get());
    // The first device with logic channels is taken; a conn in the request is the way to choose
    // among several.
    for (GSList* l = devices; l != nullptr && s.device == nullptr; l = l->next)
        if (hasLogicChannels(static_cast<sr_dev_inst*>(l->data))) s.device = static_cast<sr_dev_inst*>(l->data);
    g_slist_free(devices);
    if (s.device == nullptr) {
        problem = "no " + request.driver + " device found";
        return false;
    }
    if (const int code = sr_dev_open(s.device); code != SR_OK) {
        problem = sigrokMessageOr("the " + request.driver + " device did not open", code);
        return false;
    }
    s.opened = true;
    // Kept for join, which may have to look for the device on its bus after the feed has ended.
    s.connection = connectionOf(driver, s.device);
    for (const GSList* l = sr_dev_inst_channels_get(s.device); l != nullptr; l = l->next) {
        auto* channel = static_cast<sr_channel*>(l->data);
        // Logic channels are all switched on and the others off, since receive passes on nothing
        // but logic data.
        sr_dev_channel_enable(channel, channel->type == SR_CHANNEL_LOGIC ? TRUE : FALSE);
    }
    // Applied in the request's order and before the rate, so a non-zero rate argument overrides a
    // samplerate in the request, while 0 leaves that one standing.
    for (const Setting& setting : settings) {
        if (const int code = applySetting(s.device, setting.key, setting.value.get()); code != SR_OK) {
            problem = sigrokMessageOr(request.driver + " does not take " + setting.text, code);
            return false;
        }
    }
    if (rate != 0) {
        if (const int code = applySetting(s.device, SR_CONF_SAMPLERATE, g_variant_new_uint64(rate)); code != SR_OK) {
            problem = sigrokMessageOr(request.driver + " does not take the rate " + std::to_string(rate) + " Hz", code);
            return false;
        }
    }
    // A device told the samples a run needs stops there itself, and does
    // not make more that nobody takes (the demo makes a tenth of a second
    // of its rate at a time). Without a limit it streams until stopped; a
    // driver that has continuous as a setting of its own is told so.
    const auto settable = [&](std::uint32_t key) {
        return (sr_dev_config_capabilities_list(s.device, nullptr, static_cast<int>(key)) & static_cast<int>(SR_CONF_SET)) != 0;
    };
    if (limit != 0 && settable(SR_CONF_LIMIT_SAMPLES))
        sr_config_set(s.device, nullptr, SR_CONF_LIMIT_SAMPLES, g_variant_new_uint64(limit));
    else if (settable(SR_CONF_CONTINUOUS))
        sr_config_set(s.device, nullptr, SR_CONF_CONTINUOUS, g_variant_new_boolean(TRUE));
    // Read back from the device, which may have settled on another rate; the one asked for is used
    // only when it reports none.
    s.rate = sigrokConfiguredRate(s.device);
    if (s.rate == 0) s.rate = rate;

    if (const int code = sr_session_new(context, &s.session); code != SR_OK) {
        s.session = nullptr;
        problem = sigrokMessageOr("no session", code);
        return false;
    }
    if (const int code = sr_session_dev_add(s.session, s.device); code != SR_OK) {
        problem = sigrokMessageOr("the device could not join the session", code);
        return false;
    }
    // The callback is a plain C function pointer and can capture nothing, so State travels as its
    // data. It is added before the session starts, or the first packets would be missed.
    sr_session_datafeed_callback_add(
        s.session, [](const sr_dev_inst*, const sr_datafeed_packet* packet, void* data) { static_cast<State*>(data)->receive(packet); },
        &s);
    s.sink = &sink;
    // Taken before the thread starts, so that a device lost right away still counts as gone.
    s.goneBefore = sigrokDeviceGoneReports();
    clearSigrokLog();

    // The session takes the thread it starts in for its event loop.
    std::promise<int> started;
    std::future<int> startResult = started.get_future();
    // started is a local of this call, so start waits for the code before it returns. That wait
    // also lets a failed sr_session_start be reported here instead of being lost in the thread.
    s.thread = std::thread([&s, &started] {
        const int code = sr_session_start(s.session);
        started.set_value(code);
        if (code == SR_OK) sr_session_run(s.session);
        s.finished.store(true, std::memory_order_release);
    });
    if (const int code = startResult.get(); code != SR_OK) {
        // join also closes the feed: even when the acquisition did not start, the sink gets a
        // header and an end.
        join();
        problem = sigrokMessageOr("the " + request.driver + " acquisition did not start", code);
        return false;
    }
    return true;
}

// Does nothing before start, after join or once the loop has ended, so it can be called
// repeatedly. The flag is set before the session is stopped, so that the end this causes counts as
// asked for.
void SigrokDeviceRun::requestStop() {
    State& s = *state_;
    if (!s.thread.joinable() || s.finished.load(std::memory_order_acquire)) return;
    s.stopAsked.store(true, std::memory_order_relaxed);
    // Also when no packet comes that the feed could stop on.
    sr_session_stop(s.session);
}

// Also true before start and after join, when no thread is joinable. It says only that the loop is
// over; the result still needs join.
bool SigrokDeviceRun::finished() const {
    return !state_->thread.joinable() || state_->finished.load(std::memory_order_acquire);
}

// A second call returns at once. After the wait the session's thread is gone, and the feed's plain
// fields can be used from here.
void SigrokDeviceRun::join() {
    State& s = *state_;
    if (!s.thread.joinable()) return;
    s.thread.join();
    if (s.sink != nullptr && !s.ended) {
        // The loop ended without the library's end of feed.
        if (s.stopAsked.load(std::memory_order_relaxed)) s.ourStop = true;
        s.finishFeed();
    }
    s.end.deviceGone = sigrokDeviceGoneReports() != s.goneBefore;
    // A transfer that ends as the device goes is not always logged (fx2lafw
    // aborts on LIBUSB_TRANSFER_NO_DEVICE without a word): the bus tells.
    if (s.end.endedByDevice && !s.end.deviceGone)
        s.end.deviceGone = usbDeviceLeftBus(s.connection, USB_UNPLUG_PATIENCE);
    s.end.problem = sigrokFirstError();
}

SigrokRunEnd SigrokDeviceRun::end() const { return state_->end; }

// The rate found in start, or 0 when neither the device nor the caller gave one; a rate from a
// meta packet reaches only the sink.
std::uint64_t SigrokDeviceRun::rate() const { return state_->rate; }

// Takes effect at the next packet, when receive sets deviceStop and stops the session; while no
// packet comes, nothing happens.
void SigrokDeviceRun::endFromDeviceSideForTests() { state_->endFromDevice.store(true, std::memory_order_relaxed); }

}  // namespace zap
