/*
 * Searches blocks of samples for the trigger. A setting selects one of three table rows, and the
 * row's make function builds a matcher for one capture. The caller then passes it each block in
 * order through find(), since matchers remember the previous sample from block to block.
 * LevelsAndEdges judges a sample against the one before it, while HeldAndPulse also counts held
 * samples and follows a pulse.
 */
#include "acquire/stream_trigger.h"

#include <array>

namespace zap {

namespace {

// Every condition at one sample: the level channels and the level after
// each edge in (word & mask) == value, and each edge channel changed from
// the sample before.
class LevelsAndEdges : public StreamTriggerMatcher {
public:
    explicit LevelsAndEdges(const StreamTriggerSetting& setting) {
        // High on channel 0, Falling on 1 and X on 2 give value_ 1, mask_ 3 and edges_ 2. An edge
        // channel also enters mask_, with its level after the edge.
        for (int channel = 0; channel < setting.channelCount && channel < MAX_CHANNELS; ++channel) {
            const auto bit = static_cast<std::uint16_t>(1u << channel);
            switch (setting.conditions[static_cast<std::size_t>(channel)]) {
                case TriggerCondition::High: value_ |= bit; [[fallthrough]];
                case TriggerCondition::Low: mask_ |= bit; break;
                case TriggerCondition::Rising: value_ |= bit; [[fallthrough]];
                case TriggerCondition::Falling:
                    mask_ |= bit;
                    edges_ |= bit;
                    break;
                case TriggerCondition::DontCare: break;
            }
        }
        // Before the first sample there is none to change from: it reads
        // as the level after the edge, so the first sample is no edge.
        previous_ = value_;
    }

    std::optional<std::size_t> find(const std::uint8_t* bytes, std::size_t samples, int unitSize,
                                    std::size_t from) override {
        if (samples == 0) return std::nullopt;
        const auto word = [&](std::size_t i) -> std::uint16_t {
            const std::uint8_t* p = bytes + i * static_cast<std::size_t>(unitSize);
            return unitSize == 1 ? p[0] : static_cast<std::uint16_t>(p[0] | (p[1] << 8));
        };
        // Read before the next line overwrites previous_. When the search starts inside the block,
        // the sample just before that point is the one to compare with.
        std::uint16_t previous = from == 0 ? previous_ : word(std::min(from, samples) - 1);
        // Updated even if the search is not armed yet, so an edge on the border to the next block
        // is still seen.
        previous_ = word(samples - 1);
        if (from >= samples) return std::nullopt;
        // No mask bit means no edge bit either: with all X the first armed sample fires.
        if (mask_ == 0) return from;
        if (unitSize == 1) return scan<1>(bytes, samples, from, previous);
        return scan<2>(bytes, samples, from, previous);
    }

private:
    // The sample size is a template argument, so the loop does not have to decide it anew for each
    // sample.
    template <int UNIT>
    std::optional<std::size_t> scan(const std::uint8_t* bytes, std::size_t samples, std::size_t from,
                                    std::uint16_t previous) const {
        for (std::size_t i = from; i < samples; ++i) {
            const std::uint8_t* p = bytes + i * UNIT;
            const auto w = static_cast<std::uint16_t>(UNIT == 1 ? p[0] : (p[0] | (p[1] << 8)));
            // The first test already demands the level after the edge, so a changed bit can only
            // have moved the right way. For Rising on channel 0, 0 then 1 fires; 1 then 1 does
            // not.
            if ((w & mask_) == value_ && ((w ^ previous) & edges_) == edges_) return i;
            previous = w;
        }
        return std::nullopt;
    }

