#pragma once

#include <chrono>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console/key_words.h"
#include "platform/console/mouse_event.h"
#include "platform/console/terminal_replies.h"

namespace zap {

// How long a lone ESC waits for the rest of a sequence before it counts as
// the Esc key.
inline constexpr std::chrono::milliseconds DEFAULT_ESC_TIMEOUT{30};

inline constexpr KeyWord KEY_CTRL_Z = 0x2C1A;

// Turns the bytes a terminal sends into BIOS key words, and a mouse report
// into KEY_MOUSE with its event kept for takeMouseEvent. Bytes that may be
// the start of a longer sequence wait in the decoder until more arrive or
// the caller decides the Esc timeout has run out (flush). Knows nothing of
// time or file descriptors.
class KeyDecoder {
public:
    // Decodes what it can; appends the key words to keys.
    void feed(std::string_view bytes, std::vector<KeyWord>& keys);
    // The Esc timeout ran out: whatever is waiting is decided now.
    void flush(std::vector<KeyWord>& keys);
    // Bytes are waiting for the rest of a sequence.
    bool waiting() const { return !pending_.empty(); }
    // While a query is out, the start of a reply waits for its rest even where
    // it could also be a key's (a lone ESC too, for the caller's timing), and
    // when it is given up, so is the rest of it.
    void expectReplies(bool expected) { repliesExpected_ = expected; }
    // What is waiting can only be the start of a reply (or, while replies are
    // expected, may be): the caller gives it longer than the Esc timeout.
    bool waitingForReply() const;
    // A reply was given up unfinished: its rest, should it come, is dropped
    // until its final byte or any byte no reply holds. The caller ends that
    // once the rest can no longer be on its way.
    bool droppingReplyTail() const { return droppingReplyTail_; }
    void stopDroppingReplyTail() { droppingReplyTail_ = false; }
    // Once a primary device attributes reply (ESC [ ? ... c) has come:
    // whether it listed Sixel graphics (parameter 4).
    std::optional<bool> sixelReported() const { return report_.sixel; }
    // Every reply to our queries so far.
    const TerminalReport& terminalReport() const { return report_; }
    // The event of the oldest KEY_MOUSE not yet taken.
    std::optional<MouseEvent> takeMouseEvent();

private:
    void decodePending(bool final, std::vector<KeyWord>& keys);

    std::string pending_;
    TerminalReport report_;
    std::deque<MouseEvent> mouse_;
    bool repliesExpected_ = false;
    bool droppingReplyTail_ = false;
};

}  // namespace zap
