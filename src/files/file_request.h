#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zap {

// A file as a user names it to be read, with options after the name as
// the field's tools take them: "bus.csv:samplerate=1m", and format=ID to
// choose the reader ("dump.txt:format=csv"). A name that is a file as it
// stands keeps its colons.
struct FileRequest {
    std::string path;
    std::string format;
    std::vector<std::pair<std::string, std::string>> options;
    bool operator==(const FileRequest&) const = default;
};

FileRequest parseFileRequest(std::string_view text);

}  // namespace zap
