/*
 * Builds key scripts as plain vectors, so typed text and repeated keys can be joined with + into
 * one list.
 */
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/console/key_words.h"

namespace zap::testing {

// The keys that type text; '\r' is Enter.
inline std::vector<KeyWord> typed(const std::string& text) {
    std::vector<KeyWord> keys;
    // The cast stops characters above 127 from going negative where char is signed.
    for (char c : text) keys.push_back(c == '\r' ? KEY_ENTER : keyWordForChar(static_cast<unsigned char>(c)));
    return keys;
}

inline std::vector<KeyWord> operator+(std::vector<KeyWord> a, const std::vector<KeyWord>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// n must not be negative, since the cast would make -1 a huge count.
inline std::vector<KeyWord> times(int n, KeyWord key) { return std::vector<KeyWord>(static_cast<std::size_t>(n), key); }

}  // namespace zap::testing
