/*
 * Takes captures one after another and shows them in the timing view until a key or a failed
 * return to graphics ends the mode. runRepeatMode opens the graphics and hands over to
 * RepeatScreen, whose loop captures until a stop is met or a capture fails, and from then on only
 * waits for keys. Keys are also handled inside a running capture, through its progress callback,
 * so the picture can change before that capture is finished. One RepeatLine holds what the status
 * line tells and also steers the loop.
 */
#include "views/repeat_mode.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>

#include "acquire/capture_run.h"
#include "model/capture_comparison.h"
#include "platform/console/console.h"
#include "platform/console/key_help.h"
#include "platform/console/screen_text.h"
#include "platform/graphics/graphics.h"
#include "platform/pc/pc.h"
#include "settings/setting_prompt.h"
#include "views/timing_view.h"

namespace zap {

namespace {

// The time on the line changes this often at most.
constexpr std::int64_t LINE_INTERVAL_NS = 100'000'000;
constexpr std::size_t LINE_LENGTH = 80;
// The prompts for a stop, on the text screen.
constexpr int PROMPT_ROW = 5;
constexpr int PROMPT_MESSAGE_ROW = 7;

// The decoders' annotations of the few captures repeat mode holds, each
// decoded once however often it is drawn or shown again.
class KeptDecoding : public ProtocolDecoding {
public:
    // inner is not owned and may be null: annotations() is then empty, and editing the setting or
    // choosing rows does nothing.
    explicit KeptDecoding(ProtocolDecoding* inner) : inner_(inner) {}

    const Annotations& annotations(const Capture& capture) override {
        if (inner_ == nullptr) return none_;
        const Key key{capture.samples().revision(), capture.firstIndex, capture.lastIndex};
        for (const Kept& kept : kept_)
            if (kept.key == key) return kept.annotations;
        // A miss refills the slots in turn, 0, 1, 2 and 0 again, so a returned reference keeps its
        // capture's annotations only until the third miss after it. A capture whose slot was
        // refilled is decoded again when asked for.
        Kept& slot = kept_[next_];
        next_ = (next_ + 1) % kept_.size();
        slot.key = key;
        slot.annotations = inner_->annotations(capture);
        return slot.annotations;
    }
    void editSetting(const Capture& capture) override {
        if (inner_ == nullptr) return;
        inner_->editSetting(capture);
        // A changed setting can give the same capture other annotations; with the default key back
        // in each slot, the next request decodes afresh.
        for (Kept& kept : kept_) kept.key = {};
    }
    void chooseRows(const Capture& capture) override {
        if (inner_ == nullptr) return;
        inner_->chooseRows(capture);
        for (Kept& kept : kept_) kept.key = {};
    }
    bool decodes() const { return inner_ != nullptr; }

private:
    struct Key {
        std::uint64_t revision = 0;
        SampleIndex first = 0;
        SampleIndex last = -1;
        bool operator==(const Key&) const = default;
    };
    struct Kept {
        Key key;
        Annotations annotations;
    };
    ProtocolDecoding* inner_;
    Annotations none_;
    // The latest, the one before it, and a frozen one.
    std::array<Kept, 3> kept_;
    std::size_t next_ = 0;
};

using SharedCapture = std::shared_ptr<const Capture>;

// The captures are shared and not changed once made: latest_, previous_ and shown_ may point to
// one object or to three, and each capture lives as long as one of them holds it. state, namesOf
// and observer are kept by reference and must outlive this object.
class RepeatScreen {
public:
    RepeatScreen(AnalyzerState& state, const std::function<ChannelNames(const Capture&)>& namesOf,
                 ProtocolDecoding* decoding, RepeatStop stop, const RepeatObserver& observer)
        : state_(state),
          namesOf_(namesOf),
          decoding_(decoding),
          observer_(observer),
          latest_(std::make_shared<const Capture>(state.capture)),
          shown_(latest_),
          names_(namesOf(*latest_)),
          view_(*shown_, names_, decoding != nullptr ? &decoding_ : nullptr) {
        line_.stop = std::move(stop);
    }

    RepeatReport run() {
        view_.open();
        updateLine(true);
        while (!ended_) {
            if (capturing()) captureOnce();
            else waitForKey();
        }
        // The capture on screen goes back to the state only here, so an exception on the way skips
        // it. The line is formatted again because keys may have changed it since the last capture.
        state_.capture = *shown_;
        report_.line = repeatLineText(line_);
        return report_;
    }

private:
    // Neither matched nor problem is cleared once set, so the first of them ends the capturing for
    // good; a stop entered later does not start it again.
    bool capturing() const { return !line_.matched && line_.problem.empty(); }

