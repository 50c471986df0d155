#pragma once

namespace zap {

// The default handler of vector 08h: counts one tick and ends the interrupt.
void biosTickHandler();

}  // namespace zap
