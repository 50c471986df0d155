#pragma once

#include "export/export_writer.h"

namespace zap {

// Value change dump: one wire per channel, time 0 at firstIndex.
class VcdWriter : public ExportWriter {
public:
    const char* name() const override { return "vcd"; }
    bool write(const Capture& capture, std::string& out, std::string& error) const override;
};

// Units of the timescale per microsecond: the coarsest of 1 us, 100 ns,
// 10 ns and 1 ns in which one sample period spans at least ten units, so
// rounding to whole units never moves an edge by more than 5% of a period.
int vcdUnitsPerMicrosecond(float samplePeriod);

}  // namespace zap
