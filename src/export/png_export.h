#pragma once

#include <memory>
#include <optional>

#include "export/export_writer.h"

namespace zap {

// The timing view's 640x200 picture of the capture, drawn by the view's own
// code: the window starting at leftIndex (by default the one the view opens
// with, around the trigger), dark traces on white unless onScreenColours.
std::unique_ptr<ExportWriter> makePngExport(std::optional<int> leftIndex, bool onScreenColours);

}  // namespace zap
