/*
 * Picks a file format for a capture from one ordered table and hands the work to that row's
 * functions. Loading takes the first row whose claim accepts the request, so the order of the rows
 * decides between formats. Saving goes by the name's ending alone, and a name that matches no
 * writable row's extension becomes a data file. The data file's reader and writer here turn
 * storage results into the same outcome structs the other rows return.
 */
#include "files/capture_formats.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cctype>

#include "files/sigrok_input_file.h"
#include "files/sigrok_session_file.h"

namespace zap {

namespace {

// The data file has no signature: it is the file that no other row claims,
// and its own checks say what is wrong with a file that is not one.
bool claimsDataFile(const FileRequest& request) {
    // A format named in the request settles the claim without looking at the disk.
    if (!request.format.empty()) return request.format == "zap";
    struct stat info {};
    // Only the exact size of 16,896 bytes counts here, though the decoder takes longer files too:
    // one of 16,900 bytes can still load when zap is named or no other row claims it.
    return stat(request.path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           static_cast<std::size_t>(info.st_size) == DATA_FILE_SIZE;
}

LoadedCapture readDataFileCapture(const FileRequest& request) {
    LoadedCapture loaded;
    loaded.format = "zap";
    if (!request.options.empty()) {
        loaded.problem = "a data file takes no options (" + request.options.front().first + "=)";
        return loaded;
    }
    DataFileContents contents;
    const DataFileReadResult result = readDataFile(request.path, contents);
    // Kept for failures too; it stays empty only when options were refused before the file was
    // opened.
    loaded.dataFile = result;
    if (result.status != DataFileReadStatus::Loaded) {
        loaded.problem = result.status == DataFileReadStatus::Refused ? dataFileProblemText(result.problem)
                                                                      : fileErrorText(result.error);
        return loaded;
    }
    loaded.settings = contents.settings;
    loaded.capture = std::move(contents.capture);
    loaded.ok = true;
    return loaded;
}

// The fit is checked before anything is written, so a refused capture leaves a file already at
// path as it was.
SaveOutcome writeDataFileCapture(const std::string& path, const CaptureSettings& settings, const Capture& capture,
                                 const ChannelNames&) {
    SaveOutcome outcome;
    if (!fitsDataFile(capture)) {
        outcome.status = SaveStatus::DoesNotFit;
        outcome.problem = "a data file holds 8192 samples of the port's 5 channels; this capture has " +
                          std::to_string(capture.sampleCount()) + " of " + std::to_string(capture.channelCount) +
                          ": save it under a name ending in .sr";
        return outcome;
    }
    // A failed write is told by the status alone; problem stays empty.
    switch (writeDataFile(path, settings, capture)) {
        case ReplaceResult::Replaced: outcome.status = SaveStatus::Saved; break;
        case ReplaceResult::CannotCreate: outcome.status = SaveStatus::CannotCreate; break;
        case ReplaceResult::CannotWrite: outcome.status = SaveStatus::CannotWrite; break;
    }
    return outcome;
}

// Reading asks the rows in this order; the data file's claim is by size alone.
const std::array<CaptureFormat, 3> FORMATS{{
    {"sr", "sigrok session file", ".sr", claimsSigrokSession, readSigrokSessionFile, writeSigrokSessionFile},
    {"zap", "ZAP data file", nullptr, claimsDataFile, readDataFileCapture, writeDataFileCapture},
    {"sigrok input", "a file libsigrok's input modules read (VCD, CSV, binary, ...)", nullptr, claimsSigrokInput,
     readSigrokInputFile, nullptr},
}};

// Only the path's letters are lowered, so the table's extensions must be lower case. A name that
// is nothing but the extension does not match: a.SR does, .sr alone does not.
bool endsWith(const std::string& path, const char* extension) {
    const std::size_t n = std::char_traits<char>::length(extension);
    if (path.size() <= n) return false;
    for (std::size_t k = 0; k < n; ++k)
        if (std::tolower(static_cast<unsigned char>(path[path.size() - n + k])) != extension[k]) return false;
    return true;
}

}  // namespace

std::span<const CaptureFormat> captureFormats() { return FORMATS; }

const CaptureFormat* findCaptureFormat(std::string_view id) {
    for (const CaptureFormat& format : FORMATS)
        if (id == format.id) return &format;
    return nullptr;
}

// The fallback is dereferenced unchecked, so the table must keep a zap row, and saveCapture needs
// that row's write set.
const CaptureFormat& formatForReading(const FileRequest& request) {
    for (const CaptureFormat& format : FORMATS)
        if (format.claims(request)) return format;
    return *findCaptureFormat("zap");
}

LoadedCapture loadCapture(const FileRequest& request) { return formatForReading(request).read(request); }

SaveOutcome saveCapture(const std::string& path, const CaptureSettings& settings, const Capture& capture,
                        const ChannelNames& names) {
    for (const CaptureFormat& format : FORMATS)
        if (format.extension != nullptr && format.write != nullptr && endsWith(path, format.extension))
            return format.write(path, settings, capture, names);
    return findCaptureFormat("zap")->write(path, settings, capture, names);
}

}  // namespace zap
