#pragma once

#include <optional>
#include <span>
#include <string>

#include "files/data_file_storage.h"
#include "files/file_request.h"
#include "model/capture.h"
#include "model/capture_settings.h"
#include "model/channel_names.h"

namespace zap {

// The file formats a capture is read from and written to, one row each:
// ZAP's own data file, sigrok's session file, and everything libsigrok's
// input modules read. Reading asks each row in turn whether the file is
// its own; writing goes by the name's extension.

struct LoadedCapture {
    bool ok = false;
    const char* format = "";
    // One line when not ok.
    std::string problem;
    // A data file's own outcome, for its messages.
    std::optional<DataFileReadResult> dataFile;
    // The settings a data file keeps beside its samples; other formats keep none.
    std::optional<CaptureSettings> settings;
    Capture capture;
    // Something the reader left out, which is no failure.
    std::string note;
};

enum class SaveStatus { Saved, CannotCreate, CannotWrite, DoesNotFit, Failed };

struct SaveOutcome {
    SaveStatus status = SaveStatus::Failed;
    std::string problem;
};

struct CaptureFormat {
    const char* id;
    const char* description;
    // The extension a name takes to be written in this format, or null
    // when it is chosen otherwise (the data file: when the capture fits).
    const char* extension;
    // Whether the file is this format's: the one named in the request, or
    // by its first bytes or its extension.
    bool (*claims)(const FileRequest& request);
    LoadedCapture (*read)(const FileRequest& request);
    // Null when the format is only read.
    SaveOutcome (*write)(const std::string& path, const CaptureSettings& settings, const Capture& capture,
                         const ChannelNames& names);
};

std::span<const CaptureFormat> captureFormats();
const CaptureFormat* findCaptureFormat(std::string_view id);

// The first row that claims the file; the data file when none does.
const CaptureFormat& formatForReading(const FileRequest& request);
LoadedCapture loadCapture(const FileRequest& request);

// The session file for a name with its extension; otherwise the data file,
// which must hold the capture whole (DoesNotFit says so, and nothing is
// written). Names come from the capture, else the configured ones.
SaveOutcome saveCapture(const std::string& path, const CaptureSettings& settings, const Capture& capture,
                        const ChannelNames& names = {});

}  // namespace zap
