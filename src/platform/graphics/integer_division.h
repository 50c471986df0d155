#pragma once

namespace zap {

// Division rounding towards minus infinity, for pixel positions left of 0.
constexpr int floorDiv(int a, int b) { return a / b - (a % b != 0 && (a < 0) != (b < 0) ? 1 : 0); }
constexpr int ceilDiv(int a, int b) { return -floorDiv(-a, b); }

}  // namespace zap
