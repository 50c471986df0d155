/*
 * Splits what the user typed into a path and the options after it. A name that exists as it stands
 * is taken whole; otherwise each colon is tried from the left until the rest reads as options, and
 * if none does, the whole text is the path.
 */
#include "files/file_request.h"

#include <sys/stat.h>

#include <cctype>

namespace zap {

namespace {

bool exists(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0;
}

// NAME=VALUE:NAME=VALUE..., each name of letters, digits, '_' and '-'.
bool readOptions(std::string_view text, FileRequest& request) {
    // An empty rest is valid, so "dump.txt:" names dump.txt without options, and a colon after the
    // last option does no harm.
    while (!text.empty()) {
        const std::size_t colon = text.find(':');
        const std::string_view item = text.substr(0, colon);
        const std::size_t equals = item.find('=');
        if (equals == std::string_view::npos || equals == 0) return false;
        const std::string_view name = item.substr(0, equals);
        for (const char c : name)
            if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-')) return false;
        const std::string value(item.substr(equals + 1));
        // The last format= wins, while other options keep their order and repeats.
        if (name == "format") request.format = value;
        else request.options.emplace_back(std::string(name), value);
        if (colon == std::string_view::npos) break;
        text.remove_prefix(colon + 1);
    }
    return true;
}

}  // namespace

FileRequest parseFileRequest(std::string_view text) {
    FileRequest request;
    request.path = std::string(text);
    if (exists(request.path)) return request;
    // The first colon after which all reads as options ends the name.
    for (std::size_t colon = text.find(':'); colon != std::string_view::npos; colon = text.find(':', colon + 1)) {
        // A fresh request for each try, since readOptions may have stored some options before it
        // fails. With "a:b.csv:samplerate=1m" the first try stops at "b.csv", which has no '=';
        // the second gives the path "a:b.csv" and one option.
        FileRequest split;
        split.path = std::string(text.substr(0, colon));
        if (!split.path.empty() && readOptions(text.substr(colon + 1), split)) return split;
    }
    return request;
}

}  // namespace zap
