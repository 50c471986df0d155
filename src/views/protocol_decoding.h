#pragma once

#include "model/annotation.h"
#include "model/capture.h"

namespace zap {

// What the views get from protocol decoding: the annotations to show, and
// the decoder line behind the D key. The program provides it; a view
// without one shows no annotations and ignores D and A.
class ProtocolDecoding {
public:
    virtual ~ProtocolDecoding() = default;
    // The current setting's annotations over capture; empty without one.
    virtual const Annotations& annotations(const Capture& capture) = 0;
    // The decoder line, on the text screen; the caller redraws its own.
    virtual void editSetting(const Capture& capture) = 0;
    // Which of the decoders' rows the views show, and in which order
    // (annotations() gives them so), on the text screen.
    virtual void chooseRows(const Capture& capture) = 0;
};

}  // namespace zap
