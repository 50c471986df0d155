#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "model/annotation.h"
#include "model/capture.h"
#include "model/decoder_setting.h"

namespace zap {

// Protocol decoding through the field's decoder library (libsigrokdecode),
// which embeds Python. Nothing here runs until a decoder is first asked for,
// and never on the sampling path. The library's log and anything Python
// prints are kept off stderr; its message comes back as one line instead.

// False when this program was built without the library.
bool decodersBuiltIn();

// True once the library has been started, or has failed to: from then on
// installedDecoders answers at once.
bool decodersLoaded();

// Starts Python and loads every installed decoder the first time; later
// calls return the same list at once. Null with the reason in problem when
// the library is missing or cannot start.
const std::vector<DecoderInfo>* installedDecoders(std::string& problem);

enum class DecodeStatus { Decoded, NothingFound, Failed };

struct DecodeResult {
    DecodeStatus status = DecodeStatus::Failed;
    Annotations annotations;
    std::string message;  // one line when not Decoded
};

// Parses and checks setting against the installed decoders and runs it over
// the capture's valid samples (firstIndex..lastIndex) at the capture's
// sample rate, channel i as bit i of each sample. An empty setting decodes
// nothing and says nothing.
DecodeResult decodeCapture(const Capture& capture, std::string_view setting);

}  // namespace zap
