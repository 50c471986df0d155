/*
 * Sorts the command line into help, version, the capture command or one file to open, and
 * otherwise runs the menu-driven analyzer. A named file is loaded first and parked in
 * startingCapture; afterStartUp moves it into the analyzer state once start-up has filled that
 * with defaults. The menu's actions are plain function pointers, so the lambdas in main capture
 * nothing and meet through analyzerState(). Actions that can replace the capture refresh
 * analyzerDecoding() afterwards, so the views that are given both see decoding that belongs to the
 * samples.
 */
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include "acquire/acquisition.h"
#include "acquire/calibration.h"
#include "acquire/input_kinds.h"
#include "app/analyzer_decoding.h"
#include "app/capture_command.h"
#include "app/main_menu.h"
#include "decode/decoder_library.h"
#include "model/analyzer_state.h"
#include "model/input_state_file.h"
#include "files/capture_formats.h"
#include "files/file_menu.h"
#include "platform/console/terminal_console.h"
#include "platform/console/terminal_safe_text.h"
#include "platform/fs/file_size_limit.h"
#include "platform/fs/stream_write.h"
#include "platform/pc/pc.h"
#include "settings/clock_selection.h"
#include "settings/input_selection.h"
#include "settings/rate_selection.h"
#include "settings/trigger_hold.h"
#include "settings/trigger_selection.h"
#include "views/state_listing.h"
#include "views/repeat_mode.h"
#include "views/timing_diagram.h"
#include "version.h"

namespace {

// A capture named on the command line, read before the terminal is taken.
std::optional<zap::LoadedCapture> startingCapture;

// The input chosen in an earlier run, if its kind still takes it; a port
// or simulator is selected for the timer now, a device is opened at F4.
void takeRememberedInput() {
    // Every early return leaves the analyzer state as start-up set it, so a choice that no longer
    // works costs nothing but the choice.
    const std::optional<zap::InputChoice> remembered = zap::readInputState();
    if (!remembered) return;
    const zap::InputKind* kind = zap::inputKindFor(remembered->name);
    if (kind == nullptr) return;
    std::string problem;
    // select is called only for kinds that do not stream. If it fails, its text in problem is
    // dropped and the start-up input stays in force.
    if (!kind->streams && !kind->select(remembered->name, problem)) return;
    zap::AnalyzerState& state = zap::analyzerState();
    // The state changes only after the checks above, and the trigger is then fitted to the channel
    // count of the offer just taken over.
    state.input = *remembered;
    zap::fitTriggerToInput(state.settings, kind->streams, static_cast<int>(remembered->offer.channelNames.size()));
}

int channelsOf(const zap::InputChoice& input) { return static_cast<int>(input.offer.channelNames.size()); }

// withCommands adds the line about the capture command. The format's %s needs an argument either
// way, hence the empty string, and %% prints a single percent sign.
void printUsage(std::FILE* out, bool withCommands) {
    std::fprintf(out,
                 "usage: zapla [--help | --version] [FILE[:NAME=VALUE...]]\n"
                 "%s"
                 "\n"
                 "ZAP: a five-channel logic analyzer on the status lines of a PC parallel\n"
                 "port (Linux ppdev), or on the built-in signal simulator when there is none,\n"
                 "and a logic analyzer for every device libsigrok drives (USB boards, its demo):\n"
                 "I on the main menu lists the inputs and takes one, with its rate, depth and\n"
                 "pre-trigger share; the choice is kept in $XDG_STATE_HOME/zapla/input.\n"
                 "Run it in a terminal of at least 80x24; keys F1-F10 drive the menus.\n"
                 "Triggers: F2 sets how many samples in a row the trigger must hold; on the\n"
                 "trigger screen (F1) P sets a pulse-width trigger (H<2us, L>10ms) on a channel\n"
                 "and %% the share of the capture before the trigger. R on the main menu is\n"
                 "repeat mode: capture again and again in the timing view (Space freezes,\n"
                 "P the capture before, T and C stop on an annotation text or a change).\n"
                 "The configuration ZOZUZADA.CFG is read from the current directory.\n"
                 "FILE opens with that capture loaded: a ZAP data file, a sigrok session (.sr),\n"
                 "or VCD, CSV or binary as libsigrok reads them (options after a colon,\n"
                 "e.g. bus.csv:samplerate=1m).\n"
                 "See zapla(1) for the screens, files and inputs.\n",
                 withCommands ? "       zapla capture [OPTIONS]  one acquisition without the screens, see zapla(1)\n" : "");
}

}  // namespace

