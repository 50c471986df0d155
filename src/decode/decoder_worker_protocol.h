#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "decode/decoder_engine.h"
#include "model/decoder_setting.h"

namespace zap {

// What the programs and their decoder worker say to each other over a
// pipe: frames of a 32-bit length (little-endian), a type byte and the
// fields, numbers little-endian and texts as a 32-bit length and bytes.
enum class WorkerMessage : std::uint8_t {
    // To the worker.
    ListDecoders = 1,  // nothing: answered with Decoders or Failed
    Begin = 2,         // a decode: answered with Started or Refused
    Samples = 3,       // a block of samples: answered with Progress (after Reported)
    End = 4,           // the last block was sent: answered with Finished or Failed
    // From the worker.
    Decoders = 10,
    Refused = 11,
    Started = 12,
    Progress = 13,
    Reported = 14,
    Finished = 15,
    Failed = 16,
};

// A frame longer than this is no frame of ours: the other side is gone wrong.
inline constexpr std::uint32_t LARGEST_WORKER_FRAME = 64u << 20;
// Samples go across in blocks of about this many bytes.
inline constexpr std::size_t WORKER_SAMPLE_BLOCK = 256u << 10;

struct DecodeBegin {
    std::string setting;
    std::uint64_t sampleRate = 0;
    std::uint8_t unitSize = 1;
    std::uint8_t channelCount = 0;
    bool loadAll = false;
    std::uint64_t samples = 0;
    bool operator==(const DecodeBegin&) const = default;
};

class FrameWriter {
public:
    explicit FrameWriter(WorkerMessage type);
    FrameWriter& u8(std::uint8_t value);
    FrameWriter& u32(std::uint32_t value);
    FrameWriter& u64(std::uint64_t value);
    FrameWriter& text(std::string_view value);
    FrameWriter& texts(const std::vector<std::string>& values);
    FrameWriter& bytes(std::string_view value);
    // The whole frame, its length in front.
    std::string frame() const;

private:
    std::string body_;
};

// The fields of one frame; every read past its end fails, and ok() tells.
class FrameReader {
public:
    FrameReader(WorkerMessage type, std::string_view body) : type_(type), body_(body) {}
    WorkerMessage type() const { return type_; }
    std::uint8_t u8();
    std::uint32_t u32();
    std::uint64_t u64();
    std::string text();
    std::vector<std::string> texts();
    std::string_view rest();
    bool ok() const { return ok_; }
    bool atEnd() const { return ok_ && body_.empty(); }

private:
    std::string_view take(std::size_t n);
    WorkerMessage type_;
    std::string_view body_;
    bool ok_ = true;
};

// Bytes from a pipe, cut into frames.
class FrameBuffer {
public:
    void add(std::string_view bytes) { buffer_ += bytes; }
    // The next whole frame's type and body, or nothing yet; a length past
    // LARGEST_WORKER_FRAME or of no type makes broken() true.
    std::optional<std::pair<WorkerMessage, std::string>> next();
    bool broken() const { return broken_; }
    std::size_t pending() const { return buffer_.size(); }

private:
    std::string buffer_;
    bool broken_ = false;
};

std::string encodeDecoders(const std::vector<DecoderInfo>& decoders);
std::optional<std::vector<DecoderInfo>> decodeDecoders(FrameReader& reader);

std::string encodeBegin(const DecodeBegin& begin);
std::optional<DecodeBegin> decodeBegin(FrameReader& reader);

std::string encodeStarted(const std::vector<DecoderRows>& decoders);
std::optional<std::vector<DecoderRows>> decodeStarted(FrameReader& reader);

std::string encodeReported(const std::vector<ReportedAnnotation>& annotations);
std::optional<std::vector<ReportedAnnotation>> decodeReported(FrameReader& reader);

// A message of one text (Refused, Finished, Failed).
std::string encodeText(WorkerMessage type, std::string_view text);

}  // namespace zap
