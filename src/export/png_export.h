#pragma once

#include <memory>
#include <optional>

#include "export/export_writer.h"
#include "export/writer_registry.h"

namespace zap {

// The timing view's 640x200 picture of the capture, drawn by the view's own
// code at the options' zoom level (the opening one by default): the window
// starting at leftIndex (by default the one the view opens with, around the
// trigger), the marker and its row when one is given, dark traces on white
// unless invert; with a decoder setting, its annotation rows under the traces.
std::unique_ptr<ExportWriter> makePngExport(const WriterOptions& options);

}  // namespace zap
