/*
 * Matches a pressed key against a table of action keys; the table's order matters, since the first
 * matching entry wins.
 */
#include "views/view_action_keys.h"

namespace zap {

bool keyMatches(const ActionKey& entry, KeyWord key) {
    switch (entry.match) {
        case KeyMatch::Character: return characterOf(key) == entry.key;
        // Clearing bit 0x20 turns 'm' (0x6D) into 'M' (0x4D), so the table must hold the capital.
        case KeyMatch::Letter: return (characterOf(key) & 0xDFu) == entry.key;
        case KeyMatch::MainKeyboard: return key == keyWordForChar(static_cast<unsigned char>(entry.key));
        case KeyMatch::Word: return key == entry.key;
        case KeyMatch::ScanCode: return scanCodeOf(key) == scanCodeOf(entry.key);
    }
    return false;
}

const ActionKey* findActionKey(std::span<const ActionKey> keys, KeyWord key) {
    for (const ActionKey& entry : keys)
        if (keyMatches(entry, key)) return &entry;
    return nullptr;
}

}  // namespace zap
