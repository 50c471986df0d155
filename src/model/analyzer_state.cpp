/*
 * Holds the one record that all callers share by reference, and puts it back for tests.
 */
#include "model/analyzer_state.h"

namespace zap {

namespace {
AnalyzerState theState;
}

AnalyzerState& analyzerState() { return theState; }

void resetAnalyzerStateForTests() {
    // Field by field, because the atomic makes the record unassignable; a new field needs its line
    // here.
    theState.portAddress = 0;
    theState.timerDivisor = 0;
    theState.settings = CaptureSettings{};
    theState.capture = Capture{};
    theState.channelNamesLine.reset();
    theState.input = InputChoice{};
}

}  // namespace zap
