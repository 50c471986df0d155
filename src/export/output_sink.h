#pragma once

#include "export/export_writer.h"
#include "platform/fs/stream_write.h"

namespace zap {

// A writer's bytes into one of a tool's outputs as they come.
class OutputSink : public ExportSink {
public:
    explicit OutputSink(OutputFile& file) : file_(file) {}
    bool append(std::string_view bytes) override { return file_.write(bytes); }

private:
    OutputFile& file_;
};

}  // namespace zap
