/*
 * Derives the sample period from the clock settings, with 0 for a rate or result that cannot be
 * used.
 */
#include "export/export_writer.h"

#include <cmath>

namespace zap {

float samplePeriodFor(float clockRate, int clockSelect) {
    const double rate = clockRate;
    // Written as a negation so that NaN is turned away too.
    if (!(rate > 0.0) || !std::isfinite(rate)) return 0.0f;
    float period = static_cast<float>(1.0 / rate);
    const float factor = periodMultiplier(clockSelect);
    if (factor != 0.0f) period = period * factor;
    return std::isfinite(period) ? period : 0.0f;
}

ExportCapture exportCaptureOf(const DataFileContents& contents) {
    return {contents, samplePeriodFor(contents.clockRate, contents.clockSelect)};
}

}  // namespace zap
