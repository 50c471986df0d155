#include "export/annotations_writer.h"

#include <cstdio>

namespace zap {

bool AnnotationsWriter::writeTo(const Capture& capture, ExportSink& sink, std::string& error) const {
    if (annotations_ == nullptr) {
        error = problem_.empty() ? "nothing decoded" : problem_;
        return false;
    }
    BufferedSink out(sink);
    const Annotations& annotations = *annotations_;
    for (std::size_t k = 0; k < annotations.size(); ++k) {
        const Annotation a = annotations.at(k);
        char fields[256];
        std::snprintf(fields, sizeof fields, "%.3f %.3f %lld %lld %s %s ", capture.timeOf(a.startIndex), capture.timeOf(a.endIndex),
                      static_cast<long long>(a.startIndex), static_cast<long long>(a.endIndex), a.decoderId.c_str(),
                      a.className.c_str());
        out.append(std::string_view(fields));
        out.append(a.texts.front());
        out.append('\n');
        if (!out.ok()) break;
    }
    if (!out.flush()) {
        error.clear();
        return false;
    }
    return true;
}

}  // namespace zap
