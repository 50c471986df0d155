/*
 * Writes decoded annotations as text, one line each, either as a tab-separated table with a header
 * or as space-separated lines. Output is gathered in a BufferedSink, and names and texts from the
 * decoders pass through terminalSafeText first.
 */
#include "export/annotations_writer.h"

#include <cstdio>

#include "platform/console/terminal_safe_text.h"

namespace zap {

bool AnnotationsWriter::writeTo(const Capture& capture, ExportSink& sink, std::string& error) const {
    // Returns before anything reaches the sink, with a reason that is never empty.
    if (annotations_ == nullptr) {
        error = problem_.empty() ? "nothing decoded" : problem_;
        return false;
    }
    BufferedSink out(sink);
    const Annotations& annotations = *annotations_;
    if (format_ == AnnotationsFormat::Table) out.append("start\tend\ttime_ms\tdecoder\trow\ttext\n");
    for (std::size_t k = 0; k < annotations.size(); ++k) {
        const Annotation a = annotations.at(k);
        char fields[256];
        if (format_ == AnnotationsFormat::Table) {
            const AnnotationRow& row = annotations.rows[static_cast<std::size_t>(a.row)];
            std::snprintf(fields, sizeof fields, "%lld\t%lld\t%.6f\t", static_cast<long long>(a.startIndex),
                          static_cast<long long>(a.endIndex), capture.timeOf(a.startIndex));
            // Only the numbers go through the fixed buffer; names and texts can be of any length
            // and are appended directly.
            out.append(std::string_view(fields));
            out.append(terminalSafeText(a.decoderId));
            out.append('\t');
            out.append(terminalSafeText(row.rowId));
            out.append('\t');
        } else {
            std::snprintf(fields, sizeof fields, "%.3f %.3f %lld %lld ", capture.timeOf(a.startIndex), capture.timeOf(a.endIndex),
                          static_cast<long long>(a.startIndex), static_cast<long long>(a.endIndex));
            out.append(std::string_view(fields));
            out.append(terminalSafeText(a.decoderId));
            out.append(' ');
            out.append(terminalSafeText(a.className));
            out.append(' ');
        }
        // Only the first text is written, so each annotation must carry at least one.
        out.append(terminalSafeText(a.texts.front()));
        out.append('\n');
        if (!out.ok()) break;
    }
    // An empty error tells the caller that the output failed, not the decoding.
    if (!out.flush()) {
        error.clear();
        return false;
    }
    return true;
}

}  // namespace zap
