// Repeat mode's redraw: from a capture's run returning to its picture handed
// to the terminal (the whole frame built), in the wide picture at 250x60
// (braille, colour; Sixel) and in the fixed one, over many captures of the
// scripted port taken one after another through the timer. Median and
// worst, in milliseconds. Prints figures; never fails on them. Goal: within
// 20 ms of a capture's end at 250x60.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "acquire/status_lines.h"
#include "model/analyzer_state.h"
#include "model/timer_clock.h"
#include "platform/console/key_words.h"
#include "platform/pc/pc.h"
#include "support/scripted_console.h"
#include "support/scripted_port.h"
#include "views/repeat_mode.h"
#include "views/timing_diagram.h"

namespace {

constexpr std::uint16_t FAST_TIMER_DIVISOR = 40;
constexpr int BLOCK = 5000;

// Blocks of 5000 samples, channel 0 rising at the 10th of each (the
// trigger), a busy pseudo-random pattern on channels 1 to 4.
std::vector<std::uint8_t> blockScript(int blocks) {
    std::vector<std::uint8_t> bytes;
    unsigned seed = 12345;
    for (int block = 0; block < blocks; ++block)
        for (int i = 0; i < BLOCK; ++i) {
            seed = seed * 1103515245u + 12345u;
            const unsigned word = (i >= 10 ? 1u : 0u) | ((seed >> 16) & 0x1E);
            bytes.push_back(static_cast<std::uint8_t>(((word & 0x1F) << 3) ^ 0x80));
        }
    return bytes;
}

struct Form {
    const char* name;
    bool wide;
    zap::PictureCaps caps;
};

zap::PictureCaps wideCaps(bool sixel) {
    zap::PictureCaps caps{250, 60, sixel};
    caps.colour = true;
    if (sixel) {
        caps.cellWidth = 10;
        caps.cellHeight = 20;
    }
    return caps;
}

}  // namespace

// Arguments: captures a form (40).
int main(int argc, char** argv) {
    const int captures = argc > 1 ? std::max(1, std::atoi(argv[1])) : 40;
    zap::startPc();
    const Form forms[] = {
        {"wide 250x60 braille, colour", true, wideCaps(false)},
        {"wide 250x60 Sixel", true, wideCaps(true)},
        {"fixed 640x200, braille 160x50", false, zap::PictureCaps{160, 50, false}},
    };
    std::printf("%d captures a form; milliseconds from a capture's end to its frame, median / worst\n", captures);
    for (const Form& form : forms) {
        zap::ScriptedConsole console;
        console.setPictureCaps(form.caps);
        zap::AnalyzerState& state = zap::analyzerState();
        state.portAddress = zap::LPT1_STATUS_ADDRESS;
        state.timerDivisor = FAST_TIMER_DIVISOR;
        state.settings.clockSelect = 7;
        state.settings.clockRate = zap::clockRateForDivisor(FAST_TIMER_DIVISOR);
        // XXXX XXXR: channel 0 rising.
        state.settings.triggerPattern = 0xFF;
        state.settings.triggerDontCare = 0xFE;
        state.settings.triggerRising = 0x01;
        state.capture = zap::statusLinesCapture(std::vector<std::uint16_t>(zap::RING_SIZE, 0x1F), state.settings.clockRate, 7);
        zap::chooseWideTimingPicture(form.wide);
        const std::vector<std::uint8_t> script = blockScript(captures + 2);
        zap::useScriptedPortForCapture(script);
        std::vector<double> ms;
        const zap::RepeatReport report = zap::runRepeatMode(
            state, [](const zap::Capture& c) { return zap::defaultChannelNames(c.channelCount); }, nullptr, {},
            [&](const zap::RepeatReport& r, const zap::Capture&) {
                ms.push_back(static_cast<double>(r.lastRedrawNs) / 1e6);
                if (r.captures == captures) console.key(zap::KEY_ESC);
            });
        zap::useRealPorts();
        zap::chooseWideTimingPicture(false);
        std::sort(ms.begin(), ms.end());
        if (ms.empty()) {
            std::printf("%-32s no capture came\n", form.name);
            continue;
        }
        std::printf("%-32s %8.2f / %8.2f  (%d captures)\n", form.name, ms[ms.size() / 2], ms.back(), report.captures);
    }
    zap::stopPc();
    return 0;
}
