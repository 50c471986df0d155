#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "decode/decoder_engine.h"
#include "decode/decoder_worker_protocol.h"
#include "model/annotation.h"
#include "model/capture.h"

namespace zap {

enum class DecodeStatus { Decoded, NothingFound, Failed, Stopped };

struct DecodeResult {
    DecodeStatus status = DecodeStatus::Failed;
    Annotations annotations;
    std::string message;  // one line when not Decoded
};

// Told what share of the samples has gone through (0..1); false stops.
using DecodeProgress = std::function<bool(double done)>;

// Decoding in a process of its own (zapla-decoder): the capture's samples
// go over a socket in blocks, annotations come back as values. A worker
// that dies, stops answering or reports an error gives one line that says
// so, and is started again for the next decode; the program, its capture
// and its terminal are never touched by it.
class DecoderWorker {
public:
    // A worker silent this long while it has work is taken for hung.
    static constexpr std::chrono::milliseconds DEFAULT_SILENCE_LIMIT{30'000};
    explicit DecoderWorker(std::chrono::milliseconds silenceLimit = DEFAULT_SILENCE_LIMIT);
    ~DecoderWorker();
    DecoderWorker(const DecoderWorker&) = delete;
    DecoderWorker& operator=(const DecoderWorker&) = delete;

    // Starts the worker and asks it for every installed decoder, without
    // waiting for the answer.
    void prepareCatalogue();
    // Whether the catalogue has come (or failed to), so catalogue() answers at once.
    bool catalogueReady();
    // The installed decoders, waiting for them; null with the reason.
    const std::vector<DecoderInfo>* catalogue(std::string& problem);

    // The setting's decoders over the capture's valid samples. With
    // loadAll false the worker loads only the decoders the setting names.
    DecodeResult decode(const Capture& capture, std::string_view setting, bool loadAll, const DecodeProgress& progress);

    // Ends the worker (a later request starts a new one).
    void stop();
    // For tests: the worker's process, or -1.
    int processId() const { return pid_; }

private:
    struct Reply {
        bool ok = false;  // false: the worker is gone; problem says why
        WorkerMessage type = WorkerMessage::Failed;
        std::string body;
        std::string problem;
    };
    bool ensureRunning(std::string& problem);
    bool send(const std::string& frame, std::string& problem);
    // Waits for the next frame, reading the worker's stderr meanwhile;
    // interrupt is asked now and then and may end the wait.
    Reply receive(const std::function<bool()>& keepWaiting);
    std::string deathReason();
    void handleCatalogueReply(const Reply& reply);

    std::chrono::milliseconds silenceLimit_;
    int pid_ = -1;
    int socket_ = -1;
    int errors_ = -1;
    FrameBuffer frames_;
    std::string stderrText_;
    int decodesSinceStart_ = 0;
    bool catalogueAsked_ = false;
    bool catalogueDone_ = false;
    std::optional<std::vector<DecoderInfo>> catalogue_;
    std::string catalogueProblem_;
};

// The one the program's decoding goes through.
DecoderWorker& decoderWorker();

// Where the worker's program is: beside this program's, else where it is installed.
std::string decoderWorkerProgram();

}  // namespace zap
