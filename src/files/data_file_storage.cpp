#include "files/data_file_storage.h"

#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <span>
#include <string_view>

namespace zap {

DataFileReadResult readDataFile(const std::string& path, Capture& contents) {
    DataFileReadResult result;
    errno = 0;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        result.status = DataFileReadStatus::CannotOpen;
        result.error = errno;
        return result;
    }
    // Linux opens a directory for reading; it is no file to load all the same.
    struct stat info {};
    if (fstat(fileno(file), &info) == 0 && S_ISDIR(info.st_mode)) {
        std::fclose(file);
        result.status = DataFileReadStatus::CannotOpen;
        result.error = EISDIR;
        return result;
    }
    std::array<std::uint8_t, DATA_FILE_SIZE> image{};
    const std::size_t length = std::fread(image.data(), 1, image.size(), file);
    const bool failed = std::ferror(file) != 0;
    result.error = errno;
    std::fclose(file);
    if (failed) {
        result.status = DataFileReadStatus::CannotRead;
        return result;
    }
    result.error = 0;
    result.problem = decodeDataFile(std::span<const std::uint8_t>(image.data(), length), contents);
    result.status = result.problem == DataFileProblem::None ? DataFileReadStatus::Loaded : DataFileReadStatus::Refused;
    return result;
}

ReplaceResult writeDataFile(const std::string& path, const Capture& contents) {
    std::array<std::uint8_t, DATA_FILE_SIZE> image{};
    encodeDataFile(contents, image);
    return replaceFile(path, std::string_view(reinterpret_cast<const char*>(image.data()), image.size()));
}

}  // namespace zap
