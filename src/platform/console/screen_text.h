#pragma once

#include <string>
#include <string_view>

namespace zap {

// Text from elsewhere (a decoder's name or annotation, in UTF-8) as the
// screens' single-byte characters: each character beyond ASCII shows as '?'.
std::string singleByteText(std::string_view utf8);

}  // namespace zap
