#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "decode/decoder_worker.h"
#include "model/annotation.h"
#include "model/capture.h"
#include "model/decoder_setting.h"

namespace zap {

// Protocol decoding as the programs ask for it: through the decoder worker
// (decoder_worker.h), so that the field's decoder library and its Python
// run in a process of their own. Nothing starts until it is asked for,
// and never on the sampling path.

// False when this program was built without the decoder library.
bool decodersBuiltIn();

// True once the installed decoders have come (or failed to), so
// installedDecoders answers at once.
bool decodersLoaded();

// Starts the worker and its loading of every decoder in the background.
void prepareDecoders();

// Every installed decoder, waiting for the worker; null with the reason in
// problem when the library is missing or cannot start.
const std::vector<DecoderInfo>* installedDecoders(std::string& problem);

// Parses and checks setting against the installed decoders and runs it over
// the capture's valid samples (firstIndex..lastIndex) at the capture's
// sample rate, channel i as bit i of each sample. An empty setting decodes
// nothing and says nothing. With loadAll false the worker loads only the
// decoders the setting names (a command line decodes once); progress, when
// given, is told how far it has come and stops the decode by returning false.
DecodeResult decodeCapture(const Capture& capture, std::string_view setting, const DecodeProgress& progress = {},
                           bool loadAll = true);

// Whether the setting would decode a capture of this rate and channel
// count: empty, or the one line that says why not (a typo, an unknown
// decoder or channel), found before anything is captured. Loads only the
// decoders the setting names.
std::string decoderSettingProblem(std::string_view setting, std::uint64_t sampleRate, int channelCount);

}  // namespace zap
