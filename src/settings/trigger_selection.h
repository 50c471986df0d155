#pragma once

namespace zap {

// F1: edits the low bytes of triggerPattern and triggerDontCare bit by bit.
void editTrigger();

}  // namespace zap
