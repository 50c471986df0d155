#pragma once

#include <gtest/gtest.h>

#include "model/analyzer_state.h"
#include "support/scripted_console.h"

namespace zap::testing {

// A test on the all-zero record of process start, with a scripted console.
class FreshStateTest : public ::testing::Test {
protected:
    FreshStateTest() { resetAnalyzerStateForTests(); }
    ~FreshStateTest() override { resetAnalyzerStateForTests(); }
    AnalyzerState& state() { return analyzerState(); }
    ScriptedConsole console;
};

}  // namespace zap::testing
