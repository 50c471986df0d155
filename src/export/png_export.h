#pragma once

#include <memory>
#include <optional>
#include <string>

#include "export/export_writer.h"

namespace zap {

// The timing view's 640x200 picture of the capture, drawn by the view's own
// code: the window starting at leftIndex (by default the one the view opens
// with, around the trigger), dark traces on white unless onScreenColours.
// With a decoder setting, its annotation rows stand under the traces.
std::unique_ptr<ExportWriter> makePngExport(std::optional<int> leftIndex, bool onScreenColours,
                                            std::string decoderSetting = {});

}  // namespace zap
