#include "export/png_export.h"

namespace zap {

namespace {

class PngExport : public ExportWriter {
public:
    const char* name() const override { return "png"; }
    bool write(const ExportCapture&, std::string&, std::string& error) const override {
        error = "not yet";
        return false;
    }
};

}  // namespace

std::unique_ptr<ExportWriter> makePngExport(std::optional<int>, bool) { return std::make_unique<PngExport>(); }

}  // namespace zap
