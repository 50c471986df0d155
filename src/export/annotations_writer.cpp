/*
 * Runs the decoders over the capture and appends one text line per annotation; when decoding does
 * not succeed, out is left untouched and the decoder's message becomes the error.
 */
#include "export/annotations_writer.h"

#include <cstdio>

#include "decode/decoder_library.h"

namespace zap {

bool AnnotationsWriter::write(const Capture& capture, std::string& out, std::string& error) const {
    const DecodeResult result = decodeCapture(capture, setting_);
    // NothingFound ends here as well as Failed, so no empty export is made.
    if (result.status != DecodeStatus::Decoded) {
        error = result.message;
        return false;
    }
    const auto milliseconds = [&](int index) { return sampleTime(sampleClock(index), capture.samplePeriod); };
    for (const Annotation& a : result.annotations.annotations) {
        char fields[160];
        std::snprintf(fields, sizeof fields, "%.3f %.3f %d %d %s %s ", milliseconds(a.startIndex), milliseconds(a.endIndex),
                      a.startIndex, a.endIndex, a.decoderId.c_str(), a.className.c_str());
        out += fields;
        out += a.texts.front();
        out += '\n';
    }
    return true;
}

}  // namespace zap
