/*
 * Turns the messages between a program and its decoder worker into byte frames and back.
 * FrameWriter gathers a type byte and fields, and frame() puts the length in front; on the
 * receiving side FrameBuffer cuts the incoming bytes into frames and FrameReader walks through one
 * body. Nothing in a frame names its fields, so each encode function and its decode partner must
 * keep the same fields in the same order. A failed read makes the reader fail for good, which lets
 * the decode functions read on and judge the whole message at the end.
 */
#include "decode/decoder_worker_protocol.h"

#include <cstring>

namespace zap {

namespace {

// These ranges repeat the values of WorkerMessage by hand: a new message outside them, say 5,
// would make FrameBuffer::next() declare the stream broken.
bool knownType(std::uint8_t type) {
    return (type >= 1 && type <= 4) || (type >= 10 && type <= 16);
}

// A count read from the other side is believed only as far as the bytes
// left can hold that many entries.
bool plausible(std::uint32_t count, const FrameReader& reader, std::size_t left) {
    return reader.ok() && count <= left;
}

}  // namespace

// The type goes into the body first, so the length counts it: a message without fields has length
// 1, and next() refuses 0.
FrameWriter::FrameWriter(WorkerMessage type) { body_.push_back(static_cast<char>(type)); }

FrameWriter& FrameWriter::u8(std::uint8_t value) {
    body_.push_back(static_cast<char>(value));
    return *this;
}

FrameWriter& FrameWriter::u32(std::uint32_t value) {
    // Shifting gives the same bytes on any machine: 0x0102 goes out as 02 01 00 00.
    for (int k = 0; k < 4; ++k) body_.push_back(static_cast<char>((value >> (8 * k)) & 0xFF));
    return *this;
}

FrameWriter& FrameWriter::u64(std::uint64_t value) {
    for (int k = 0; k < 8; ++k) body_.push_back(static_cast<char>((value >> (8 * k)) & 0xFF));
    return *this;
}

FrameWriter& FrameWriter::text(std::string_view value) {
    u32(static_cast<std::uint32_t>(value.size()));
    body_ += value;
    return *this;
}

FrameWriter& FrameWriter::texts(const std::vector<std::string>& values) {
    u32(static_cast<std::uint32_t>(values.size()));
    for (const std::string& value : values) text(value);
    return *this;
}

// Raw bytes go in without a length, so they must be the last field; rest() is the matching read.
FrameWriter& FrameWriter::bytes(std::string_view value) {
    body_ += value;
    return *this;
}

std::string FrameWriter::frame() const {
    std::string out;
    const auto length = static_cast<std::uint32_t>(body_.size());
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<char>((length >> (8 * k)) & 0xFF));
    return out + body_;
}

// After one short read ok_ stays false and later reads yield empty views, which the callers turn
// into 0 or empty text. The view points into the body handed to the reader, so that body must
// outlive it.
std::string_view FrameReader::take(std::size_t n) {
    if (!ok_ || body_.size() < n) {
        ok_ = false;
        return {};
    }
    const std::string_view taken = body_.substr(0, n);
    body_.remove_prefix(n);
    return taken;
}

std::uint8_t FrameReader::u8() {
    const std::string_view b = take(1);
    return b.empty() ? 0 : static_cast<std::uint8_t>(b[0]);
}

std::uint32_t FrameReader::u32() {
    const std::string_view b = take(4);
    std::uint32_t value = 0;
    // Going through unsigned char matters where char is signed: a byte such as 0x80 would
    // otherwise be sign-extended and set all the higher bits.
    for (std::size_t k = 0; k < b.size(); ++k) value |= static_cast<std::uint32_t>(static_cast<unsigned char>(b[k])) << (8 * k);
    return value;
}

std::uint64_t FrameReader::u64() {
    const std::string_view b = take(8);
    std::uint64_t value = 0;
    for (std::size_t k = 0; k < b.size(); ++k) value |= static_cast<std::uint64_t>(static_cast<unsigned char>(b[k])) << (8 * k);
    return value;
}

std::string FrameReader::text() {
    const std::uint32_t n = u32();
    return std::string(take(n));
}

std::vector<std::string> FrameReader::texts() {
    const std::uint32_t n = u32();
    std::vector<std::string> values;
    // Each text takes at least its 4 length bytes, so with 20 bytes left a count of 6 is refused
    // before anything is read.
    if (!plausible(n, *this, body_.size() / 4)) {
        ok_ = false;
        return values;
    }
    for (std::uint32_t k = 0; k < n && ok_; ++k) values.push_back(text());
    return values;
}

std::string_view FrameReader::rest() {
    const std::string_view all = body_;
    body_ = {};
    return all;
}

// An empty answer means either that more bytes are needed or that the stream is broken, so the
// caller has to look at broken() too. Nothing here resets broken_, since after a bad length there
// is no telling where the next frame starts.
std::optional<std::pair<WorkerMessage, std::string>> FrameBuffer::next() {
    if (broken_ || buffer_.size() < 4) return std::nullopt;
    std::uint32_t length = 0;
    for (int k = 0; k < 4; ++k) length |= static_cast<std::uint32_t>(static_cast<unsigned char>(buffer_[static_cast<std::size_t>(k)])) << (8 * k);
    // Checked before waiting for the rest, or a nonsense length would keep the buffer growing for
    // a frame that never completes.
    if (length == 0 || length > LARGEST_WORKER_FRAME) {
        broken_ = true;
        return std::nullopt;
    }
    if (buffer_.size() < 4 + static_cast<std::size_t>(length)) return std::nullopt;
    const auto type = static_cast<std::uint8_t>(buffer_[4]);
    if (!knownType(type)) {
        broken_ = true;
        return std::nullopt;
    }
    // The length covers the type byte but not itself: with length 3 the frame is 7 bytes, the type
    // at offset 4 and a body of 2 bytes from offset 5.
    std::string body = buffer_.substr(5, length - 1);
    buffer_.erase(0, 4 + static_cast<std::size_t>(length));
    return std::make_pair(static_cast<WorkerMessage>(type), std::move(body));
}

