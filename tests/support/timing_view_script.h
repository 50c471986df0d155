#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "model/capture.h"
#include "model/channel_names.h"
#include "platform/console/console_driver.h"
#include "support/scripted_console.h"
#include "views/timing_diagram.h"

namespace zap::testing {

// Runs the timing view on these keys, then Esc; a view that asks for more
// keys than the script holds fails the test.
inline void runTimingViewScript(ScriptedConsole& console, const std::vector<KeyWord>& keys, const Capture& capture,
                                const ChannelNames& names = defaultChannelNames(),
                                ProtocolDecoding* decoding = nullptr) {
    for (KeyWord k : keys) console.key(k);
    console.key(KEY_ESC);
    try {
        showTimingDiagram(capture, names, decoding);
    } catch (const ConsoleClosed&) {
        ADD_FAILURE() << "the view wanted more keys";
    }
}

}  // namespace zap::testing
