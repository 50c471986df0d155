#include "platform/console/key_decoder.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>

namespace zap {

namespace {

constexpr char ESC = '\033';

// Keys that terminals report with an xterm modifier number.
enum class ModifiableKey : std::uint8_t {
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10,
    Home, Up, PgUp, Left, Keypad5, Right, End, Down, PgDn, Insert, Delete,
};

struct NavigationWords {
    KeyWord plain;
    KeyWord ctrl;
    KeyWord alt;  // 0: the BIOS has none, the plain word is used
};

// BIOS words of the navigation keys, Home .. Delete in ModifiableKey order.
// Shift leaves them unchanged.
constexpr std::array<NavigationWords, 11> NAVIGATION_WORDS{{
    {KEY_HOME, 0x7700, 0x9700},
    {KEY_UP, 0x8D00, 0x9800},
    {KEY_PGUP, 0x8400, 0x9900},
    {KEY_LEFT, 0x7300, 0x9B00},
    {KEY_KEYPAD5, 0x8F00, 0},
    {KEY_RIGHT, 0x7400, 0x9D00},
    {KEY_END, 0x7500, 0x9F00},
    {KEY_DOWN, 0x9100, 0xA000},
    {KEY_PGDN, 0x7600, 0xA100},
    {0x5200, 0x9200, 0xA200},
    {0x5300, 0x9300, 0xA300},
}};

constexpr unsigned SHIFT = 1;
constexpr unsigned ALT = 2;
constexpr unsigned CTRL = 4;

constexpr KeyWord modifiedKeyWord(ModifiableKey key, unsigned modifiers) {
    const auto index = static_cast<int>(key);
    if (key <= ModifiableKey::F10)
        return functionKey(index + 1, (modifiers & SHIFT) != 0, (modifiers & CTRL) != 0, (modifiers & ALT) != 0);
    const NavigationWords& words = NAVIGATION_WORDS[static_cast<std::size_t>(index - static_cast<int>(ModifiableKey::Home))];
    if ((modifiers & ALT) != 0 && words.alt != 0) return words.alt;
    if ((modifiers & CTRL) != 0) return words.ctrl;
    return words.plain;
}

struct LiteralSequence {
    std::string_view bytes;
    KeyWord word;
};

// Sequences sent without a modifier number, from every terminal family we
// know of; which one sends which does not matter, none of them clash.
constexpr LiteralSequence LITERAL_SEQUENCES[] = {
    // Function keys: xterm/VTE SS3 and CSI forms, the Linux console, rxvt.
    {"\033OP", KEY_F1}, {"\033OQ", KEY_F2}, {"\033OR", KEY_F3}, {"\033OS", KEY_F4},
    {"\033[[A", KEY_F1}, {"\033[[B", KEY_F2}, {"\033[[C", KEY_F3}, {"\033[[D", KEY_F4}, {"\033[[E", KEY_F5},
    {"\033[11~", KEY_F1}, {"\033[12~", KEY_F2}, {"\033[13~", KEY_F3}, {"\033[14~", KEY_F4},
    {"\033[15~", KEY_F5}, {"\033[17~", KEY_F6}, {"\033[18~", KEY_F7}, {"\033[19~", KEY_F8},
    {"\033[20~", KEY_F9}, {"\033[21~", KEY_F10},
    // rxvt: Shift+F1..F10 share the codes other terminals give F11 and up.
    {"\033[23~", functionKey(1, true)}, {"\033[24~", functionKey(2, true)}, {"\033[25~", functionKey(3, true)},
    {"\033[26~", functionKey(4, true)}, {"\033[28~", functionKey(5, true)}, {"\033[29~", functionKey(6, true)},
    {"\033[31~", functionKey(7, true)}, {"\033[32~", functionKey(8, true)}, {"\033[33~", functionKey(9, true)},
    {"\033[34~", functionKey(10, true)},
    // rxvt: Ctrl+F1..F10 end in ^, Ctrl+Shift in @.
    {"\033[11^", functionKey(1, false, true)}, {"\033[12^", functionKey(2, false, true)},
    {"\033[13^", functionKey(3, false, true)}, {"\033[14^", functionKey(4, false, true)},
    {"\033[15^", functionKey(5, false, true)}, {"\033[17^", functionKey(6, false, true)},
    {"\033[18^", functionKey(7, false, true)}, {"\033[19^", functionKey(8, false, true)},
    {"\033[20^", functionKey(9, false, true)}, {"\033[21^", functionKey(10, false, true)},
    {"\033[11@", functionKey(1, true, true)}, {"\033[12@", functionKey(2, true, true)},
    {"\033[13@", functionKey(3, true, true)}, {"\033[14@", functionKey(4, true, true)},
    {"\033[15@", functionKey(5, true, true)}, {"\033[17@", functionKey(6, true, true)},
    {"\033[18@", functionKey(7, true, true)}, {"\033[19@", functionKey(8, true, true)},
    {"\033[20@", functionKey(9, true, true)}, {"\033[21@", functionKey(10, true, true)},
    // Navigation keys, cursor and application modes.
    {"\033[A", KEY_UP}, {"\033[B", KEY_DOWN}, {"\033[C", KEY_RIGHT}, {"\033[D", KEY_LEFT},
    {"\033OA", KEY_UP}, {"\033OB", KEY_DOWN}, {"\033OC", KEY_RIGHT}, {"\033OD", KEY_LEFT},
    {"\033[H", KEY_HOME}, {"\033[F", KEY_END}, {"\033OH", KEY_HOME}, {"\033OF", KEY_END},
    {"\033[1~", KEY_HOME}, {"\033[4~", KEY_END}, {"\033[7~", KEY_HOME}, {"\033[8~", KEY_END},
    {"\033[5~", KEY_PGUP}, {"\033[6~", KEY_PGDN}, {"\033[2~", 0x5200}, {"\033[3~", 0x5300},
    // rxvt: Shift+arrows a..d, Ctrl+arrows SS3 a..d, Shift+ and Ctrl+ editing keys.
    {"\033[a", KEY_UP}, {"\033[b", KEY_DOWN}, {"\033[c", KEY_RIGHT}, {"\033[d", KEY_LEFT},
    {"\033Oa", 0x8D00}, {"\033Ob", 0x9100}, {"\033Oc", 0x7400}, {"\033Od", 0x7300},
    {"\033[7$", KEY_HOME}, {"\033[8$", KEY_END}, {"\033[5$", KEY_PGUP}, {"\033[6$", KEY_PGDN},
    {"\033[2$", 0x5200}, {"\033[3$", 0x5300},
    {"\033[7^", 0x7700}, {"\033[8^", 0x7500}, {"\033[5^", 0x8400}, {"\033[6^", 0x7600},
    {"\033[2^", 0x9200}, {"\033[3^", 0x9300},
    // Keypad 5 with Num Lock off: xterm, VTE, application keypad, Linux console.
    {"\033[E", KEY_KEYPAD5}, {"\033OE", KEY_KEYPAD5}, {"\033Ou", KEY_KEYPAD5}, {"\033[G", KEY_KEYPAD5},
    // Application keypad: Enter and the keys with their keypad scan codes.
    {"\033OM", KEY_ENTER},
    {"\033Op", 0x5230}, {"\033Oq", 0x4F31}, {"\033Or", 0x5032}, {"\033Os", 0x5133}, {"\033Ot", 0x4B34},
    {"\033Ov", 0x4D36}, {"\033Ow", 0x4737}, {"\033Ox", 0x4838}, {"\033Oy", 0x4939},
    {"\033On", 0x532E}, {"\033Ok", 0x4E2B}, {"\033Om", 0x4A2D}, {"\033Oj", 0x372A}, {"\033Oo", 0x352F},
};

// Sequences with an xterm modifier number; '_' stands for it.
struct TemplateSequence {
    std::string_view bytes;
    ModifiableKey key;
};

constexpr TemplateSequence TEMPLATE_SEQUENCES[] = {
    {"\033[1;_P", ModifiableKey::F1}, {"\033[1;_Q", ModifiableKey::F2},
    {"\033[1;_R", ModifiableKey::F3}, {"\033[1;_S", ModifiableKey::F4},
    {"\033O1;_P", ModifiableKey::F1}, {"\033O1;_Q", ModifiableKey::F2},
    {"\033O1;_R", ModifiableKey::F3}, {"\033O1;_S", ModifiableKey::F4},
    {"\033O_P", ModifiableKey::F1}, {"\033O_Q", ModifiableKey::F2},
    {"\033O_R", ModifiableKey::F3}, {"\033O_S", ModifiableKey::F4},
    {"\033[11;_~", ModifiableKey::F1}, {"\033[12;_~", ModifiableKey::F2},
    {"\033[13;_~", ModifiableKey::F3}, {"\033[14;_~", ModifiableKey::F4},
    {"\033[15;_~", ModifiableKey::F5}, {"\033[17;_~", ModifiableKey::F6},
    {"\033[18;_~", ModifiableKey::F7}, {"\033[19;_~", ModifiableKey::F8},
    {"\033[20;_~", ModifiableKey::F9}, {"\033[21;_~", ModifiableKey::F10},
    {"\033[1;_A", ModifiableKey::Up}, {"\033[1;_B", ModifiableKey::Down},
    {"\033[1;_C", ModifiableKey::Right}, {"\033[1;_D", ModifiableKey::Left},
    {"\033[1;_H", ModifiableKey::Home}, {"\033[1;_F", ModifiableKey::End},
    {"\033[1;_E", ModifiableKey::Keypad5},
    {"\033[1;_~", ModifiableKey::Home}, {"\033[4;_~", ModifiableKey::End},
    {"\033[2;_~", ModifiableKey::Insert}, {"\033[3;_~", ModifiableKey::Delete},
    {"\033[5;_~", ModifiableKey::PgUp}, {"\033[6;_~", ModifiableKey::PgDn},
};

// xterm modifier numbers: 1 + Shift + 2*Alt + 4*Ctrl.
constexpr std::string_view MODIFIER_DIGITS = "2345678";

constexpr std::size_t MAX_SEQUENCE_LENGTH = 8;

struct KeySequence {
    std::array<char, MAX_SEQUENCE_LENGTH> storage{};
    std::size_t length = 0;
    KeyWord word = 0;

