// zapla-decoder: the decoder worker. The programs start it with a socket
// on descriptor 3 and its output and errors on a pipe they read; it
// decodes what they send and answers each request (decoder_worker_protocol.h).
// It ends when the socket closes.

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <string>

#include "decode/decoder_engine.h"
#include "decode/decoder_worker_protocol.h"

namespace {

constexpr int CHANNEL = 3;
// Annotations go back in frames of at most this many.
constexpr std::size_t ANNOTATIONS_A_FRAME = 20000;
// A block is decoded in pieces this long, what each gave sent at once, so
// the program hears from a slow decode often and never takes it for hung.
constexpr std::size_t SAMPLES_A_PIECE = 16384;

bool writeAll(const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(CHANNEL, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Sends what the decoders gave since the last call; with alwaysSend, an
// empty frame when they gave nothing, to say the decode goes on.
bool sendAnnotations(zap::DecodeSession& session, bool alwaysSend = false) {
    std::vector<zap::ReportedAnnotation> taken = session.takeAnnotations();
    if (taken.empty() && alwaysSend) return writeAll(zap::encodeReported({}));
    for (std::size_t at = 0; at < taken.size(); at += ANNOTATIONS_A_FRAME) {
        const std::vector<zap::ReportedAnnotation> part(
            taken.begin() + static_cast<std::ptrdiff_t>(at),
            taken.begin() + static_cast<std::ptrdiff_t>(std::min(taken.size(), at + ANNOTATIONS_A_FRAME)));
        if (!writeAll(zap::encodeReported(part))) return false;
    }
    return true;
}

}  // namespace

int main() {
    using zap::WorkerMessage;
    zap::FrameBuffer frames;
    std::unique_ptr<zap::DecodeSession> session;
    int unitSize = 1;
    std::uint64_t fed = 0;
    char buffer[1 << 16];
    for (;;) {
        std::optional<std::pair<WorkerMessage, std::string>> frame = frames.next();
        if (frames.broken()) return 2;
        if (!frame) {
            const ssize_t n = read(CHANNEL, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return 0;
            frames.add(std::string_view(buffer, static_cast<std::size_t>(n)));
            continue;
        }
        zap::FrameReader reader(frame->first, frame->second);
        bool sent = true;
        switch (frame->first) {
            case WorkerMessage::ListDecoders: {
                std::string problem;
                const std::vector<zap::DecoderInfo>* decoders = zap::loadDecoderCatalogue(problem);
                sent = writeAll(decoders != nullptr ? zap::encodeDecoders(*decoders)
                                                    : zap::encodeText(WorkerMessage::Failed, problem));
                break;
            }
            case WorkerMessage::Begin: {
                session.reset();
                const std::optional<zap::DecodeBegin> begin = zap::decodeBegin(reader);
                if (!begin) return 2;
                std::string problem;
                session = zap::DecodeSession::start(begin->setting, begin->sampleRate, begin->unitSize, begin->channelCount,
                                                    begin->loadAll, problem);
                unitSize = begin->unitSize;
                fed = 0;
                sent = writeAll(session ? zap::encodeStarted(session->decoders())
                                        : zap::encodeText(WorkerMessage::Refused, problem));
                break;
            }
            case WorkerMessage::Samples: {
                if (!session) break;
                const std::string_view bytes = reader.rest();
                const auto unit = static_cast<std::size_t>(unitSize);
                const std::size_t samples = bytes.size() / unit;
                std::string problem;
                bool failed = false;
                for (std::size_t at = 0; at < samples && sent && !failed; at += SAMPLES_A_PIECE) {
                    const std::size_t n = std::min(SAMPLES_A_PIECE, samples - at);
                    failed = !session->feed(reinterpret_cast<const std::uint8_t*>(bytes.data()) + at * unit, n, problem);
                    if (!failed) sent = sendAnnotations(*session, true);
                }
                if (failed) {
                    session.reset();
                    sent = writeAll(zap::encodeText(WorkerMessage::Failed, problem));
                    break;
                }
                fed += samples;
                sent = sent && writeAll(zap::FrameWriter(WorkerMessage::Progress).u64(fed).frame());
                break;
            }
            case WorkerMessage::End: {
                if (!session) break;
                std::string problem;
                const bool ok = session->finish(problem);
                sent = sendAnnotations(*session) &&
                       writeAll(zap::encodeText(ok ? WorkerMessage::Finished : WorkerMessage::Failed, problem));
                session.reset();
                break;
            }
            default: return 2;
        }
        if (!sent) return 0;
    }
}
