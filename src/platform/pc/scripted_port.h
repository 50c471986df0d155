#pragma once

#include <cstdint>

namespace zap {

bool scriptedPortActive();
// The next byte of the list (its last byte once the list is used up).
std::uint8_t nextScriptedByte();

}  // namespace zap
