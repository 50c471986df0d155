#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/decoder_setting.h"

namespace zap {

// Protocol decoding in this process through the field's decoder library
// (libsigrokdecode), which embeds Python. The decoder worker (its own
// process) runs this; the programs ask the worker, never this directly, so
// that nothing the library or Python does can take them down.

// Starts Python and loads every installed decoder the first time; later
// calls return the same list at once. Null with the reason in problem when
// the library is missing or cannot start.
const std::vector<DecoderInfo>* loadDecoderCatalogue(std::string& problem);

// One decoder of a session: its id and its annotation rows, then one for
// the classes of no row.
struct DecoderRows {
    std::string decoderId;
    std::vector<std::string> rowIds;
    bool operator==(const DecoderRows&) const = default;
};

// An annotation as the library reports it: samples counted from the first
// one fed, its decoder by its place in the session and its row in that decoder.
struct ReportedAnnotation {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    std::uint32_t instance = 0;
    std::uint32_t decoderRow = 0;
    std::string className;
    std::vector<std::string> texts;
    bool operator==(const ReportedAnnotation&) const = default;
};

// One decode: the setting's decoders set up on a session at a sample rate,
// fed samples block by block (numbered on from 0), annotations taken as
// they come.
class DecodeSession {
public:
    // With loadAll false only the decoders the setting names are loaded
    // (a command line decodes once); the analyzer's worker loads them all
    // for its list anyway. Null with the reason when the setting is not one
    // the decoders take or the library cannot start.
    static std::unique_ptr<DecodeSession> start(std::string_view setting, std::uint64_t sampleRate, int unitSize, int channelCount,
                                                bool loadAll, std::string& problem);
    ~DecodeSession();
    DecodeSession(const DecodeSession&) = delete;
    DecodeSession& operator=(const DecodeSession&) = delete;

    const std::vector<DecoderRows>& decoders() const;
    // Whole samples of the unit size; false with the library's reason.
    bool feed(const std::uint8_t* bytes, std::size_t samples, std::string& problem);
    std::vector<ReportedAnnotation> takeAnnotations();
    // Ends the session; an error any decoder reported on the way (one stacked
    // on another too) fails it with that decoder's words.
    bool finish(std::string& problem);

    struct State;

private:
    explicit DecodeSession(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace zap
