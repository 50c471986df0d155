/*
 * Turns DRIVER[:KEY=VALUE...] text into a SigrokDeviceRequest and back. The parser walks from
 * colon to colon, takes the first part as the driver and makes an option of each later one; text()
 * joins the pieces again. Whether the driver or a key exists is not asked here.
 */
#include "platform/sigrok/sigrok_device_request.h"

#include <algorithm>

// Pure text: built with and without the library, so a name is judged the
// same either way.

namespace zap {

std::string SigrokDeviceRequest::text() const {
    std::string out = driver;
    for (const auto& [key, value] : options) out += ":" + key + "=" + value;
    return out;
}

bool parseSigrokDeviceRequest(std::string_view text, SigrokDeviceRequest& request, std::string& problem) {
    request = {};
    std::size_t at = 0;
    bool first = true;
    for (;;) {
        // A colon ends a part, so no value can hold one: "a:b=1:2" fails on its last part, "2".
        const std::size_t colon = text.find(':', at);
        const std::string_view part = text.substr(at, colon == std::string_view::npos ? std::string_view::npos : colon - at);
        if (first) {
            const bool named = !part.empty() && std::all_of(part.begin(), part.end(), [](char c) {
                return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
            });
            if (!named) {
                problem = "a device is DRIVER[:KEY=VALUE...], the driver in a-z, 0-9 and -, not '" + std::string(text) + "'";
                return false;
            }
            request.driver = part;
            first = false;
        } else {
            const std::size_t equals = part.find('=');
            // Only the first equals sign splits: "k=a=b" gives the value "a=b", and "k=" an empty
            // one.
            if (equals == 0 || equals == std::string_view::npos) {
                problem = "a device's option is KEY=VALUE, not '" + std::string(part) + "'";
                return false;
            }
            request.options.emplace_back(std::string(part.substr(0, equals)), std::string(part.substr(equals + 1)));
        }
        if (colon == std::string_view::npos) return true;
        at = colon + 1;
    }
}

}  // namespace zap