    // Bits of value_ and edges_ are also set in mask_; a value_ bit outside it could never match.
    std::uint16_t mask_ = 0;
    std::uint16_t value_ = 0;
    std::uint16_t edges_ = 0;
    std::uint16_t previous_ = 0;
};

// Sample by sample, carrying the hold's run and the pulse channel's
// current pulse across blocks, as the sampling handler does for the port.
class HeldAndPulse : public StreamTriggerMatcher {
public:
    // A hold of 0 counts as 1. Without withPulse, a pulse in the setting is ignored.
    HeldAndPulse(const StreamTriggerSetting& setting, bool withPulse)
        : hold_(setting.holdSamples < 1 ? 1 : setting.holdSamples), pulse_(withPulse ? setting.pulse : PulseSamples{}) {
        for (int channel = 0; channel < setting.channelCount && channel < MAX_CHANNELS; ++channel) {
            const auto bit = static_cast<std::uint16_t>(1u << channel);
            switch (setting.conditions[static_cast<std::size_t>(channel)]) {
                case TriggerCondition::High: value_ |= bit; [[fallthrough]];
                case TriggerCondition::Low: mask_ |= bit; break;
                case TriggerCondition::Rising: value_ |= bit; [[fallthrough]];
                case TriggerCondition::Falling:
                    mask_ |= bit;
                    edges_ |= bit;
                    break;
                case TriggerCondition::DontCare: break;
            }
        }
        // As in LevelsAndEdges, the first sample then shows no change towards the level after an
        // edge.
        previous_ = value_;
        if (pulse_.used()) {
            // A channel the input does not have shows no pulse.
            if (pulse_.channel >= setting.channelCount || pulse_.channel >= MAX_CHANNELS) never_ = true;
            else pulseBit_ = static_cast<std::uint16_t>(1u << pulse_.channel);
        }
    }

    std::optional<std::size_t> find(const std::uint8_t* bytes, std::size_t samples, int unitSize,
                                    std::size_t from) override {
        std::optional<std::size_t> found;
        // Starts at 0 and not at from, because samples before the armed point count towards the
        // hold. from only decides which hit may be reported.
        for (std::size_t i = 0; i < samples; ++i) {
            const std::uint8_t* p = bytes + i * static_cast<std::size_t>(unitSize);
            const auto w = static_cast<std::uint16_t>(unitSize == 1 ? p[0] : (p[0] | (p[1] << 8)));
            const bool held = conditionsHeld(progress_.held, (w & mask_) == value_,
                                             ((w ^ previous_) & edges_) == edges_, hold_);
            bool fires = held;
            if (pulse_.used()) fires = held && pulse_.fits(pulseEndedAt(progress_.pulse, ((w & pulseBit_) != 0) != pulse_.low));
            previous_ = w;
            if (fires && i >= from && !never_) {
                // The rest of the block stays unread, so the state stands at the trigger sample;
                // the capture makes no further search after a hit.
                found = i;
                break;
            }
        }
        return found;
    }

private:
    std::uint32_t hold_;
    PulseSamples pulse_;
    std::uint16_t mask_ = 0;
    std::uint16_t value_ = 0;
    std::uint16_t edges_ = 0;
    std::uint16_t previous_ = 0;
    std::uint16_t pulseBit_ = 0;
    // Set when the pulse's channel is beyond the input's; find() then reports nothing, whatever
    // the levels do.
    bool never_ = false;
    TriggerProgress progress_;
};

// The functions below pick rows by index, so a new row belongs at the end.
const std::array<StreamTriggerKind, 3> KINDS{{
    {"levels", "0, 1, X, R and F on each channel at one sample",
     [](const StreamTriggerSetting& setting) -> std::unique_ptr<StreamTriggerMatcher> {
         return std::make_unique<LevelsAndEdges>(setting);
     }},
    {"hold", "the levels and edges, then the levels held for N samples in a row",
     [](const StreamTriggerSetting& setting) -> std::unique_ptr<StreamTriggerMatcher> {
         return std::make_unique<HeldAndPulse>(setting, false);
     }},
    {"pulse", "the end of a high or low pulse on one channel shorter or longer than a width, the levels held there",
     [](const StreamTriggerSetting& setting) -> std::unique_ptr<StreamTriggerMatcher> {
         return std::make_unique<HeldAndPulse>(setting, true);
     }},
}};

}  // namespace

std::span<const StreamTriggerKind> streamTriggerKinds() { return KINDS; }

const StreamTriggerKind& levelsAndEdgesTrigger() { return KINDS[0]; }

const StreamTriggerKind& streamTriggerKindFor(const StreamTriggerSetting& setting) {
    // The pulse is tested first because its matcher applies the hold as well, while the hold row
    // drops the pulse. A hold of 3 alone takes row 1, with a pulse row 2.
    if (setting.pulse.used()) return KINDS[2];
    return setting.holdSamples > 1 ? KINDS[1] : KINDS[0];
}

}  // namespace zap
