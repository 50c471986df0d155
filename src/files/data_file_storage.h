#pragma once

#include <string>

#include "platform/fs/atomic_file.h"
#include "platform/fs/file_kind.h"
#include "files/data_file_codec.h"

namespace zap {

enum class DataFileReadStatus {
    Loaded,
    CannotOpen,  // not there, not allowed, or no regular file (a directory, FIFO, device)
    CannotRead,  // opened, but reading failed (an I/O error)
    Refused,     // read whole, but not a capture: see problem
};

struct DataFileReadResult {
    DataFileReadStatus status = DataFileReadStatus::CannotOpen;
    DataFileProblem problem = DataFileProblem::None;
    int error = 0;  // errno of a failed open or read, or NOT_A_REGULAR_FILE: see fileErrorText
};

// Reads the file whole before anything is decoded; contents changes only
// when the result is Loaded.
DataFileReadResult readDataFile(const std::string& path, DataFileContents& contents);

// The bytes of the data file for these contents.
std::string dataFileBytes(const CaptureSettings& settings, const Capture& capture);

// Replaces path with the encoded contents, whole or not at all.
ReplaceResult writeDataFile(const std::string& path, const CaptureSettings& settings, const Capture& capture);
inline ReplaceResult writeDataFile(const std::string& path, const DataFileContents& contents) {
    return writeDataFile(path, contents.settings, contents.capture);
}
inline std::string dataFileBytes(const DataFileContents& contents) { return dataFileBytes(contents.settings, contents.capture); }

}  // namespace zap
