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
        std::uint16_t previous = from == 0 ? previous_ : word(std::min(from, samples) - 1);
        previous_ = word(samples - 1);
        if (from >= samples) return std::nullopt;
        if (mask_ == 0) return from;
        if (unitSize == 1) return scan<1>(bytes, samples, from, previous);
        return scan<2>(bytes, samples, from, previous);
    }

private:
    template <int UNIT>
    std::optional<std::size_t> scan(const std::uint8_t* bytes, std::size_t samples, std::size_t from,
                                    std::uint16_t previous) const {
        for (std::size_t i = from; i < samples; ++i) {
            const std::uint8_t* p = bytes + i * UNIT;
            const auto w = static_cast<std::uint16_t>(UNIT == 1 ? p[0] : (p[0] | (p[1] << 8)));
            if ((w & mask_) == value_ && ((w ^ previous) & edges_) == edges_) return i;
            previous = w;
        }
        return std::nullopt;
    }

    std::uint16_t mask_ = 0;
    std::uint16_t value_ = 0;
    std::uint16_t edges_ = 0;
    std::uint16_t previous_ = 0;
};

const std::array<StreamTriggerKind, 1> KINDS{{
    {"levels", "0, 1, X, R and F on each channel at one sample",
     [](const StreamTriggerSetting& setting) -> std::unique_ptr<StreamTriggerMatcher> {
         return std::make_unique<LevelsAndEdges>(setting);
     }},
}};

}  // namespace

std::span<const StreamTriggerKind> streamTriggerKinds() { return KINDS; }

const StreamTriggerKind& levelsAndEdgesTrigger() { return KINDS[0]; }

}  // namespace zap
