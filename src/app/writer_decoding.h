#pragma once

#include "decode/decoder_library.h"
#include "export/writer_registry.h"
#include "model/capture.h"

namespace zap {

// The --decode the writers were given, decoded once for all of them before
// they are made: options.annotations then points into result, or
// options.decodeProblem says why there are none. Nothing without --decode.
void decodeForWriters(const Capture& capture, WriterOptions& options, DecodeResult& result);

}  // namespace zap