    constexpr std::string_view bytes() const { return {storage.data(), length}; }
};

constexpr std::size_t KEY_SEQUENCE_COUNT =
    std::size(LITERAL_SEQUENCES) + std::size(TEMPLATE_SEQUENCES) * MODIFIER_DIGITS.size();

// The literal sequences and every template expanded for each modifier number:
// one flat table the decoder matches against.
constexpr std::array<KeySequence, KEY_SEQUENCE_COUNT> expandKeySequences() {
    std::array<KeySequence, KEY_SEQUENCE_COUNT> table{};
    std::size_t n = 0;
    for (const LiteralSequence& literal : LITERAL_SEQUENCES) {
        KeySequence& entry = table[n++];
        for (char c : literal.bytes) entry.storage[entry.length++] = c;
        entry.word = literal.word;
    }
    for (const TemplateSequence& pattern : TEMPLATE_SEQUENCES) {
        for (std::size_t m = 0; m < MODIFIER_DIGITS.size(); ++m) {
            KeySequence& entry = table[n++];
            for (char c : pattern.bytes) entry.storage[entry.length++] = c == '_' ? MODIFIER_DIGITS[m] : c;
            entry.word = modifiedKeyWord(pattern.key, static_cast<unsigned>(m + 1));
        }
    }
    return table;
}

constexpr auto KEY_SEQUENCES = expandKeySequences();

// No sequence may be a prefix of another, or the longer could never win.
// Sorted, a prefix comes right before the sequences it starts.
constexpr bool sequencesAreDistinct() {
    auto sorted = KEY_SEQUENCES;
    std::sort(sorted.begin(), sorted.end(), [](const KeySequence& a, const KeySequence& b) { return a.bytes() < b.bytes(); });
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        const std::string_view a = sorted[i].bytes();
        if (a.size() < 2 || a[0] != ESC) return false;
        if (i + 1 < sorted.size() && sorted[i + 1].bytes().starts_with(a)) return false;
    }
    return true;
}
static_assert(sequencesAreDistinct(), "two key sequences clash");

// BIOS words of control characters that do not follow the Ctrl+letter rule.
struct ControlKey {
    unsigned char byte;
    KeyWord word;
};
constexpr ControlKey CONTROL_KEYS[] = {
    {'\r', KEY_ENTER}, {'\n', KEY_ENTER}, {0x7F, KEY_BACKSPACE}, {'\b', KEY_BACKSPACE}, {'\t', KEY_TAB},
    {0x1C, 0x2B1C}, {0x1D, 0x1B1D}, {0x1E, 0x071E}, {0x1F, 0x0C1F},
};

// Alt with a character: no character, the key's scan code; the digit row
// and - = have codes of their own.
KeyWord altWordForChar(unsigned char c) {
    if (c >= '1' && c <= '9') return static_cast<KeyWord>((0x78 + (c - '1')) << 8);
    if (c == '0') return 0x8100;
    if (c == '-') return 0x8200;
    if (c == '=') return 0x8300;
    if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c - 'A' + 'a');
    return altKeyWord(c);
}

