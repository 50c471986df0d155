#include "platform/sigrok/sigrok_library.h"

#include <libsigrok/libsigrok.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace zap {

namespace {

std::mutex logMutex;
std::string firstError;

int receiveLog(void*, int level, const char* format, va_list args) {
    if (level > SR_LOG_ERR) return SR_OK;
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    std::string line(text);
    line = line.substr(0, line.find('\n'));
    const std::lock_guard lock(logMutex);
    if (firstError.empty()) firstError = line;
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
        sr_log_callback_set(receiveLog, nullptr);
        sr_log_loglevel_set(SR_LOG_ERR);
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

}  // namespace zap