    void captureOnce() {
        line_.waiting = true;
        updateLine(true);
        bool triggerSeen = false;
        const CaptureRun run = takeCapture(state_, [&](const AcquisitionProgress& progress) {
            if (progress.triggered && !triggerSeen) {
                triggerSeen = true;
                lastTrigger_ = monotonicNanoseconds();
                line_.waiting = false;
            }
            updateLine(false);
            while (!ended_ && keyReady()) handleKey(readKey());
            // false asks takeCapture to end; the keys just handled may have set ended_.
            return !ended_;
        });
        const std::int64_t returned = monotonicNanoseconds();
        // The mode was ended during the capture: what run holds is dropped, and latest_ and the
        // count stay as they were.
        if (ended_) return;
        if (!run.complete || !run.capture) {
            // A run that ended short (a device gone, no memory) is shown
            // for what it is, and the re-arming stops there.
            line_.problem = run.problem.empty() ? "the input ended the capture" : run.problem;
            line_.waiting = false;
            updateLine(true);
            presentConsole();
            return;
        }
        // No progress call reported the trigger, so the moment the run returned stands in for it.
        if (!triggerSeen) lastTrigger_ = returned;
        previous_ = latest_;
        latest_ = std::make_shared<const Capture>(std::move(*run.capture));
        ++line_.captures;
        // Assigning also overwrites an entry left by a freed capture whose address this one was
        // given.
        numbers_[latest_.get()] = line_.captures;
        // A change counts between this run's captures, never against what
        // was on screen before it (a file loaded, an older capture).
        if (line_.stop.any())
            line_.matched = repeatStopMet(line_.stop, *latest_, line_.captures > 1 ? previous_.get() : nullptr,
                                          decoding_.annotations(*latest_));
        // A picture held by the user stays while capturing goes on, and only its number appears:
        // with 7 on screen and 8 just taken, the line says SHOWING 7.
        if (!line_.frozen && !showingOlder_) show(latest_);
        else showNumber();
        line_.waiting = false;
        updateLine(true);
        presentConsole();
        // Covers the stop test with its decoding, the drawing and the console update; the observer
        // is called afterwards and is not counted.
        const std::int64_t redraw = monotonicNanoseconds() - returned;
        report_.captures = line_.captures;
        report_.matched = line_.matched;
        report_.lastRedrawNs = redraw;
        report_.worstRedrawNs = std::max(report_.worstRedrawNs, redraw);
        report_.line = repeatLineText(line_);
        if (observer_) observer_(report_, *latest_);
    }

    void waitForKey() {
        handleKey(readKey());
        updateLine(true);
    }

    void show(const SharedCapture& capture) {
        if (capture == shown_) {
            showNumber();
            return;
        }
        // The view reads the capture it leaves while it changes over.
        keptShown_ = shown_;
        shown_ = capture;
        // The view was built with names_, so the names are replaced in place before it changes
        // over.
        names_ = namesOf_(*shown_);
        view_.showCapture(*shown_);
        keptShown_.reset();
        showNumber();
        forgetUnheld();
    }

    // The capture the mode started from has no entry in numbers_, so no number appears while it is
    // on screen.
    void showNumber() {
        const auto number = numbers_.find(shown_.get());
        line_.shown.reset();
        if (shown_ != latest_ && number != numbers_.end()) line_.shown = number->second;
    }

    // Numbers of captures nobody holds any more.
    void forgetUnheld() {
        for (auto it = numbers_.begin(); it != numbers_.end();) {
            const Capture* held = it->first;
            if (held != latest_.get() && held != shown_.get() && held != (previous_ ? previous_.get() : nullptr))
                it = numbers_.erase(it);
            else
                ++it;
        }
    }

    // Repeat mode's own keys come first, so the view does not get them; the rest go to the view,
    // whose false ends the mode. During a capture this runs inside the progress callback, so a
    // prompt or the help screen holds that callback up until it is left.
    void handleKey(KeyWord key) {
        if (const ActionKey* entry = findActionKey(REPEAT_ACTION_KEYS, key)) {
            switch (entry->action) {
                case ViewAction::Freeze:
                    line_.frozen = !line_.frozen;
                    if (!line_.frozen) {
                        showingOlder_ = false;
                        show(latest_);
                    }
                    break;
                case ViewAction::ShowPrevious:
                    // The one before the latest, which stays until P again.
                    if (showingOlder_) {
                        // Back to what is the latest now, not to what P left: P at capture 8 shows
                        // 7, and after 9 and 10 have come the next P shows 10.
                        showingOlder_ = false;
                        show(latest_);
                    } else if (previous_) {
                        showingOlder_ = true;
                        show(previous_);
                    }
                    break;
                case ViewAction::StopOnText:
                case ViewAction::StopOnChange: askForStop(entry->action == ViewAction::StopOnText); break;
                case ViewAction::Help: showHelp(); break;
                default: break;
            }
            updateLine(true);
            return;
        }
        if (!view_.handleKey(key)) ended_ = true;
    }