bool isParameterByte(char c) { return c >= 0x30 && c <= 0x3F; }
bool isIntermediateByte(char c) { return c >= 0x20 && c <= 0x2F; }
bool isFinalByte(char c) { return c >= 0x40 && c <= 0x7E; }

struct Decoding {
    bool final;  // the Esc timeout ran out: nothing more will come for these bytes
    bool repliesExpected;  // a query is out: the start of a reply is taken as one
    std::vector<KeyWord>& keys;
    TerminalReport& report;
    std::deque<MouseEvent>& mouse;
    bool abandonedReply = false;
};

// Byte counts returned by the decoders; 0 means "wait for more bytes".
constexpr std::size_t WAIT = 0;

std::size_t decodePlainByte(unsigned char c, Decoding& d) {
    for (const ControlKey& control : CONTROL_KEYS) {
        if (control.byte == c) {
            d.keys.push_back(control.word);
            return 1;
        }
    }
    // NUL has no key on the PC.
    if (c == 0) return 1;
    // Bytes of UTF-8 or other 8-bit characters pass as characters without a
    // scan code, one key word each, for the file-name prompt to put together.
    d.keys.push_back(keyWordForChar(c));
    return 1;
}

// Parameters and intermediates beyond this are no sequence a terminal sends
// as a key or a reply: what came is dropped, and its rest after it, rather
// than kept waiting.
constexpr std::size_t LONGEST_UNKNOWN_SEQUENCE = 256;

