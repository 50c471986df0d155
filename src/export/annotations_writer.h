#pragma once

#include <string>

#include "export/export_writer.h"
#include "model/annotation.h"

namespace zap {

// One line an annotation the decoders gave: start and end time in
// milliseconds from the trigger, start and end sample index, decoder id,
// annotation class and its longest text. Without annotations it fails with
// the reason there are none.
class AnnotationsWriter : public ExportWriter {
public:
    AnnotationsWriter(const Annotations* annotations, std::string problem)
        : annotations_(annotations), problem_(std::move(problem)) {}
    const char* name() const override { return "annotations"; }
    bool writeTo(const Capture& capture, ExportSink& out, std::string& error) const override;

private:
    const Annotations* annotations_;
    std::string problem_;
};

}  // namespace zap