int main(int argc, char** argv) {
    // Comes before any branch, so help output, the capture command and the screens all run with it
    // in force.
    zap::treatFileSizeLimitAsWriteError();
    if (argc > 1) {
        // The words tested here count only as the first argument, and each returns before the
        // check on the number of arguments, so anything after --help is ignored.
        if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
            printUsage(stdout, true);
            return zap::finishStandardOutput("zapla");
        }
        // Shifted by one, so the command finds its own name in argv[0]: "zapla capture X" has argc
        // 3 and arrives there as 2, with X in argv[1].
        if (std::strcmp(argv[1], "capture") == 0) return zap::runCaptureCommand(argc - 1, argv + 1);
        if (std::strcmp(argv[1], "--version") == 0) {
            std::printf("zapla %s\n", zap::programVersion());
            return zap::finishStandardOutput("zapla");
        }
        // Names the argument at fault: for "a.dat b.dat" that is b.dat, the second one, but for
        // "-x b.dat" it is -x. A lone "-" is refused here too.
        if (argv[1][0] == '-' || argc > 2) {
            std::fprintf(stderr, "zapla: unknown argument '%s'\n",
                         zap::terminalSafeText(argc > 2 && argv[1][0] != '-' ? argv[2] : argv[1]).c_str());
            printUsage(stderr, false);
            return 2;
        }
        zap::LoadedCapture loaded = zap::loadCapture(zap::parseFileRequest(argv[1]));
        // Loading ahead of the terminal program lets a failure end as an ordinary stderr line and
        // status 1, with no screen drawn.
        if (!loaded.ok) {
            std::fprintf(stderr, "zapla: %s: %s\n", zap::terminalSafeText(argv[1]).c_str(),
                         zap::terminalSafeText(loaded.problem).c_str());
            return 1;
        }
        if (!loaded.note.empty())
            std::fprintf(stderr, "zapla: %s: %s\n", zap::terminalSafeText(argv[1]).c_str(),
                         zap::terminalSafeText(loaded.note).c_str());
        // Kept aside rather than put into the analyzer state now, because startUp assigns that
        // state's settings and capture and would overwrite it.
        startingCapture = std::move(loaded);
    }

    // Lives in main's frame until the program ends; the lambda at the bottom refers to it.
    zap::MenuActions actions;
    // The decoder setting is applied again to every new capture.
    actions.runAcquisition = [](std::uint16_t pattern, std::uint16_t dontCare, std::int16_t clockCode) {
        zap::AnalyzerState& state = zap::analyzerState();
        // A streaming input is started from state.input alone; the pattern, mask and clock code
        // passed in serve the port's acquisition.
        if (zap::streamsInput(state.input)) zap::runStreamAcquisition(state.input);
        else zap::runAcquisition(pattern, dontCare, clockCode);
        zap::analyzerDecoding().refresh(zap::analyzerState().capture);
    };
    actions.runCalibration = zap::runCalibration;
    actions.editTrigger = [] {
        zap::AnalyzerState& state = zap::analyzerState();
        // Copied before the editor runs, because the editor gets a pointer to the share and may
        // change it in place.
        const int percent = state.input.pretriggerPercent;
        if (zap::streamsInput(state.input))
            zap::editChannelTrigger(state.settings, channelsOf(state.input), &state.input.pretriggerPercent);
        else zap::editTrigger(state.settings, &state.input.pretriggerPercent);
        // A share of an input chosen with I is remembered with it.
        std::string problem;
        // Written only for a real change on a named input: going from 50 to 30 saves, leaving 50
        // alone does not. An empty name means there is no chosen input to store the share with.
        if (state.input.pretriggerPercent != percent && !state.input.name.empty()) zap::writeInputState(state.input, problem);
    };
    actions.editTriggerHold = [] { zap::editTriggerHold(zap::analyzerState().settings); };
    actions.selectClock = [] {
        zap::AnalyzerState& state = zap::analyzerState();
        // The port's clock belongs to the settings, while a stream's rate belongs to the input
        // choice. That is why only the second path below writes the input file, and only when
        // selectStreamRate returns true.
        if (!zap::streamsInput(state.input)) {
            zap::selectClock(state.settings, state.capture);
            return;
        }
        std::string problem;
        if (zap::selectStreamRate(state.input)) zap::writeInputState(state.input, problem);
    };
    actions.selectInput = [] {
        zap::AnalyzerState& state = zap::analyzerState();
        zap::selectInput(state.input, state.settings);
    };
    actions.showStateListing = [] { zap::showStateListing(zap::analyzerState().capture, &zap::analyzerDecoding()); };
    actions.showTimingDiagram = [] {
        const zap::AnalyzerState& state = zap::analyzerState();
        zap::showTimingDiagram(state.capture, zap::channelNamesFor(state.capture, state.channelNames()),
                               &zap::analyzerDecoding());
    };
    actions.runRepeatMode = [] {
        zap::AnalyzerState& state = zap::analyzerState();
        // The names are passed as a function, so they can be worked out for each capture as it
        // comes. The function refers to this lambda's locals and is valid only until runRepeatMode
        // returns.
        zap::runRepeatMode(
            state, [&](const zap::Capture& capture) { return zap::channelNamesFor(capture, state.channelNames()); },
            &zap::analyzerDecoding());
        // Repeat mode works on the state itself and may leave another capture in it, so the
        // decoding is brought back in line before the menu returns.
        zap::analyzerDecoding().refresh(state.capture);
    };
    actions.afterStartUp = [] {
        // Goes first because it may alter the trigger; settings that come with a named capture
        // then replace the result.
        takeRememberedInput();
        if (!startingCapture) return;
        zap::AnalyzerState& state = zap::analyzerState();
        // Not every capture brings settings. Without them, those from start-up stay, as fitted to
        // the remembered input.
        if (startingCapture->settings) state.settings = *startingCapture->settings;
        state.capture = std::move(startingCapture->capture);
        // The capture has been moved out, so the emptied remainder is dropped.
        startingCapture.reset();
        zap::analyzerDecoding().refresh(state.capture);
    };
    actions.fileMenu = [] {
        zap::AnalyzerState& state = zap::analyzerState();
        zap::fileMenu(state.settings, state.capture, state.channelNames());
        // Runs whether or not the file menu loaded anything.
        zap::analyzerDecoding().refresh(zap::analyzerState().capture);
    };

    // The decoders load in their worker while the menu comes up, so the first D shows them at once.
    zap::prepareDecoders();
    return zap::runTerminalProgram([&] {
        // startPc has to come before runMainMenu, whose startUp already selects the status port.
        zap::startPc();
        return zap::runMainMenu(actions);
    });
}
