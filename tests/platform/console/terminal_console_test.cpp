/*
 * Runs a TerminalConsole on a pseudo-terminal to see which sizes it asks for and what it makes of
 * the replies. A second thread plays the terminal on the master side: it collects what the console
 * writes and answers known queries from a script. The test then searches the collected bytes for
 * the cell size query and compares the picture capabilities. Both threads reach the collected text
 * under a spin flag.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/console/terminal_console.h"
#include "platform/graphics/wide_presenter.h"

namespace zap {
namespace {

// A pseudo-terminal whose far end answers the console's queries from a script.
class ScriptedTerminal {
public:
    struct Script {
        const char* deviceAttributes;  // the reply to CSI c
        const char* cellSize;          // to CSI 16 t, or null for none
        const char* windowSize;        // to CSI 14 t, or null for none
    };

    // If the master side fails it returns early with slave_ at -1 and no thread, which ready()
    // reports. The expected cell sizes rest on the 80 by 25 grid, whose pixel fields stay zero.
    // The thread starts last, when the descriptors are set.
    explicit ScriptedTerminal(const Script& script) : script_(script) {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
        slave_ = ::open(::ptsname(master_), O_RDWR | O_NOCTTY);
        winsize size{};
        size.ws_col = 80;
        size.ws_row = 25;
        ::ioctl(slave_, TIOCSWINSZ, &size);
        responder_ = std::thread([this] { respond(); });
    }
    ~ScriptedTerminal() {
        // The thread must have ended before the descriptors it uses are closed; it looks at the
        // flag after a poll of at most 10 ms.
        stop_ = true;
        if (responder_.joinable()) responder_.join();
        if (slave_ >= 0) ::close(slave_);
        if (master_ >= 0) ::close(master_);
    }

    bool ready() const { return slave_ >= 0; }
    int slave() const { return slave_; }
    // Everything the console has sent so far.
    std::string sent() const {
        std::string copy;
        // Spins until the flag is free. sent takes it itself, so it must not be called with the
        // flag held.
        while (busy_.exchange(true)) {
        }
        copy = received_;
        busy_ = false;
        return copy;
    }

private:
    // answered is the offset behind the last query seen, so one query gets one reply and a
    // repeated one gets another. A query with a null reply is passed over in the same way.
    void answer(std::string_view query, const char* reply, std::size_t& answered) {
        std::string all = sent();
        const std::size_t at = all.find(query, answered);
        if (at == std::string::npos) return;
        answered = at + query.size();
        if (reply != nullptr) (void)!::write(master_, reply, std::string_view(reply).size());
    }

    void respond() {
        std::size_t attributes = 0, cell = 0, window = 0;
        while (!stop_) {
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
            // Searches the collected text, not just the last read, so a query split over two reads
            // is still found.
            answer("\033[c", script_.deviceAttributes, attributes);
            answer("\033[16t", script_.cellSize, cell);
            answer("\033[14t", script_.windowSize, window);
        }
    }

    Script script_;
    int master_ = -1;
    int slave_ = -1;
    std::thread responder_;
    std::atomic<bool> stop_{false};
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
    // With the window size alone the cell follows from the grid: 800 / 80 = 10 wide and 500 / 25 =
    // 20 high. Without Sixel in the first reply the cell query must not be sent.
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
            // The console ends with this block, before its output is searched, so the capabilities
            // are copied out.
            TerminalConsole console(terminal.slave(), terminal.slave());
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

}  // namespace
}  // namespace zap
