// Whether the waiting screen's status line costs the sampling anything:
// all-X captures of the simulator at a few fast counts, taken in turn with
// the F4 screen (status line redrawn five times a second, each change
// rendered to terminal bytes as the real console does and written to
// /dev/null) and with the bare engine and a poll that draws nothing. Prints
// the late samples kept per capture; never fails on them.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "acquire/acquisition.h"
#include "acquire/acquisition_engine.h"
#include "model/analyzer_state.h"
#include "platform/console/terminal_renderer.h"
#include "platform/pc/pc.h"
#include "support/scripted_console.h"

namespace {

// The scripted console, but each present costs what the terminal's does.
class RenderingConsole : public zap::ScriptedConsole {
public:
    RenderingConsole() : sink_(std::fopen("/dev/null", "w")) {}
    ~RenderingConsole() override { std::fclose(sink_); }
    void present(const zap::TextScreen& screen, zap::PicturePresenter* picture) override {
        ScriptedConsole::present(screen, picture);
        const std::string bytes = renderer_.render(screen, picture, zap::PictureCaps{160, 50, false});
        std::fwrite(bytes.data(), 1, bytes.size(), sink_);
        std::fflush(sink_);
        ++presents;
    }
    int presents = 0;

private:
    std::FILE* sink_;
    zap::TerminalRenderer renderer_;
};

unsigned withStatusLine(int& presents) {
    RenderingConsole console;
    try {
        zap::runAcquisition(0x00FF, 0x00FF, 7);
    } catch (const zap::ConsoleClosed&) {
        // The late-sample message waits for a key that nobody queued.
    }
    presents += console.presents;
    return static_cast<unsigned>(zap::analyzerState().capture.late.count);
}

unsigned withoutStatusLine() {
    zap::Capture& capture = zap::analyzerState().capture;
    zap::acquireSamples(zap::triggerConditionsFor(0x00FF, 0x00FF), zap::analyzerState().timerDivisor, capture,
                        [](const zap::AcquisitionProgress&) { return true; });
    return static_cast<unsigned>(capture.late.count);
}

double median(std::vector<unsigned> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : (v[(v.size() - 1) / 2] + v[v.size() / 2]) / 2.0;
}

}  // namespace

int main(int argc, char** argv) {
    const int captures = argc > 1 ? std::atoi(argv[1]) : 10;
    zap::AnalyzerState& s = zap::analyzerState();
    s.portAddress = zap::LPT1_STATUS_ADDRESS;
    s.settings.clockSelect = 7;
    zap::startPc();
    std::printf("%s\n", zap::describeInput(zap::LPT1_STATUS_ADDRESS).c_str());
    for (const std::uint16_t count : std::initializer_list<std::uint16_t>{200, 40, 20}) {
        s.timerDivisor = count;
        std::vector<unsigned> on;
        std::vector<unsigned> off;
        int presents = 0;
        for (int i = 0; i < captures; ++i) {
            on.push_back(withStatusLine(presents));
            off.push_back(withoutStatusLine());
        }
        std::printf("count %3u (%7.2f kHz), %d captures each: late kept, median %.1f with the status line "
                    "(%.1f presents a capture), %.1f without\n   with:",
                    count, zap::clockRateForDivisor(count) / 2.0 * 1000.0, captures, median(on),
                    static_cast<double>(presents) / captures, median(off));
        for (unsigned n : on) std::printf(" %u", n);
        std::printf("\n   without:");
        for (unsigned n : off) std::printf(" %u", n);
        std::printf("\n");
    }
    zap::stopPc();
    return 0;
}
