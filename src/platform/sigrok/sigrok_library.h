#pragma once

#include <string>

struct sr_context;

namespace zap {

// The field's hardware and file library (libsigrok), started once for the
// process. Its log is kept off the terminal; the first error it logged is
// the reason given when a call fails.

// False when this program was built without the library.
bool sigrokBuiltIn();

// The library's context, or null with the reason in problem.
sr_context* sigrokContext(std::string& problem);

// The first error the library logged since the last clear, or fallback
// with the library's words for code.
void clearSigrokLog();
std::string sigrokMessageOr(const std::string& fallback, int code);

}  // namespace zap
