/*
 * Loads files through libsigrok's input modules: the claim decides whether a request belongs here,
 * and the reader picks the module, feeds a CaptureBuilder and takes the finished capture from it.
 * Each failure returns early with its reason in problem; ok is set last.
 */
#include "files/sigrok_input_file.h"

#include "model/capture_builder.h"
#include "platform/fs/file_kind.h"
#include "platform/sigrok/sigrok_files.h"

namespace zap {

bool claimsSigrokInput(const FileRequest& request) {
    // A format= is claimed without checking that such a module exists, so a mistyped name reaches
    // the reader and is reported there as "no input format".
    if (!request.format.empty()) return request.format != "sr" && request.format != "zap";
    // Only a regular file is looked into: a FIFO or a terminal would wait.
    return fileKindOf(request.path) == FileKind::Regular && !sigrokInputFormatFor(request.path).empty();
}

LoadedCapture readSigrokInputFile(const FileRequest& request) {
    LoadedCapture loaded;
    loaded.format = "sigrok input";
    if (const FileKind kind = fileKindOf(request.path); kind != FileKind::Regular) {
        loaded.problem = kind == FileKind::Missing ? "no such file" : "not a regular file";
        return loaded;
    }
    const std::string format = sigrokInputFormatFor(request.path, request.format);
    if (format.empty()) {
        loaded.problem = request.format.empty() ? "no reader knows this file" : "no input format " + request.format;
        return loaded;
    }
    CaptureBuilder builder;
    const SigrokReadResult read = readWithSigrokInput(request.path, format, request.options, builder);
    if (!read.ok) {
        loaded.problem = read.problem;
        return loaded;
    }
    // Reading can succeed and still give no capture; finish then puts its reason straight into
    // loaded.problem.
    std::optional<Capture> capture = builder.finish(loaded.problem);
    if (!capture) return loaded;
    loaded.capture = std::move(*capture);
    loaded.note = builder.note();
    loaded.ok = true;
    return loaded;
}

}  // namespace zap
