/*
 * Reads and writes sigrok session files. Loading feeds the samples through a CaptureBuilder and
 * then restores the trigger from ZAP's own mark if the capture has none. Saving writes only the
 * samples from firstIndex to lastIndex, so the mark is counted from the first sample written,
 * which is sample 0 when the file is loaded again.
 */
#include "files/sigrok_session_file.h"

#include <algorithm>

#include "model/capture_builder.h"
#include "platform/fs/file_kind.h"
#include "platform/sigrok/sigrok_files.h"
#include "platform/sigrok/sigrok_session_metadata.h"

namespace zap {

bool claimsSigrokSession(const FileRequest& request) {
    if (!request.format.empty()) return request.format == "sr";
    // Only a regular file is looked into: a FIFO or a terminal would wait.
    if (fileKindOf(request.path) != FileKind::Regular) return false;
    if (looksLikeSigrokSession(request.path)) return true;
    const std::string& p = request.path;
    // A file with the extension is claimed even if its content does not look like a session, so
    // the reader gets to report what is wrong. The length test keeps the subtraction from wrapping
    // and leaves out a file named just ".sr".
    return p.size() > 3 && (p.compare(p.size() - 3, 3, ".sr") == 0 || p.compare(p.size() - 3, 3, ".SR") == 0);
}

LoadedCapture readSigrokSessionFile(const FileRequest& request) {
    LoadedCapture loaded;
    loaded.format = "sr";
    if (const FileKind kind = fileKindOf(request.path); kind != FileKind::Regular) {
        loaded.problem = kind == FileKind::Missing ? "no such file" : "not a regular file";
        return loaded;
    }
    if (!request.options.empty()) {
        loaded.problem = "a session file takes no options (" + request.options.front().first + "=)";
        return loaded;
    }
    CaptureBuilder builder;
    const SigrokReadResult read = readSigrokSession(request.path, builder);
    if (!read.ok) {
        loaded.problem = read.problem;
        return loaded;
    }
    std::optional<Capture> capture = builder.finish(loaded.problem);
    if (!capture) return loaded;
    // ZAP's own trigger mark, where the file came from ZAP.
    if (const std::optional<std::int64_t> trigger = sessionTriggerSample(request.path);
        trigger && capture->noTrigger && *trigger >= 0 && *trigger < capture->sampleCount()) {
        capture->noTrigger = false;
        capture->clockOrigin = *trigger;
    }
    loaded.capture = std::move(*capture);
    loaded.note = builder.note();
    loaded.ok = true;
    return loaded;
}

SaveOutcome writeSigrokSessionFile(const std::string& path, const CaptureSettings&, const Capture& capture,
                                   const ChannelNames& names) {
    SaveOutcome outcome;
    SampleStreamInfo info;
    info.channelNames = channelNamesFor(capture, names);
    info.sampleRate = capture.timeBase.rateHz();
    const SampleStore& samples = capture.samples();
    const int unit = samples.bytesPerSample();
    SigrokSessionWriter writer;
    if (!writer.open(path, info, unit, outcome.problem)) {
        outcome.status = SaveStatus::CannotCreate;
        return outcome;
    }
    // Both ends are inclusive and are cut to the samples that exist. With no samples last is -1,
    // so the loop below writes nothing.
    const SampleIndex first = std::max<SampleIndex>(capture.firstIndex, 0);
    const SampleIndex last = std::min(capture.lastIndex, samples.size() - 1);
    const std::optional<SampleIndex> trigger = capture.triggerIndex();
    // With first at 100 and the trigger at 350, the mark kept is 250.
    if (trigger && *trigger >= first && *trigger <= last) writer.keepTriggerSample(*trigger - first);
    // Chunk by chunk, split at the trigger so its mark comes just before it.
    for (SampleIndex at = first; at <= last;) {
        if (trigger && *trigger == at && !writer.trigger(outcome.problem)) {
            outcome.status = SaveStatus::CannotWrite;
            return outcome;
        }
        const std::size_t chunk = static_cast<std::size_t>(at >> SampleStore::CHUNK_BITS);
        // The mask gives the place within the chunk, which works because a chunk's sample count is
        // a power of two.
        const SampleIndex inChunk = at & (SampleStore::CHUNK_SAMPLES - 1);
        // The end is one past the last sample of this chunk, or of the capture if that comes
        // first. Were chunks 1024 samples, at = 1000 would give (1000 | 1023) + 1 = 1024.
        SampleIndex end = std::min(last + 1, (at | (SampleStore::CHUNK_SAMPLES - 1)) + 1);
        // Strictly after at: when the trigger is at itself, its mark has just been written, and
        // stopping there again would write nothing and never advance.
        if (trigger && *trigger > at && *trigger < end) end = *trigger;
        const std::uint8_t* bytes = samples.chunkBytes(chunk).data() + inChunk * unit;
        if (!writer.write(bytes, static_cast<std::size_t>((end - at) * unit), outcome.problem)) {
            outcome.status = SaveStatus::CannotWrite;
            return outcome;
        }
        at = end;
    }
    // The save counts as done only once finish has succeeded, even if each write did.
    if (!writer.finish(outcome.problem)) {
        outcome.status = SaveStatus::CannotWrite;
        return outcome;
    }
    outcome.status = SaveStatus::Saved;
    return outcome;
}

}  // namespace zap
