/*
 * Tests key presses against bindings and puts the bound keys into words for help. The match kind
 * decides which part of a key word counts, both when matching and when naming, so a binding's key
 * must be given in the form its kind expects. For help, names and texts run in parallel, and
 * neighbours that share a text become one line with their names joined.
 */
#include "platform/console/key_bindings.h"

#include <array>
#include <cstring>

namespace zap {

namespace {

struct NamedKey {
    KeyWord word;
    const char* name;
};

// Keys without a character to show, by the word (or scan code) they come as.
constexpr std::array<NamedKey, 26> NAMED_KEYS{{
    {KEY_F1, "F1"},       {KEY_F2, "F2"},       {KEY_F3, "F3"},         {KEY_F4, "F4"},     {KEY_F5, "F5"},
    {KEY_F6, "F6"},       {KEY_F7, "F7"},       {KEY_F8, "F8"},         {KEY_F9, "F9"},     {KEY_F10, "F10"},
    {KEY_HOME, "Home"},   {KEY_UP, "Up"},       {KEY_PGUP, "PgUp"},     {KEY_LEFT, "Left"}, {KEY_KEYPAD5, "keypad 5"},
    {KEY_RIGHT, "Right"}, {KEY_END, "End"},     {KEY_DOWN, "Down"},     {KEY_PGDN, "PgDn"}, {0x5300, "Delete"},
    {0x5200, "Insert"},   {KEY_ENTER, "Enter"}, {KEY_ESC, "Esc"},       {KEY_BACKSPACE, "Backspace"},
    {KEY_TAB, "Tab"},     {KEY_CTRL_C, "Ctrl-C"},
}};

std::string characterName(unsigned character) {
    switch (character) {
        case ' ': return "Space";
        case '\r': return "Enter";
        case 0x1B: return "Esc";
        case '\b':
        case 0x7F: return "Backspace";
        case '\t': return "Tab";
        default: break;
    }
    // Code 3 gives 'A' + 3 - 1, so Ctrl-C; Backspace, Tab and Enter also lie in this range and
    // were named above.
    if (character >= 1 && character <= 26) return std::string("Ctrl-") + static_cast<char>('A' + character - 1);
    if (character < 0x20 || character >= 0x7F) return "?";
    return std::string(1, static_cast<char>(character));
}

bool oneCharacter(const std::string& name) { return name.size() == 1; }

// "0 1 2 ... 9" as "0..9"; other names as they are, a space between.
std::string joinedNames(std::span<const std::string> names) {
    std::string joined;
    for (std::size_t k = 0; k < names.size();) {
        std::size_t end = k + 1;
        // Grows the run while each name is one character and one code above the last, so end stops
        // just past it.
        while (end < names.size() && oneCharacter(names[k]) && oneCharacter(names[end]) &&
               names[end][0] == names[end - 1][0] + 1)
            ++end;
        // The same key twice (Backspace as ^H and as DEL) is named once.
        if (k > 0 && names[k] == names[k - 1] && end == k + 1) {
            k = end;
            continue;
        }
        if (!joined.empty()) joined += ' ';
        if (end - k >= 3) {
            joined += names[k] + ".." + names[end - 1];
        } else {
            joined += names[k];
            // A run of two is not shortened: only its first name was written, so end steps back
            // and the second gets its own turn.
            end = k + 1;
        }
        k = end;
    }
    return joined;
}

}  // namespace

bool keyMatches(KeyMatch match, KeyWord bound, KeyWord key) {
    switch (match) {
        case KeyMatch::Character: return characterOf(key) == bound;
        // Clearing bit 0x20 folds case: 'q' (0x71) becomes 'Q' (0x51). The bound letter must
        // therefore be upper case.
        case KeyMatch::Letter: return (characterOf(key) & 0xDFu) == bound;
        case KeyMatch::TypedLetter:
            // The scan code must also be that letter's own, so the same character arriving with
            // another scan code does not match.
            return (characterOf(key) & 0xDFu) == bound && scanCodeOf(key) == scanCodeForChar(static_cast<unsigned char>(bound));
        case KeyMatch::MainKeyboard: return key == keyWordForChar(static_cast<unsigned char>(bound));
        case KeyMatch::Word: return key == bound;
        case KeyMatch::ScanCode: return scanCodeOf(key) == scanCodeOf(bound);
        case KeyMatch::Any: return true;
    }
    return false;
}

std::string keyName(KeyMatch match, KeyWord key) {
    switch (match) {
        case KeyMatch::Character:
        case KeyMatch::Letter:
        case KeyMatch::TypedLetter:
        case KeyMatch::MainKeyboard: return characterName(key);
        case KeyMatch::Any: return "any other key";
        case KeyMatch::Word:
        case KeyMatch::ScanCode: break;
    }
    for (const NamedKey& named : NAMED_KEYS) {
        // By scan code, entries whose word carries a character are passed over, since their name
        // belongs to the character.
        if (match == KeyMatch::Word ? named.word == key : scanCodeOf(named.word) == scanCodeOf(key) && characterOf(named.word) == 0)
            return named.name;
    }
    if (match == KeyMatch::Word && characterOf(key) != 0) return characterName(characterOf(key));
    return "?";
}

void appendHelpLines(std::vector<HelpLine>& lines, std::span<const std::string> names, std::span<const char* const> helps) {
    for (std::size_t k = 0; k < names.size() && k < helps.size();) {
        std::size_t end = k + 1;
        // The null checks come before strcmp, which must not be given null; a key with null help
        // thus forms a group of its own.
        while (end < names.size() && end < helps.size() && helps[end] != nullptr && helps[k] != nullptr &&
               std::strcmp(helps[end], helps[k]) == 0)
            ++end;
        // Null or empty help keeps a key out of the list. Ten digits sharing one text give a
        // single line named 0..9.
        if (helps[k] != nullptr && *helps[k] != '\0') lines.push_back({joinedNames(names.subspan(k, end - k)), helps[k]});
        k = end;
    }
}

}  // namespace zap