std::string encodeDecoders(const std::vector<DecoderInfo>& decoders) {
    FrameWriter out(WorkerMessage::Decoders);
    out.u32(static_cast<std::uint32_t>(decoders.size()));
    for (const DecoderInfo& d : decoders) {
        out.text(d.id).text(d.name).texts(d.inputs).texts(d.outputs).texts(d.channels).texts(d.optionalChannels);
        out.u32(static_cast<std::uint32_t>(d.options.size()));
        for (const DecoderOptionInfo& o : d.options) out.text(o.id).u8(static_cast<std::uint8_t>(o.kind)).texts(o.allowedValues).text(o.defaultValue);
    }
    return out.frame();
}

std::optional<std::vector<DecoderInfo>> decodeDecoders(FrameReader& in) {
    std::vector<DecoderInfo> decoders;
    const std::uint32_t n = in.u32();
    // A count too large for the body ends the loop at the first failed read; the half-filled entry
    // is still added, but atEnd() then throws the whole list away.
    for (std::uint32_t k = 0; k < n && in.ok(); ++k) {
        DecoderInfo d;
        d.id = in.text();
        d.name = in.text();
        d.inputs = in.texts();
        d.outputs = in.texts();
        d.channels = in.texts();
        d.optionalChannels = in.texts();
        const std::uint32_t options = in.u32();
        for (std::uint32_t j = 0; j < options && in.ok(); ++j) {
            DecoderOptionInfo o;
            o.id = in.text();
            const std::uint8_t kind = in.u8();
            // Checked before the cast, so that no value above Text becomes an OptionKind.
            if (kind > static_cast<std::uint8_t>(OptionKind::Text)) return std::nullopt;
            o.kind = static_cast<OptionKind>(kind);
            o.allowedValues = in.texts();
            o.defaultValue = in.text();
            d.options.push_back(std::move(o));
        }
        decoders.push_back(std::move(d));
    }
    // Bytes left over fail the message as well as missing ones, which catches two sides that
    // disagree about the fields.
    if (!in.atEnd()) return std::nullopt;
    return decoders;
}

std::string encodeBegin(const DecodeBegin& begin) {
    FrameWriter out(WorkerMessage::Begin);
    out.text(begin.setting).u64(begin.sampleRate).u8(begin.unitSize).u8(begin.channelCount).u8(begin.loadAll ? 1 : 0).u64(begin.samples);
    return out.frame();
}

std::optional<DecodeBegin> decodeBegin(FrameReader& in) {
    DecodeBegin begin;
    begin.setting = in.text();
    begin.sampleRate = in.u64();
    begin.unitSize = in.u8();
    begin.channelCount = in.u8();
    begin.loadAll = in.u8() != 0;
    begin.samples = in.u64();
    if (!in.atEnd() || (begin.unitSize != 1 && begin.unitSize != 2)) return std::nullopt;
    return begin;
}

std::string encodeStarted(const std::vector<DecoderRows>& decoders) {
    FrameWriter out(WorkerMessage::Started);
    out.u32(static_cast<std::uint32_t>(decoders.size()));
    for (const DecoderRows& d : decoders) out.text(d.decoderId).texts(d.rowIds);
    return out.frame();
}

std::optional<std::vector<DecoderRows>> decodeStarted(FrameReader& in) {
    std::vector<DecoderRows> decoders;
    const std::uint32_t n = in.u32();
    for (std::uint32_t k = 0; k < n && in.ok(); ++k) {
        DecoderRows d;
        d.decoderId = in.text();
        d.rowIds = in.texts();
        decoders.push_back(std::move(d));
    }
    if (!in.atEnd()) return std::nullopt;
    return decoders;
}

std::string encodeReported(const std::vector<ReportedAnnotation>& annotations) {
    FrameWriter out(WorkerMessage::Reported);
    out.u32(static_cast<std::uint32_t>(annotations.size()));
    for (const ReportedAnnotation& a : annotations)
        out.u64(a.start).u64(a.end).u32(a.instance).u32(a.decoderRow).text(a.className).texts(a.texts);
    return out.frame();
}

// An empty list is a valid message: count 0 with nothing after it gives an empty vector, not
// nullopt.
std::optional<std::vector<ReportedAnnotation>> decodeReported(FrameReader& in) {
    std::vector<ReportedAnnotation> annotations;
    const std::uint32_t n = in.u32();
    for (std::uint32_t k = 0; k < n && in.ok(); ++k) {
        ReportedAnnotation a;
        a.start = in.u64();
        a.end = in.u64();
        a.instance = in.u32();
        a.decoderRow = in.u32();
        a.className = in.text();
        a.texts = in.texts();
        annotations.push_back(std::move(a));
    }
    if (!in.atEnd()) return std::nullopt;
    return annotations;
}

// The text keeps its own length inside the frame: "no" makes a frame length of 7, from 1 type
// byte, 4 length bytes and 2 characters.
std::string encodeText(WorkerMessage type, std::string_view text) { return FrameWriter(type).text(text).frame(); }

}  // namespace zap
