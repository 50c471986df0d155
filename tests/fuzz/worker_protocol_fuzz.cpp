// What the decoder worker and the programs read from each other, on
// arbitrary bytes: the frames cut from them, read as every message, never
// read past their ends, and every message read back from its own encoding
// is the same again.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "decode/decoder_worker_protocol.h"

namespace {

// The one frame an encoding makes, read back.
std::pair<zap::WorkerMessage, std::string> onlyFrame(const std::string& bytes) {
    zap::FrameBuffer buffer;
    buffer.add(bytes);
    auto frame = buffer.next();
    if (!frame || buffer.broken() || buffer.pending() != 0) std::abort();
    return *frame;
}

// A body is read back only as the message its frame names: another
// message's body may happen to read as this one too.
template <class Decode, class Encode>
void roundTrip(zap::WorkerMessage messageType, zap::WorkerMessage type, const std::string& body, Decode decode,
               Encode encode) {
    if (type != messageType) return;
    zap::FrameReader reader(type, body);
    const auto decoded = decode(reader);
    if (!decoded) return;
    const auto [againType, againBody] = onlyFrame(encode(*decoded));
    if (againType != type) std::abort();
    zap::FrameReader again(againType, againBody);
    const auto twice = decode(again);
    if (!twice || !(*twice == *decoded)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // In two reads split where the first byte says, as a pipe may give them.
    const std::size_t split = size == 0 ? 0 : data[0] % (size + 1);
    zap::FrameBuffer buffer;
    buffer.add(bytes.substr(0, split));
    for (int pass = 0; pass < 2; ++pass) {
        while (const auto frame = buffer.next()) {
            const auto& [type, body] = *frame;
            if (body.size() > zap::LARGEST_WORKER_FRAME) std::abort();
            zap::FrameReader decoders(type, body);
            (void)zap::decodeDecoders(decoders);
            roundTrip(zap::WorkerMessage::Begin, type, body, [](zap::FrameReader& r) { return zap::decodeBegin(r); },
                      [](const zap::DecodeBegin& b) { return zap::encodeBegin(b); });
            roundTrip(zap::WorkerMessage::Started, type, body, [](zap::FrameReader& r) { return zap::decodeStarted(r); },
                      [](const std::vector<zap::DecoderRows>& d) { return zap::encodeStarted(d); });
            roundTrip(zap::WorkerMessage::Reported, type, body, [](zap::FrameReader& r) { return zap::decodeReported(r); },
                      [](const std::vector<zap::ReportedAnnotation>& a) { return zap::encodeReported(a); });
        }
        if (buffer.broken()) return 0;
        if (pass == 0) buffer.add(bytes.substr(split));
    }
    return 0;
}
