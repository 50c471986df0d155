#include "platform/console/terminal_console.h"

#include <poll.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <system_error>

#include "platform/console/console.h"
#include "platform/console/terminal_restore.h"
#include "platform/console/terminal_signals.h"
#include "platform/console/terminal_traits.h"

namespace zap {

namespace {

constexpr std::string_view DEVICE_ATTRIBUTES_QUERY = "\033[c";
// Only a Sixel terminal is asked: the cell's and the text area's size in
// pixels, and the largest Sixel image it draws. The device attributes come
// last again: terminals answer in order, so once they are back every query
// before them has been answered or passed over.
constexpr std::string_view SIXEL_QUERIES = "\033[16t\033[14t\033[?2;1;0S\033[c";
// Terminals answer at once; one that does not should not hold up the start.
constexpr std::chrono::milliseconds DEVICE_ATTRIBUTES_WAIT{150};
// How long the start of a reply waits for its rest, and how long after a
// query a lone ESC may still be a reply's: a reply split by the way it
// came (a slow link, a busy terminal) is put together again within it.
constexpr std::chrono::milliseconds REPLY_REASSEMBLY_LIMIT{500};

constexpr std::string_view SIZE_NOTICE = "ZAP needs an 80x24 terminal - please enlarge this window";
constexpr std::string_view SHORT_SIZE_NOTICE = "ZAP needs 80x24 - please enlarge";

constexpr std::size_t READ_CHUNK = 4096;

// Rounds up, so with 0.4 ms left poll() waits 1 ms instead of spinning on a zero timeout. A
// deadline already past gives 0, never a negative number, which poll() would take as no limit.
int millisecondsUntil(std::chrono::steady_clock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

}  // namespace

TerminalConsole::TerminalConsole(int inFd, int outFd, std::chrono::milliseconds escTimeout)
    : in_(inFd), out_(outFd), escTimeout_(escTimeout) {
    if (!enterRawMode(in_, out_)) throw std::system_error(errno, std::generic_category(), "terminal modes");
    installTerminalRestorers();
    installTerminalSignalHandlers();
    readSize();
    query(DEVICE_ATTRIBUTES_QUERY);
    // The Sixel queries follow from pollInput as soon as the answer says Sixel.
    const TerminalReport& report = decoder_.terminalReport();
    for (int answered = 1; answered <= 2; ++answered) {
        const auto deadline = std::chrono::steady_clock::now() + DEVICE_ATTRIBUTES_WAIT;
        while (report.deviceAttributesReplies < answered && !closed_ && std::chrono::steady_clock::now() < deadline)
            pollInput(millisecondsUntil(deadline));
        if (!sixelQueriesSent_) break;
    }
    traits_ = currentTerminalTraits();
    resetConsoleInput();
}

TerminalConsole::~TerminalConsole() {
    // Another console may have been registered since; leave that one in place.
    if (consoleDriver() == this) setConsoleDriver(nullptr);
    restoreTerminal();
}

bool TerminalConsole::tooSmall() const { return columns_ < TextScreen::COLUMNS || rows_ < TextScreen::SHORT_ROWS; }

void TerminalConsole::readSize() {
    winsize size{};
    // A failed call or a zero size keeps the previous values, so columns_ and rows_ stay above
    // zero and takeCellPixels() can divide by them.
    if (::ioctl(out_, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
        columns_ = size.ws_col;
        rows_ = size.ws_row;
        windowPixels_ = PixelSize{size.ws_xpixel, size.ws_ypixel};
    }
}

void TerminalConsole::takeCellPixels() {
    const TerminalReport& report = decoder_.terminalReport();
    PixelSize cell;
    if (report.cellPixels) {
        cell = *report.cellPixels;
    } else if (report.windowPixels) {
        cell = PixelSize{report.windowPixels->width / columns_, report.windowPixels->height / rows_};
    } else if (plausibleWindowPixels(windowPixels_)) {
        // The kernel's record, which some terminals keep up to date.
        cell = PixelSize{windowPixels_.width / columns_, windowPixels_.height / rows_};
    }
    // A size no terminal has is no answer: the picture is drawn in braille.
    cellPixels_ = plausibleCellPixels(cell) ? cell : PixelSize{};
}

void TerminalConsole::query(std::string_view bytes) {
    write(bytes);
    for (std::size_t at = bytes.find(DEVICE_ATTRIBUTES_QUERY); at != std::string_view::npos;
         at = bytes.find(DEVICE_ATTRIBUTES_QUERY, at + 1))
        ++deviceAttributesAsked_;
    repliesDueUntil_ = std::chrono::steady_clock::now() + REPLY_REASSEMBLY_LIMIT;
}

bool TerminalConsole::repliesExpected() const {
    return decoder_.terminalReport().deviceAttributesReplies < deviceAttributesAsked_ &&
           std::chrono::steady_clock::now() < repliesDueUntil_;
}

void TerminalConsole::takeReplies() {
    const TerminalReport& report = decoder_.terminalReport();
    if (!sixelQueriesSent_ && report.sixel.value_or(false)) {
        sixelQueriesSent_ = true;
        query(SIXEL_QUERIES);
    }
    if (!(report == takenReport_)) {
        takenReport_ = report;
        if (report.sixel.value_or(false)) takeCellPixels();
    }
}

std::chrono::milliseconds TerminalConsole::pendingWait() const {
    return decoder_.waitingForReply() ? REPLY_REASSEMBLY_LIMIT : escTimeout_;
}

PictureCaps TerminalConsole::currentCaps() const {
    PictureCaps caps{columns_, rows_, decoder_.sixelReported().value_or(false)};
    caps.cellWidth = cellPixels_.width;
    caps.cellHeight = cellPixels_.height;
    if (const auto& limit = decoder_.terminalReport().sixelLimit) {
        caps.sixelLimitWidth = limit->width;
        caps.sixelLimitHeight = limit->height;
    }
    caps.braille = traits_.braille;
    caps.colour = traits_.colour;
    return caps;
}

void TerminalConsole::showSizeNotice() {
    // The long notice has 56 characters and so needs 57 columns. At 56 the short one of 32 is
    // used, and at 30 columns that is cut to 29.
    std::string_view text = columns_ > static_cast<int>(SIZE_NOTICE.size()) ? SIZE_NOTICE : SHORT_SIZE_NOTICE;
    // Stop short of the last column so the terminal never wraps or scrolls.
    if (static_cast<int>(text.size()) >= columns_) text = text.substr(0, static_cast<std::size_t>(columns_ > 1 ? columns_ - 1 : 0));
    std::string bytes = "\033[?25l\033[0m\033[H\033[2J";
    bytes += text;
    write(bytes);
    noticeShown_ = true;
    // The notice has replaced the grid, so what the renderer remembers no longer holds.
    renderer_.invalidate();
}

void TerminalConsole::present(const TextScreen& screen, PicturePresenter* picture) {
    // Comes first so that the size check and the picture's caps below use the new size. It also
    // clears noticeShown_ on a resize, so a window that is still too small gets the notice again,
    // fitted to its new width.
    takeSignalRequests();
    if (tooSmall()) {
        if (!noticeShown_) showSizeNotice();
        return;
    }
    if (noticeShown_) {
        noticeShown_ = false;
        renderer_.invalidate();
    }
    const std::string bytes = renderer_.render(screen, picture, currentCaps());
    if (!bytes.empty()) write(bytes);
}

bool TerminalConsole::takeSignalRequests() {
    // Taking the requests clears them. A caller may ignore the result, because the renderer stays
    // invalid until the next render repaints everything.
    const TerminalRequests requests = takeTerminalRequests();
    if (requests.resized) readSize();
    if (!requests.resized && !requests.repaint) return false;
    // Terminals keep, crop or reflow what they showed; start from nothing.
    noticeShown_ = false;
    renderer_.invalidate();
    return true;
}

void TerminalConsole::redrawIfAsked() {
    if (takeSignalRequests()) present(textScreen(), shownPicture());
}

void TerminalConsole::pollInput(int timeoutMs) {
    pollfd fds[2] = {{in_, POLLIN, 0}, {terminalWakeFd(), POLLIN, 0}};
    const nfds_t count = fds[1].fd >= 0 ? 2 : 1;
    const int ready = ::poll(fds, count, timeoutMs);
    if (ready < 0) {
        if (errno != EINTR && errno != EAGAIN) closed_ = true;
        return;
    }
    if (count == 2 && (fds[1].revents & POLLIN) != 0) redrawIfAsked();
    if ((fds[0].revents & POLLIN) != 0) {
        char buffer[READ_CHUNK];
        const ssize_t n = ::read(in_, buffer, sizeof buffer);
        if (n > 0) {
            const auto now = std::chrono::steady_clock::now();
            // The rest of a reply given up comes soon after, or not at all.
            if (decoder_.droppingReplyTail() && now - replyTailSince_ >= REPLY_REASSEMBLY_LIMIT)
                decoder_.stopDroppingReplyTail();
            decoder_.expectReplies(repliesExpected());
            std::vector<KeyWord> keys;
            const bool dropping = decoder_.droppingReplyTail();
            decoder_.feed(std::string_view(buffer, static_cast<std::size_t>(n)), keys);
            if (!dropping && decoder_.droppingReplyTail()) replyTailSince_ = now;
            keys_.insert(keys_.end(), keys.begin(), keys.end());
            lastByte_ = now;
            takeReplies();
        } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
            // End of input, or EIO once the terminal has hung up.
            closed_ = true;
        }
    } else if ((fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
        closed_ = true;
    }
}

void TerminalConsole::flushIfEscTimedOut() {
    decoder_.expectReplies(repliesExpected());
    const auto now = std::chrono::steady_clock::now();
    if (!decoder_.waiting() || now < lastByte_ + pendingWait()) return;
    std::vector<KeyWord> keys;
    const bool dropping = decoder_.droppingReplyTail();
    decoder_.flush(keys);
    if (!dropping && decoder_.droppingReplyTail()) replyTailSince_ = now;
    keys_.insert(keys_.end(), keys.begin(), keys.end());
}

std::optional<KeyWord> TerminalConsole::takeKey() {
    while (!keys_.empty()) {
        const KeyWord key = keys_.front();
        keys_.pop_front();
        // Raw mode turns off the terminal's own stop key, so Ctrl-Z arrives as a key and the stop
        // is raised here. The program is running again when suspendProgram() returns, and the
        // screen is redrawn before the next key is taken.
        if (key == KEY_CTRL_Z) {
            suspendProgram();
            redrawIfAsked();
            continue;
        }
        return key;
    }
    return std::nullopt;
}

std::optional<KeyWord> TerminalConsole::nextKey(bool wait) {
    if (!wait) {
        pollInput(0);
        flushIfEscTimedOut();
        if (auto key = takeKey()) return key;
        if (closed_) throw ConsoleClosed();
        return std::nullopt;
    }
    for (;;) {
        flushIfEscTimedOut();
        if (auto key = takeKey()) return key;
        if (closed_) throw ConsoleClosed();
        pollInput(decoder_.waiting() ? millisecondsUntil(lastByte_ + pendingWait()) : -1);
    }
}

std::optional<PictureCaps> TerminalConsole::pictureCaps() {
    takeSignalRequests();
    return currentCaps();
}

void TerminalConsole::reportMouse(bool on) { setMouseReporting(on); }

int TerminalConsole::textRows() {
    takeSignalRequests();
    return rows_ == TextScreen::SHORT_ROWS ? TextScreen::SHORT_ROWS : TextScreen::ROWS;
}

void TerminalConsole::write(std::string_view bytes) {
    while (!bytes.empty() && !closed_) {
        // One call may take only part of the bytes; the loop sends the rest.
        const ssize_t n = ::write(out_, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            // On a non-blocking descriptor, wait for room. Dropping the bytes would leave the
            // terminal out of step with what the renderer remembers.
            pollfd fd{out_, POLLOUT, 0};
            ::poll(&fd, 1, -1);
        } else {
            // The terminal has gone; the next wait for a key ends the program.
            closed_ = true;
        }
    }
}

int runTerminalProgram(std::function<int()> body) {
    if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) {
        std::fprintf(stderr, "zapla: needs a terminal: run it with standard input and output on a terminal of at least 80x24\n");
        return 1;
    }
    std::optional<TerminalConsole> console;
    try {
        console.emplace();
    } catch (const std::system_error& e) {
        std::fprintf(stderr, "zapla: cannot use this terminal: %s\n", e.what());
        return 1;
    }
    setConsoleDriver(&*console);
    int status = 0;
    try {
        status = body();
    } catch (const ConsoleClosed&) {
    }
    console.reset();
    restoreTerminal();
    return status;
}

}  // namespace zap