    // Repeat mode's keys, then the view's.
    void showHelp() {
        closegraph();
        std::vector<HelpLine> lines = keyHelpOf(REPEAT_ACTION_KEYS);
        const std::vector<HelpLine> viewLines = view_.helpLines();
        lines.insert(lines.end(), viewLines.begin(), viewLines.end());
        showKeyHelp("REPEAT MODE", lines);
        reopenGraphics();
    }

    void reopenGraphics() {
        if (const int code = openTimingGraphics(); code != 0) {
            showTimingGraphicsError(code);
            // Without graphics there is nothing to draw on, so the loop ends, and a capture still
            // running is told to end at its next progress call.
            ended_ = true;
            return;
        }
        // The view draws itself again on the capture it shows.
        view_.showCapture(*shown_);
    }

    // On the text screen, graphics closed and opened again around it.
    void askForStop(bool onText) {
        closegraph();
        clearScreen();
        printFormatted("\n\t\t\tZAP LOGIC ANALYZER REPEAT STOP\n");
        if (onText && !decoding_.decodes()) {
            writeScreenRow(PROMPT_ROW, "NO DECODERS IN THIS PROGRAM - press any key");
            waitForAnyKey();
        } else if (onText) {
            writeScreenRow(PROMPT_ROW + 1, "a text of the annotations, as A finds it (D sets the decoders); none: Enter");
            // No value leaves the old stop in place; an empty text is a value and clears it.
            if (const std::optional<std::string> text = promptLine(1, PROMPT_ROW, "stop on text: ", 40))
                line_.stop.annotationText = *text;
        } else {
            writeScreenRow(PROMPT_ROW + 1, "channels such as 0,2-4 that the next capture must not change; none: Enter");
            for (;;) {
                const std::optional<std::string> text = promptLine(1, PROMPT_ROW, "stop on a change of: ", 40);
                if (!text) break;
                // Tested before parsing, since parseChannelList refuses an empty text.
                if (text->empty()) {
                    line_.stop.changedChannels = 0;
                    break;
                }
                if (const std::optional<std::uint16_t> channels = parseChannelList(*text, shown_->channelCount)) {
                    line_.stop.changedChannels = *channels;
                    break;
                }
                writeScreenRow(PROMPT_MESSAGE_ROW,
                               "CHANNELS 0 TO " + std::to_string(shown_->channelCount - 1) + ", AS 0,2-4");
            }
        }
        reopenGraphics();
    }

    void updateLine(bool now) {
        const std::int64_t time = monotonicNanoseconds();
        if (!now && time - lineShownAt_ < LINE_INTERVAL_NS) return;
        lineShownAt_ = time;
        line_.secondsSinceTrigger.reset();
        if (lastTrigger_ && capturing()) line_.secondsSinceTrigger = static_cast<double>(time - *lastTrigger_) / 1e9;
        view_.setOwnerLine(repeatLineText(line_));
    }

