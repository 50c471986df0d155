#pragma once

#include "decode/decoder_library.h"
#include "export/writer_registry.h"
#include "model/capture.h"
#include "model/channel_names.h"

namespace zap {

// The --decode the writers were given, decoded once for all of them before
// they are made: options.annotations then points into result, or
// options.decodeProblem says why there are none. Nothing without --decode.
// A --decode setting as the decoders take it: channels given by name
// (ch0, or the capture's own names) as their numbers.
std::string commandLineSetting(const std::string& setting, const ChannelNames& names);

void decodeForWriters(const Capture& capture, WriterOptions& options, DecodeResult& result);

}  // namespace zap
