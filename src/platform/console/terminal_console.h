#pragma once

#include <unistd.h>

#include <chrono>
#include <deque>
#include <functional>
#include <string_view>

#include "platform/console/console_driver.h"
#include "platform/console/key_decoder.h"
#include "platform/console/terminal_renderer.h"
#include "platform/console/terminal_traits.h"

namespace zap {

// The console on a real terminal: raw input decoded into key words, the text
// grid (or a picture) drawn by difference, the terminal restored on every
// way out. Blocks in poll() while waiting, so the CPU is idle.
class TerminalConsole : public ConsoleDriver {
public:
    // Takes the terminal over: raw mode, restorers installed, size read, and
    // the device attributes asked for (Sixel) with a short wait for the
    // answer, and a Sixel terminal for its cell size in pixels and its
    // largest Sixel image the same way.
    // Throws std::system_error when inFd is not a terminal.
    explicit TerminalConsole(int inFd = STDIN_FILENO, int outFd = STDOUT_FILENO,
                             std::chrono::milliseconds escTimeout = DEFAULT_ESC_TIMEOUT);
    ~TerminalConsole() override;
    TerminalConsole(const TerminalConsole&) = delete;
    TerminalConsole& operator=(const TerminalConsole&) = delete;

    void present(const TextScreen& screen, PicturePresenter* picture) override;
    std::optional<KeyWord> nextKey(bool wait) override;
    std::optional<PictureCaps> pictureCaps() override;
    int textRows() override;
    void reportMouse(bool on) override;
    std::optional<MouseEvent> takeMouseEvent() override { return decoder_.takeMouseEvent(); }

private:
    bool tooSmall() const;
    void readSize();
    // The cell size from the replies to the pixel queries, else from the kernel's window size.
    void takeCellPixels();
    // Sends queries whose replies are then expected for a while.
    void query(std::string_view bytes);
    bool repliesExpected() const;
    // Acts on what the replies that came have told.
    void takeReplies();
    // How long bytes that wait for the rest of a sequence are given.
    std::chrono::milliseconds pendingWait() const;
    PictureCaps currentCaps() const;
    void showSizeNotice();
    // Acts on resizes and resumes; returns whether the screen must be drawn again.
    bool takeSignalRequests();
    void redrawIfAsked();
    // One poll() of at most timeoutMs (-1: no limit); reads what came.
    void pollInput(int timeoutMs);
    void flushIfEscTimedOut();
    std::optional<KeyWord> takeKey();
    void write(std::string_view bytes);

    int in_;
    int out_;
    std::chrono::milliseconds escTimeout_;
    KeyDecoder decoder_;
    TerminalRenderer renderer_;
    std::deque<KeyWord> keys_;
    std::chrono::steady_clock::time_point lastByte_{};
    int columns_ = 80;
    int rows_ = 25;
    PixelSize windowPixels_;
    PixelSize cellPixels_;
    int deviceAttributesAsked_ = 0;
    bool sixelQueriesSent_ = false;
    std::chrono::steady_clock::time_point repliesDueUntil_{};
    std::chrono::steady_clock::time_point replyTailSince_{};
    TerminalReport takenReport_;
    TerminalTraits traits_;
    bool noticeShown_ = false;
    bool closed_ = false;
};

// Runs body with a TerminalConsole as the console; returns the exit status:
// 1 with a message when standard input or output is not a terminal, 0 when
// body returns or the input ends (the terminal went away).
int runTerminalProgram(std::function<int()> body);

}  // namespace zap
