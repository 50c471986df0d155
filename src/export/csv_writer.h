#pragma once

#include "export/export_writer.h"

namespace zap {

// One row a sample of the valid range: index, clock from the trigger, time
// in milliseconds as the listing shows it, the word, and the five channels.
class CsvWriter : public ExportWriter {
public:
    const char* name() const override { return "csv"; }
    bool write(const Capture& capture, std::string& out, std::string& error) const override;
};

}  // namespace zap
