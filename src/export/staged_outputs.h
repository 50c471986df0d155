#pragma once

#include <span>
#include <string>

#include "export/export_writer.h"
#include "model/capture.h"

namespace zap {

// One output of a command: the writer and where its bytes go ("-" is
// standard output). A failure names it by path, or as "standard output"
// where the command calls it so.
struct StagedOutput {
    std::string path;
    const ExportWriter* writer = nullptr;
    bool namedStandardOutput = false;
};

// Makes every output beside its file (or into its stream) and puts each in
// its file's place only once every one has been made, so a failure leaves
// every file as it was. Empty, or the line that says what failed
// ("out.csv: cannot make csv: ...", names and reasons escaped).
std::string writeStagedOutputs(const Capture& capture, std::span<const StagedOutput> outputs);

}  // namespace zap
