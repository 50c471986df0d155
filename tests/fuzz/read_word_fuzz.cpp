// readWord's and readLineWord's line editor on arbitrary key words: every
// word they hand out fits the buffer, is terminated and holds no blank (a
// prompt left by Esc hands out ""); the screen model survives.
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/console/console.h"
#include "support/scripted_console.h"

namespace {

void expectWord(const std::array<char, zap::WORD_BUFFER_SIZE>& word, bool entered) {
    const void* end = std::memchr(word.data(), '\0', word.size());
    if (end == nullptr) std::abort();
    const std::size_t length = static_cast<std::size_t>(static_cast<const char*>(end) - word.data());
    if (entered ? length == 0 || length > 127 : length != 0) std::abort();
    for (std::size_t i = 0; i < length; ++i)
        if (word[i] == ' ' || word[i] == '\t' || static_cast<unsigned char>(word[i]) < 0x20) std::abort();
}

void expectScreen() {
    const zap::TextScreen& screen = zap::textScreen();
    if (screen.cursorColumn() < 1 || screen.cursorColumn() > 80 || screen.cursorRow() < 1 || screen.cursorRow() > 25)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    for (const bool wholeLines : {false, true}) {
        zap::ScriptedConsole console;
        if (size > 0) zap::moveCursor(1 + data[0] % 80, 1 + data[0] % 25);
        for (std::size_t i = 1; i + 1 < size; i += 2) console.key(static_cast<zap::KeyWord>(data[i] | (data[i + 1] << 8)));
        std::array<char, zap::WORD_BUFFER_SIZE> word{};
        try {
            for (;;) {
                word.fill('#');
                if (wholeLines) {
                    expectWord(word, zap::readLineWord(word));
                } else {
                    zap::readWord(word);
                    expectWord(word, true);
                }
            }
        } catch (const zap::ConsoleClosed&) {
        }
        expectScreen();
    }
    return 0;
}
