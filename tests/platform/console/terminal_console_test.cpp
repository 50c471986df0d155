/*
 * Runs TerminalConsole against a pseudo-terminal whose far end is played by a thread. What the
 * console writes to the slave is read from the master and collected, searched for known queries,
 * and answered with the scripted bytes, which the console then reads as terminal input. The tests
 * compare the resulting picture capabilities, the queries that were sent and the keys that come
 * through. Delays and split replies imitate a slow connection, so several checks depend on real
 * time.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/console/terminal_console.h"
#include "platform/graphics/wide_presenter.h"

namespace zap {
namespace {

// A pseudo-terminal whose far end answers the console's queries from a
// script, in the order they were asked, as terminals do.
class ScriptedTerminal {
public:
    // A reply, or none (null); sent delayMs after its query, in two pieces
    // gapMs apart when splitAt cuts it.
    struct Reply {
        // Not explicit, so a script can list a bare string, or nullptr for silence, where a Reply
        // is expected.
        Reply(const char* text = nullptr) : bytes(text) {}
        Reply(const char* text, int delay, std::size_t split, int gap)
            : bytes(text), delayMs(delay), splitAt(split), gapMs(gap) {}
        const char* bytes;
        int delayMs = 0;
        std::size_t splitAt = 0;
        int gapMs = 0;
    };
    struct Script {
        Reply deviceAttributes;  // the reply to CSI c
        Reply cellSize;          // to CSI 16 t
        Reply windowSize;        // to CSI 14 t
        // The default is a null reply, which lets scripts with three entries leave this query
        // unanswered.
        Reply sixelLimit = {};   // to CSI ? 2 ; 1 ; 0 S
    };

    // If a step fails the constructor returns early with slave_ still -1; ready() reports that,
    // and the tests check it before they build a console. O_NOCTTY keeps the pseudo-terminal from
    // becoming the test process's controlling terminal.
    explicit ScriptedTerminal(const Script& script) : script_(script) {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
        slave_ = ::open(::ptsname(master_), O_RDWR | O_NOCTTY);
        winsize size{};
        // The grid size matters to the results: a reported window of 800x500 pixels over 80x25
        // cells gives a cell of 10x20.
        size.ws_col = 80;
        size.ws_row = 25;
        ::ioctl(slave_, TIOCSWINSZ, &size);
        // Started last, when the descriptors are open and the members the thread uses are
        // initialised.
        responder_ = std::thread([this] { respond(); });
    }
    ~ScriptedTerminal() {
        // The thread has to be joined before the descriptors are closed, because it may be polling
        // or writing the master until then. It notices the flag within one poll timeout, or after
        // a reply it is still sending.
        stop_ = true;
        if (responder_.joinable()) responder_.join();
        if (slave_ >= 0) ::close(slave_);
        if (master_ >= 0) ::close(master_);
    }

    bool ready() const { return slave_ >= 0; }
    int slave() const { return slave_; }
    // Bytes as if typed.
    void type(std::string_view bytes) { (void)!::write(master_, bytes.data(), bytes.size()); }
    // Everything the console has sent so far.
    std::string sent() const {
        // Copies under the lock because the responder thread may be appending to received_ at the
        // same moment.
        std::string copy;
        // exchange() returns the former value, so the loop spins until it was this call that
        // changed false to true. The lock is held just for one copy or append.
        while (busy_.exchange(true)) {
        }
        copy = received_;
        busy_ = false;
        return copy;
    }

private:
    void send(const Reply& reply) {
        if (reply.bytes == nullptr) return;
        const std::string_view bytes(reply.bytes);
        // Sleeping on the responder thread also holds back the answers to later queries, which
        // keeps replies in the order of the questions.
        std::this_thread::sleep_for(std::chrono::milliseconds(reply.delayMs));
        // A split of 0, or one at or past the end, sends the reply in one piece. For "ESC [ ?
        // 62;4c" a split at 6 sends everything up to the semicolon first and "4c" after the gap.
        const std::size_t split = reply.splitAt > 0 && reply.splitAt < bytes.size() ? reply.splitAt : bytes.size();
        type(bytes.substr(0, split));
        if (split == bytes.size()) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(reply.gapMs));
        type(bytes.substr(split));
    }

    // Answers the next query that came, if one did.
    bool answerNext(std::size_t& answered) {
        const std::pair<std::string_view, const Reply*> queries[] = {
            {"\033[c", &script_.deviceAttributes},
            {"\033[16t", &script_.cellSize},
            {"\033[14t", &script_.windowSize},
            {"\033[?2;1;0S", &script_.sixelLimit},
        };
        // Works on a snapshot, so the lock is not held while a reply sleeps.
        const std::string all = sent();
        std::size_t first = std::string::npos;
        const std::pair<std::string_view, const Reply*>* next = nullptr;
        for (const auto& query : queries) {
            const std::size_t at = all.find(query.first, answered);
            // npos is the largest size_t, so a query that was not found cannot win, and the
            // earliest one in the stream does.
            if (at < first) {
                first = at;
                next = &query;
            }
        }
        if (next == nullptr) return false;
        // Moves past the query so that it is answered once. If just part of a query has arrived
        // nothing matches, the position stays, and the search succeeds when the rest is in.
        answered = first + next->first.size();
        send(*next->second);
        return true;
    }

    void respond() {
        std::size_t answered = 0;
        while (!stop_) {
            // The 10 ms limit lets the loop look at stop_ even when the console sends nothing.
            pollfd fd{master_, POLLIN, 0};
            if (::poll(&fd, 1, 10) > 0 && (fd.revents & POLLIN) != 0) {
                char buffer[4096];
                const ssize_t n = ::read(master_, buffer, sizeof buffer);
                if (n > 0) {
                    while (busy_.exchange(true)) {
                    }
                    received_.append(buffer, static_cast<std::size_t>(n));
                    busy_ = false;
                }
            }
            // One read can bring several queries, so they are answered until none is left.
            while (!stop_ && answerNext(answered)) {
            }
        }
    }

    Script script_;
    int master_ = -1;
    int slave_ = -1;
    std::thread responder_;
    std::atomic<bool> stop_{false};
    // Mutable because sent() is const and still has to take the lock.
    mutable std::atomic<bool> busy_{false};
    std::string received_;
};

TEST(TerminalConsoleTest, AsksASixelTerminalForItsCellSizeAndGoesOnWithoutAnAnswer) {
    struct Case {
        const char* name;
        ScriptedTerminal::Script script;
        bool asked;
        int cellWidth, cellHeight;
        bool wideSixel;
    };
    // The cell size is used directly when given, else worked out from the window. Sixel without
    // either leaves the cell at 0x0, and the wide grid then does without Sixel. The last script
    // could answer the cell query, but the console must not ask.
    const Case cases[] = {
        {"cell size", {"\033[?62;4;22c", "\033[6;20;10t", "\033[4;500;800t"}, true, 10, 20, true},
        {"window size alone", {"\033[?62;4c", nullptr, "\033[4;500;800t"}, true, 10, 20, true},
        {"no answer", {"\033[?62;4c", nullptr, nullptr}, true, 0, 0, false},
        {"no Sixel", {"\033[?62;22c", "\033[6;20;10t", nullptr}, false, 0, 0, false},
    };
    for (const Case& c : cases) {
        ScriptedTerminal terminal(c.script);
        ASSERT_TRUE(terminal.ready()) << c.name;
        PictureCaps caps;
        {
            TerminalConsole console(terminal.slave(), terminal.slave());
            // Copied out by value because the console is gone at the end of this block.
            caps = *console.pictureCaps();
        }
        const bool asked = terminal.sent().find("\033[16t") != std::string::npos;
        EXPECT_EQ(asked, c.asked) << c.name;
        EXPECT_EQ(caps.cellWidth, c.cellWidth) << c.name;
        EXPECT_EQ(caps.cellHeight, c.cellHeight) << c.name;
        EXPECT_EQ(wideGridFor(caps).sixel, c.wideSixel) << c.name;
        // The replies are the console's, never keys.
    }
}

TEST(TerminalConsoleTest, AsksASixelTerminalForItsLargestImageAndBelievesOnlySaneSizes) {
    struct Case {
        const char* name;
        ScriptedTerminal::Script script;
        int limitWidth, limitHeight;
        int cellWidth, cellHeight;
        bool wideSixel;
    };
    // A missing or out-of-range limit falls back to 1000x1000. A window of 16000x16000 is itself
    // within range, but over 80x25 cells it means a cell of 200x640, which is too large, so the
    // size stays 0x0.
    const Case cases[] = {
        {"limit told", {"\033[?62;4c", "\033[6;20;10t", nullptr, "\033[?2;0;1000;1000S"}, 1000, 1000, 10, 20, true},
        {"a larger limit", {"\033[?62;4c", "\033[6;20;10t", nullptr, "\033[?2;0;4096;2160S"}, 4096, 2160, 10, 20, true},
        {"no answer: xterm's", {"\033[?62;4c", "\033[6;20;10t", nullptr, nullptr}, 1000, 1000, 10, 20, true},
        {"limit out of range", {"\033[?62;4c", "\033[6;20;10t", nullptr, "\033[?2;0;100000;100000S"}, 1000, 1000, 10, 20, true},
        {"cell of 500x300", {"\033[?62;4c", "\033[6;300;500t", nullptr, nullptr}, 1000, 1000, 0, 0, false},
        {"window of 100000x100000", {"\033[?62;4c", nullptr, "\033[4;100000;100000t", nullptr}, 1000, 1000, 0, 0, false},
        {"cell of 2147483647", {"\033[?62;4c", "\033[6;2147483647;2147483647t", "\033[4;2147483647;2147483647t", nullptr},
         1000, 1000, 0, 0, false},
        {"window giving a cell too large", {"\033[?62;4c", nullptr, "\033[4;16000;16000t", nullptr}, 1000, 1000, 0, 0, false},
    };
    for (const Case& c : cases) {
        ScriptedTerminal terminal(c.script);
        ASSERT_TRUE(terminal.ready()) << c.name;
        PictureCaps caps;
        {
            TerminalConsole console(terminal.slave(), terminal.slave());
            caps = *console.pictureCaps();
        }
        EXPECT_NE(terminal.sent().find("\033[?2;1;0S"), std::string::npos) << c.name;
        EXPECT_EQ(caps.sixelLimitWidth, c.limitWidth) << c.name;
        EXPECT_EQ(caps.sixelLimitHeight, c.limitHeight) << c.name;
        EXPECT_EQ(caps.cellWidth, c.cellWidth) << c.name;
        EXPECT_EQ(caps.cellHeight, c.cellHeight) << c.name;
        EXPECT_EQ(wideGridFor(caps).sixel, c.wideSixel) << c.name;
    }
    // The script holds a limit reply, yet without attribute 4 in the first answer the query must
    // not be sent.
    ScriptedTerminal plain({"\033[?62;22c", nullptr, nullptr, "\033[?2;0;1000;1000S"});
    { TerminalConsole console(plain.slave(), plain.slave()); }
    EXPECT_EQ(plain.sent().find("\033[?2;1;0S"), std::string::npos) << "asked a terminal without Sixel";
}

// A reply that comes in pieces, later than the start-up waits for it, is
// put together again and taken; what never came whole is no key either. The
// key typed afterwards is the first key the program sees.
TEST(TerminalConsoleTest, ARepliesPiecesAreNeverKeys) {
    using namespace std::chrono_literals;
    struct Case {
        const char* name;
        ScriptedTerminal::Script script;
        // Counted from before the console is built. It lies beyond delay plus gap, for instance
        // 120 + 800 ms against 1100 ms, so the last piece has arrived before the x is typed.
        std::chrono::milliseconds typeAfter;
        bool sixel;
        int cellWidth;
    };
    const Case cases[] = {
        {"split by 100 ms after the wait", {{"\033[?62;4c", 120, 6, 100}, "\033[6;20;10t", nullptr}, 400ms, true, 10},
        {"ESC alone, then the rest 100 ms later", {{"\033[?62;4c", 120, 1, 100}, "\033[6;20;10t", nullptr}, 400ms, true, 10},
        {"cut after ESC [", {{"\033[?62;4c", 120, 2, 100}, "\033[6;20;10t", nullptr}, 400ms, true, 10},
        {"cell size split by 100 ms", {"\033[?62;4c", {"\033[6;20;10t", 0, 6, 100}, nullptr}, 400ms, true, 10},
        {"rest too late to be put together", {{"\033[?62;4c", 120, 6, 800}, nullptr, nullptr}, 1100ms, false, 0},
    };
    for (const Case& c : cases) {
        ScriptedTerminal terminal(c.script);
        ASSERT_TRUE(terminal.ready()) << c.name;
        const auto start = std::chrono::steady_clock::now();
        TerminalConsole console(terminal.slave(), terminal.slave());
        std::this_thread::sleep_until(start + c.typeAfter);
        terminal.type("x");
        // Asking with true waits for a key. Any leftover byte of a reply would come out here ahead
        // of the x.
        EXPECT_EQ(console.nextKey(true), std::optional<KeyWord>(0x2D78)) << c.name;
        // Queries sent on a late answer have theirs come in while keys are read.
        const auto settled = std::chrono::steady_clock::now() + 300ms;
        // Reading with false returns at once. The loop gives late replies 300 ms to be consumed
        // and shows that they yield no key.
        while (std::chrono::steady_clock::now() < settled) {
            EXPECT_EQ(console.nextKey(false), std::nullopt) << c.name;
            std::this_thread::sleep_for(10ms);
        }
        // Read after the loop because the cell size may arrive while keys are being read. In the
        // last case the attributes were given up, so Sixel stays off and the width 0.
        const PictureCaps caps = *console.pictureCaps();
        EXPECT_EQ(caps.sixel, c.sixel) << c.name;
        EXPECT_EQ(caps.cellWidth, c.cellWidth) << c.name;
    }
}

}  // namespace
}  // namespace zap
