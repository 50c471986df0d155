#pragma once

#include <string>

#include "export/export_writer.h"

namespace zap {

// One line an annotation of the decoders in setting: start and end time in
// milliseconds from the trigger, start and end sample index, decoder id,
// annotation class and its longest text.
class AnnotationsWriter : public ExportWriter {
public:
    explicit AnnotationsWriter(std::string setting) : setting_(std::move(setting)) {}
    const char* name() const override { return "annotations"; }
    bool writeTo(const Capture& capture, ExportSink& out, std::string& error) const override;

private:
    std::string setting_;
};

}  // namespace zap