// An unknown CSI sequence is dropped whole: parameters, intermediates, final.
std::size_t skipControlSequence(std::string_view bytes, Decoding& d) {
    std::size_t i = 2;
    if (bytes.size() > 2 && bytes[2] == '[') {
        // Linux console function keys: ESC [ [ and one letter.
        if (bytes.size() < 4) return d.final ? bytes.size() : WAIT;
        return 4;
    }
    while (i < bytes.size() && i < LONGEST_UNKNOWN_SEQUENCE && isParameterByte(bytes[i])) ++i;
    while (i < bytes.size() && i < LONGEST_UNKNOWN_SEQUENCE && isIntermediateByte(bytes[i])) ++i;
    if (i == LONGEST_UNKNOWN_SEQUENCE) {
        // Its rest goes the way of an abandoned reply's.
        d.abandonedReply = true;
        return i;
    }
    if (i == bytes.size()) {
        if (!d.final) return WAIT;
        if (i == 2) {
            d.keys.push_back(altWordForChar('['));
            return 2;
        }
        return bytes.size();
    }
    if (isFinalByte(bytes[i])) return i + 1;
    // Broken off by another byte: drop what came so far, decode that byte next.
    if (i == 2) {
        d.keys.push_back(altWordForChar('['));
        return 2;
    }
    return i;
}

std::size_t skipSingleShift(std::string_view bytes, Decoding& d) {
    std::size_t i = 2;
    while (i < bytes.size() && ((bytes[i] >= '0' && bytes[i] <= '9') || bytes[i] == ';')) ++i;
    if (i == bytes.size()) {
        if (!d.final) return WAIT;
        if (i == 2) {
            d.keys.push_back(altWordForChar('O'));
            return 2;
        }
        return bytes.size();
    }
    if (isFinalByte(bytes[i])) return i + 1;
    if (i == 2) {
        d.keys.push_back(altWordForChar('O'));
        return 2;
    }
    return i;
}

