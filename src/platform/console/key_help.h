#pragma once

#include <span>
#include <string_view>

#include "platform/console/key_bindings.h"

namespace zap {

// What `?` shows on every screen: the screen's keys, one line each, in
// place of the screen until Esc, which puts the screen back exactly as it
// was (PgUp and PgDn page a list longer than the screen).
void showKeyHelp(std::string_view title, std::span<const HelpLine> lines);

// The help screen's own keys.
enum class HelpKey { Close, PageUp, PageDown };
extern const std::span<const KeyBinding<HelpKey>> HELP_KEYS;

}  // namespace zap
