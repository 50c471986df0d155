/*
 * Carries data files between the disk and the codec: reading decodes the bytes read, writing
 * encodes the whole image in memory before the file is replaced.
 */
#include "files/data_file_storage.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/fs/regular_file_reader.h"

namespace zap {

// contents changes only on Loaded. error is set when reading fails, problem when the decoder
// refuses the bytes.
DataFileReadResult readDataFile(const std::string& path, DataFileContents& contents) {
    DataFileReadResult result;
    // Bytes past a data file's size are no part of it.
    const RegularFileRead read = readRegularFile(path, DATA_FILE_SIZE);
    if (!read.ok) {
        result.status = read.opened ? DataFileReadStatus::CannotRead : DataFileReadStatus::CannotOpen;
        result.error = read.error;
        return result;
    }
    result.problem = decodeDataFile(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(read.bytes.data()), read.bytes.size()), contents);
    result.status = result.problem == DataFileProblem::None ? DataFileReadStatus::Loaded : DataFileReadStatus::Refused;
    return result;
}

std::string dataFileBytes(const CaptureSettings& settings, const Capture& capture) {
    std::array<std::uint8_t, DATA_FILE_SIZE> image{};
    encodeDataFile(settings, capture, image);
    // The length is passed because the image holds zero bytes, where a plain C string would end.
    return std::string(reinterpret_cast<const char*>(image.data()), image.size());
}

// Does not check the fit; the caller must, with fitsDataFile.
ReplaceResult writeDataFile(const std::string& path, const CaptureSettings& settings, const Capture& capture) {
    return replaceFile(path, dataFileBytes(settings, capture));
}

}  // namespace zap
