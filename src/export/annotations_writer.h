#pragma once

#include <string>

#include "export/export_writer.h"
#include "model/annotation.h"

namespace zap {

// How annotations are written for scripts. Table: tab-separated rows under
// a header (start sample, end sample, start time in ms from the trigger,
// decoder, row, longest text). Sigrok: the older space-separated lines
// (start and end time, start and end sample, decoder, class, text). Either
// way a text is one field of one line: what could break it (tabs, line
// ends, controls) is escaped as \xHH, a backslash doubled.
enum class AnnotationsFormat { Table, Sigrok };

// The annotations the decoders gave; without them it fails with the
// reason there are none.
class AnnotationsWriter : public ExportWriter {
public:
    AnnotationsWriter(const Annotations* annotations, std::string problem, AnnotationsFormat format = AnnotationsFormat::Table)
        : annotations_(annotations), problem_(std::move(problem)), format_(format) {}
    const char* name() const override { return "annotations"; }
    bool writeTo(const Capture& capture, ExportSink& out, std::string& error) const override;

private:
    const Annotations* annotations_;
    std::string problem_;
    AnnotationsFormat format_;
};

}  // namespace zap