struct KeyMatch {
    const KeySequence* longest = nullptr;  // the longest key sequence the bytes start with
    bool couldGrow = false;                // the bytes are the start of a longer one
};

KeyMatch matchKeySequence(std::string_view bytes) {
    KeyMatch match;
    for (const KeySequence& entry : KEY_SEQUENCES) {
        const std::string_view candidate = entry.bytes();
        if (candidate.size() <= bytes.size()) {
            if (bytes.substr(0, candidate.size()) == candidate &&
                (match.longest == nullptr || candidate.size() > match.longest->length))
                match.longest = &entry;
        } else if (candidate.substr(0, bytes.size()) == bytes) {
            match.couldGrow = true;
        }
    }
    return match;
}

std::size_t decodeEscape(std::string_view bytes, Decoding& d) {
    if (bytes.size() == 1) {
        if (!d.final) return WAIT;
        d.keys.push_back(KEY_ESC);
        return 1;
    }
    // Replies first, as no key starts the way they do once they are whole.
    const ReplyMatch reply = matchTerminalReply(bytes, d.report);
    if (reply.status == ReplyStatus::Complete) {
        if (reply.mouse) {
            d.keys.push_back(KEY_MOUSE);
            d.mouse.push_back(*reply.mouse);
        }
        return reply.length;
    }
    // Longest match; while the bytes could still become a longer sequence, wait.
    const KeyMatch key = matchKeySequence(bytes);
    if ((key.couldGrow || reply.status == ReplyStatus::Partial) && !d.final) return WAIT;
    if (reply.status == ReplyStatus::Partial && (!key.couldGrow || d.repliesExpected)) {
        // The start of a reply that did not come whole in time: none of it
        // is a key, nor is the rest of it if that comes after all.
        d.abandonedReply = true;
        return bytes.size();
    }
    if (key.longest != nullptr) {
        d.keys.push_back(key.longest->word);
        return key.longest->length;
    }
    const unsigned char second = static_cast<unsigned char>(bytes[1]);
    if (second == '[') return skipControlSequence(bytes, d);
    if (second == 'O') return skipSingleShift(bytes, d);
    if (second >= 0x20 && second <= 0x7E) {
        d.keys.push_back(altWordForChar(second));
        return 2;
    }
    // ESC followed by ESC or another control byte: Esc, then that byte.
    d.keys.push_back(KEY_ESC);
    return 1;
}

}  // namespace

void KeyDecoder::decodePending(bool final, std::vector<KeyWord>& keys) {
    Decoding d{final, repliesExpected_, keys, report_, mouse_};
    std::size_t used = 0;
    while (used < pending_.size()) {
        const std::string_view rest = std::string_view(pending_).substr(used);
        if (droppingReplyTail_) {
            // The rest of an abandoned reply: its parameters and final byte.
            const char c = rest[0];
            if (isParameterByte(c) || isIntermediateByte(c)) {
                ++used;
                continue;
            }
            droppingReplyTail_ = false;
            if (isFinalByte(c)) {
                ++used;
                continue;
            }
        }
        const std::size_t n = rest[0] == ESC ? decodeEscape(rest, d) : decodePlainByte(static_cast<unsigned char>(rest[0]), d);
        if (n == WAIT) break;
        used += n;
        if (d.abandonedReply) {
            droppingReplyTail_ = true;
            d.abandonedReply = false;
        }
    }
    pending_.erase(0, used);
}

void KeyDecoder::feed(std::string_view bytes, std::vector<KeyWord>& keys) {
    pending_.append(bytes);
    decodePending(false, keys);
}

void KeyDecoder::flush(std::vector<KeyWord>& keys) { decodePending(true, keys); }

std::optional<MouseEvent> KeyDecoder::takeMouseEvent() {
    if (mouse_.empty()) return std::nullopt;
    const MouseEvent event = mouse_.front();
    mouse_.pop_front();
    return event;
}

bool KeyDecoder::waitingForReply() const {
    if (pending_.empty()) return false;
    if (repliesExpected_ && pending_ == "\033") return true;
    TerminalReport scratch;
    if (matchTerminalReply(pending_, scratch).status != ReplyStatus::Partial) return false;
    return repliesExpected_ || !matchKeySequence(pending_).couldGrow;
}

}  // namespace zap
