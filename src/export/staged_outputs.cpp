/*
 * Writes several outputs of one capture in two passes: each writer first streams into its own
 * OutputFile, and only then does finish run on them in turn. A writer's refusal returns at once,
 * while a failed open is held back until the other writers have run. The returned text is empty on
 * success.
 */
#include "export/staged_outputs.h"

#include <cerrno>
#include <optional>
#include <vector>

#include "export/output_sink.h"
#include "platform/console/terminal_safe_text.h"
#include "platform/fs/file_kind.h"
#include "platform/fs/stream_write.h"

namespace zap {

namespace {

std::string shownName(const StagedOutput& output) {
    return output.namedStandardOutput && output.path == "-" ? "standard output" : terminalSafeText(output.path);
}

// The error number is a parameter, so callers read errno before the text is built.
std::string cannot(const StagedOutput& output, ReplaceResult result, int error) {
    return shownName(output) + ": cannot " + (result == ReplaceResult::CannotCreate ? "create" : "write") + ": " +
           fileErrorText(error);
}

}  // namespace

std::string writeStagedOutputs(const Capture& capture, std::span<const StagedOutput> outputs) {
    std::vector<OutputFile> files(outputs.size());
    // A file that cannot be opened is said after the others were tried, so
    // that a writer's own refusal, which says more, comes first.
    std::optional<std::string> unopened;
    for (std::size_t k = 0; k < outputs.size(); ++k) {
        const ReplaceResult opened = files[k].open(outputs[k].path);
        if (opened != ReplaceResult::Replaced) {
            // Only the first failed open is kept for the message.
            if (!unopened) unopened = cannot(outputs[k], opened, errno);
            continue;
        }
        std::string error;
        OutputSink sink(files[k]);
        if (!outputs[k].writer->writeTo(capture, sink, error)) {
            // An empty error is the writers' sign that the sink refused bytes, so the reason is
            // taken from errno.
            if (error.empty()) return shownName(outputs[k]) + ": cannot write: " + fileErrorText(errno);
            return terminalSafeText(outputs[k].path) + ": cannot make " + outputs[k].writer->name() + ": " +
                   terminalSafeText(error);
        }
    }
    if (unopened) return *unopened;
    // files and outputs share their index, so a failed finish is reported under its own path.
    for (std::size_t k = 0; k < outputs.size(); ++k)
        if (const ReplaceResult result = files[k].finish(); result != ReplaceResult::Replaced)
            return cannot(outputs[k], result, errno);
    return {};
}

}  // namespace zap
