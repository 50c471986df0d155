// The terminal-reply parser on any bytes: a reply is recognised as the start
// of one at every cut before its end (so a split reply waits instead of
// turning into keys), whatever a reply says lands in the report only within
// the sane sizes, and the key decoder, with a query out or not, gives the
// same keys and report however the bytes are cut into reads.
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "platform/console/key_decoder.h"
#include "platform/console/terminal_replies.h"

namespace {

void expectSane(const zap::TerminalReport& report) {
    if (report.cellPixels && !zap::plausibleCellPixels(*report.cellPixels)) std::abort();
    if (report.windowPixels && !zap::plausibleWindowPixels(*report.windowPixels)) std::abort();
    if (report.sixelLimit && !zap::plausibleWindowPixels(*report.sixelLimit)) std::abort();
}

void expectWholeAtItsEndOnly(std::string_view bytes) {
    zap::TerminalReport report;
    const zap::ReplyMatch match = zap::matchTerminalReply(bytes, report);
    expectSane(report);
    if (match.status == zap::ReplyStatus::Partial && bytes.size() >= zap::LONGEST_REPLY) std::abort();
    if (match.status != zap::ReplyStatus::Complete) return;
    if (match.length < 3 || match.length > bytes.size()) std::abort();
    for (std::size_t cut = 2; cut < match.length; ++cut) {
        zap::TerminalReport ignored;
        if (zap::matchTerminalReply(bytes.substr(0, cut), ignored).status != zap::ReplyStatus::Partial) std::abort();
    }
}

struct Decoded {
    std::vector<zap::KeyWord> keys;
    zap::TerminalReport report;
};

Decoded decode(std::string_view stream, bool expected, std::size_t piece) {
    zap::KeyDecoder decoder;
    decoder.expectReplies(expected);
    Decoded decoded;
    while (!stream.empty()) {
        const std::string_view next = stream.substr(0, piece);
        stream.remove_prefix(next.size());
        decoder.feed(next, decoded.keys);
    }
    decoder.flush(decoded.keys);
    if (decoder.waiting()) std::abort();
    decoded.report = decoder.terminalReport();
    expectSane(decoded.report);
    return decoded;
}

}  // namespace

// The first byte: bit 0 a query is out, the rest a read size (0: all at once).
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const bool expected = (data[0] & 1) != 0;
    const std::size_t piece = data[0] >> 1;
    const std::string_view stream(reinterpret_cast<const char*>(data + 1), size - 1);
    for (std::size_t at = stream.find('\033'); at != std::string_view::npos; at = stream.find('\033', at + 1))
        expectWholeAtItsEndOnly(stream.substr(at));
    const Decoded whole = decode(stream, expected, stream.size() + 1);
    const Decoded pieces = decode(stream, expected, piece == 0 ? stream.size() + 1 : piece);
    if (whole.keys != pieces.keys || !(whole.report == pieces.report)) std::abort();
    return 0;
}
