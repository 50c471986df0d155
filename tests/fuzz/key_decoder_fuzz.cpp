// The terminal key decoder on arbitrary bytes: however the stream is cut
// into reads, it gives the same key words as when it arrives in one piece,
// and after the Esc timeout nothing is left waiting.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/console/key_decoder.h"

namespace {

struct Decoded {
    std::vector<zap::KeyWord> keys;
    std::optional<bool> sixel;
};

Decoded decodeInPieces(std::string_view stream, std::span<const std::uint8_t> pieceLengths) {
    zap::KeyDecoder decoder;
    Decoded decoded;
    std::size_t next = 0;
    while (!stream.empty()) {
        const std::size_t length = pieceLengths.empty() ? stream.size() : pieceLengths[next++ % pieceLengths.size()];
        const std::string_view piece = stream.substr(0, length);
        stream.remove_prefix(piece.size());
        decoder.feed(piece, decoded.keys);
    }
    decoder.flush(decoded.keys);
    if (decoder.waiting()) std::abort();
    decoded.sixel = decoder.sixelReported();
    return decoded;
}

}  // namespace

// The first byte says how many of the next bytes are piece lengths (0 to 7;
// a length of 0 is an empty read); the rest is the stream.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t lengthCount = std::min<std::size_t>(data[0] % 8, size - 1);
    const std::span<const std::uint8_t> pieceLengths(data + 1, lengthCount);
    const std::string_view stream(reinterpret_cast<const char*>(data + 1 + lengthCount), size - 1 - lengthCount);
    bool anyNonEmptyPiece = false;
    for (std::uint8_t length : pieceLengths) anyNonEmptyPiece = anyNonEmptyPiece || length != 0;
    if (!anyNonEmptyPiece && !pieceLengths.empty()) return 0;

    const Decoded whole = decodeInPieces(stream, {});
    const Decoded pieces = decodeInPieces(stream, pieceLengths);
    if (whole.keys != pieces.keys || whole.sixel != pieces.sixel) std::abort();

    static const std::uint8_t oneByte[] = {1};
    const Decoded bytes = decodeInPieces(stream, oneByte);
    if (whole.keys != bytes.keys || whole.sixel != bytes.sixel) std::abort();
    return 0;
}
