/*
 * Starts libsigrok once for the process, turns its log into error messages and answers small
 * questions about its devices and drivers. The library's log lines arrive in receiveLog, which
 * keeps the first one that gives a reason; sigrokMessageOr prefers that text to the bare error
 * code. Callers therefore run clearSigrokLog before an operation and ask for the message after it.
 * The log state is shared by all threads, under logMutex or as an atomic.
 */
#include "platform/sigrok/sigrok_library.h"

#include <libsigrok/libsigrok.h>

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <optional>
#include <set>
#include <utility>

#include "platform/sigrok/sigrok_log_line.h"

namespace zap {

namespace {

std::mutex logMutex;
std::string firstError;
std::atomic<std::uint64_t> deviceGoneLines{0};

// Lower levels are more serious, so this drops what is less than a warning. Later reasons are
// ignored until clearSigrokLog empties firstError.
int receiveLog(void*, int level, const char* format, va_list args) {
    if (level > SR_LOG_WARN) return SR_OK;
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    std::string line(text);
    line = line.substr(0, line.find('\n'));
    const std::optional<std::string> reason = sigrokReasonOf(
        level <= SR_LOG_ERR ? SigrokLogLevel::Error : SigrokLogLevel::Warning, line);
    if (!reason) return SR_OK;
    // A running count that clearSigrokLog does not reset: to learn about one run, compare the
    // count before and after it.
    if (line.find("NO_DEVICE") != std::string::npos) deviceGoneLines.fetch_add(1, std::memory_order_relaxed);
    const std::lock_guard lock(logMutex);
    if (firstError.empty()) firstError = *reason;
    return SR_OK;
}

struct Library {
    sr_context* context = nullptr;
    std::string problem;
};

Library& library() {
    static Library instance;
    static std::once_flag once;
    std::call_once(once, [] {
        // Set before sr_init, so that an error logged while starting is there for the message
        // below. A failed start is not tried again; its problem is kept for later callers.
        sr_log_callback_set(receiveLog, nullptr);
        sr_log_loglevel_set(SR_LOG_WARN);
        if (const int code = sr_init(&instance.context); code != SR_OK) {
            instance.context = nullptr;
            instance.problem = sigrokMessageOr("the sigrok library did not start", code);
        }
    });
    return instance;
}

}  // namespace

bool sigrokBuiltIn() { return true; }

sr_context* sigrokContext(std::string& problem) {
    Library& lib = library();
    if (lib.context == nullptr) problem = lib.problem;
    return lib.context;
}

void clearSigrokLog() {
    const std::lock_guard lock(logMutex);
    firstError.clear();
}

std::string sigrokMessageOr(const std::string& fallback, int code) {
    const std::lock_guard lock(logMutex);
    if (!firstError.empty()) return firstError;
    return fallback + ": " + sr_strerror(code);
}

std::string sigrokFirstError() {
    const std::lock_guard lock(logMutex);
    return firstError;
}

std::uint64_t sigrokDeviceGoneReports() { return deviceGoneLines.load(std::memory_order_relaxed); }

std::vector<std::string> sigrokLogicChannelNames(const sr_dev_inst* device) {
    std::vector<std::pair<int, std::string>> found;
    for (const GSList* l = sr_dev_inst_channels_get(device); l != nullptr; l = l->next) {
        const auto* channel = static_cast<const sr_channel*>(l->data);
        if (channel->type == SR_CHANNEL_LOGIC) found.emplace_back(channel->index, channel->name != nullptr ? channel->name : "");
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> names;
    // Gaps in the indexes are filled so that a name's position is its channel's index: channels A
    // at 0 and C at 2 give A, D1, C.
    for (auto& [index, name] : found) {
        while (static_cast<int>(names.size()) < index) names.push_back("D" + std::to_string(names.size()));
        names.push_back(name);
    }
    return names;
}

std::uint64_t sigrokConfiguredRate(const sr_dev_inst* device) {
    GVariant* value = nullptr;
    if (device == nullptr ||
        sr_config_get(sr_dev_inst_driver_get(device), device, nullptr, SR_CONF_SAMPLERATE, &value) != SR_OK ||
        value == nullptr)
        return 0;
    const std::uint64_t rate = g_variant_get_uint64(value);
    g_variant_unref(value);
    return rate;
}

bool sigrokDriverReady(sr_dev_driver* driver, std::string& problem) {
    // Only drivers that started are remembered, so a failed one is tried again at the next call.
    static std::set<const sr_dev_driver*> ready;
    if (ready.count(driver) != 0) return true;
    sr_context* context = sigrokContext(problem);
    if (context == nullptr) return false;
    clearSigrokLog();
    if (const int code = sr_driver_init(context, driver); code != SR_OK) {
        problem = sigrokMessageOr(std::string(driver->name) + " did not start", code);
        return false;
    }
    ready.insert(driver);
    return true;
}

}  // namespace zap