    AnalyzerState& state_;
    const std::function<ChannelNames(const Capture&)>& namesOf_;
    KeptDecoding decoding_;
    const RepeatObserver& observer_;
    SharedCapture latest_;
    SharedCapture previous_;
    SharedCapture shown_;
    SharedCapture keptShown_;
    std::map<const Capture*, int> numbers_;
    ChannelNames names_;
    // Members are built in the order of their declarations, not of the initializer list. The view
    // is built from shown_, names_ and decoding_, so those three must stay above it.
    TimingView view_;
    RepeatLine line_;
    RepeatReport report_;
    std::optional<std::int64_t> lastTrigger_;
    std::int64_t lineShownAt_ = 0;
    bool showingOlder_ = false;
    bool ended_ = false;
};

}  // namespace

bool repeatStopMet(const RepeatStop& stop, const Capture& capture, const Capture* previous, const Annotations& annotations) {
    if (!stop.annotationText.empty() && annotations.findText(-1, stop.annotationText)) return true;
    return stop.changedChannels != 0 && previous != nullptr && capturesDiffer(capture, *previous, stop.changedChannels);
}

// "0,2-4" sets bits 0, 2, 3 and 4, which is 0x1D. Spaces may stand before and after an entry but
// not around its dash. An empty entry, a trailing comma or a falling range such as 4-2 refuses the
// whole text.
std::optional<std::uint16_t> parseChannelList(const std::string& text, int channelCount) {
    std::uint16_t channels = 0;
    std::size_t at = 0;
    const auto number = [&]() -> std::optional<int> {
        std::size_t end = at;
        while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
        // With at most two digits stoi cannot overflow; 007 is refused even though its value would
        // be in range.
        if (end == at || end - at > 2) return std::nullopt;
        const int value = std::stoi(text.substr(at, end - at));
        at = end;
        if (value >= channelCount || value >= MAX_CHANNELS) return std::nullopt;
        return value;
    };
    for (;;) {
        while (at < text.size() && text[at] == ' ') ++at;
        const std::optional<int> low = number();
        if (!low) return std::nullopt;
        int high = *low;
        if (at < text.size() && text[at] == '-') {
            ++at;
            const std::optional<int> end = number();
            if (!end || *end < *low) return std::nullopt;
            high = *end;
        }
        for (int k = *low; k <= high; ++k) channels = static_cast<std::uint16_t>(channels | (1u << k));
        while (at < text.size() && text[at] == ' ') ++at;
        if (at == text.size()) return channels;
        if (text[at] != ',') return std::nullopt;
        ++at;
    }
}

// The way back from parseChannelList: 0x1D gives 0,2-4, and two neighbours such as 0 and 1 give
// 0-1. No channels give an empty text.
std::string channelListText(std::uint16_t channels) {
    std::string text;
    for (int k = 0; k < MAX_CHANNELS; ++k) {
        if ((channels >> k & 1) == 0) continue;
        int end = k;
        while (end + 1 < MAX_CHANNELS && (channels >> (end + 1) & 1) != 0) ++end;
        text += (text.empty() ? "" : ",") + std::to_string(k) + (end > k ? "-" + std::to_string(end) : "");
        k = end;
    }
    return text;
}

std::string repeatLineText(const RepeatLine& line) {
    std::string text = "REPEAT  CAPTURE " + std::to_string(line.captures);
    if (line.shown) text += " (SHOWING " + std::to_string(*line.shown) + ")";
    if (!line.problem.empty()) {
        text += "  STOPPED: " + singleByteText(line.problem);
    } else if (line.matched) {
        text += "  STOPPED ON " + std::string(line.stop.annotationText.empty() ? "A CHANGE" : "THE TEXT") + " - P: THE ONE BEFORE";
    } else {
        char since[32] = "-";
        if (line.secondsSinceTrigger) {
            const double s = *line.secondsSinceTrigger;
            // 1.23 becomes "1.2 s AGO" and 42.4 becomes "42 s AGO".
            if (s < 10.0) std::snprintf(since, sizeof since, "%.1f s AGO", s);
            else std::snprintf(since, sizeof since, "%.0f s AGO", s);
        }
        text += "  LAST TRIGGER " + std::string(since);
        if (line.waiting) text += "  WAITING";
    }
    // Before the stops, so a cut to the line's length never hides it.
    if (line.frozen) text += "  FROZEN";
    if (!line.matched && line.problem.empty()) {
        if (!line.stop.annotationText.empty()) text += "  UNTIL \"" + singleByteText(line.stop.annotationText) + "\"";
        if (line.stop.changedChannels != 0) text += "  UNTIL CHANGE " + channelListText(line.stop.changedChannels);
    }
    // 77 characters and the three dots make the 80 of LINE_LENGTH.
    if (text.size() > LINE_LENGTH) text = text.substr(0, LINE_LENGTH - 3) + "...";
    return text;
}

RepeatReport runRepeatMode(AnalyzerState& state, const std::function<ChannelNames(const Capture&)>& namesOf,
                           ProtocolDecoding* decoding, RepeatStop stop, const RepeatObserver& observer) {
    // The driver has to be registered before the graphics are opened with it. A failure of either
    // step returns an empty report and leaves the state's capture as it was.
    if (const int registered = registerbgidriver(&CGA_DRIVER_IMAGE); registered < 0) {
        showTimingGraphicsError(registered);
        return {};
    }
    if (const int code = openTimingGraphics(); code != 0) {
        showTimingGraphicsError(code);
        return {};
    }
    RepeatScreen screen(state, namesOf, decoding, std::move(stop), observer);
    try {
        return screen.run();
    } catch (...) {
        // The terminal must get its text screen back on every way out.
        closegraph();
        throw;
    }
}

}  // namespace zap
