/*
 * Feeds raw terminal bytes to KeyDecoder and compares the key words, the waiting state and the
 * terminal reports that come out. One table of byte strings drives three tests: whole reads, reads
 * cut at each position, and a single burst. The rest cover what a terminal sends in answer to
 * queries, which shares its opening bytes with keys and must not turn into typing. Throughout,
 * feed() appends to the caller's vector and flush() plays the part of the timeout that settles an
 * unfinished sequence.
 */
#include "platform/console/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zap {
namespace {

// A key word holds the scan code in its high byte and the character in its low byte: 's' is
// 0x1F73, while Alt+s keeps the scan code with no character, 0x1F00.
struct DecoderCase {
    const char* name;
    // A std::string rather than a C string, because one case contains a NUL byte and passes its
    // length of 2 explicitly.
    std::string bytes;
    std::vector<KeyWord> keys;
};

const std::vector<DecoderCase>& decoderCases() {
    // The number after the semicolon is one more than a sum of Shift 1, Alt 2 and Ctrl 4. So 17;8
    // is F6 with all three held; Alt wins, and the result is Alt+F1's 0x6800 plus 5, 0x6D00. The
    // literal before "A" in the 8-bit case is split because a hex escape would otherwise take the
    // A as another digit.
    static const std::vector<DecoderCase> cases = {
        // Function keys in every form terminals use.
        {"F1-F4 SS3", "\033OP\033OQ\033OR\033OS", {0x3B00, 0x3C00, 0x3D00, 0x3E00}},
        {"F1-F5 Linux console", "\033[[A\033[[B\033[[C\033[[D\033[[E", {0x3B00, 0x3C00, 0x3D00, 0x3E00, 0x3F00}},
        {"F1-F4 CSI tilde", "\033[11~\033[12~\033[13~\033[14~", {0x3B00, 0x3C00, 0x3D00, 0x3E00}},
        {"F5-F10", "\033[15~\033[17~\033[18~\033[19~\033[20~\033[21~", {0x3F00, 0x4000, 0x4100, 0x4200, 0x4300, 0x4400}},
        {"Shift F1 F5 F10", "\033[1;2P\033[15;2~\033[21;2~", {0x5400, 0x5800, 0x5D00}},
        {"Ctrl F1 F10", "\033[1;5P\033[21;5~", {0x5E00, 0x6700}},
        {"Alt F1 F10", "\033[1;3P\033[21;3~", {0x6800, 0x7100}},
        {"Ctrl+Shift counts as Ctrl, Alt wins over both", "\033[1;6Q\033[17;8~\033[1;4S", {0x5F00, 0x6D00, 0x6B00}},
        {"SS3 with 1;m", "\033O1;2P\033O1;5S", {0x5400, 0x6100}},
        {"SS3 with m only", "\033O2P\033O3R", {0x5400, 0x6A00}},
        {"rxvt Shift F1-F10", "\033[23~\033[24~\033[25~\033[26~\033[28~\033[29~\033[31~\033[32~\033[33~\033[34~",
         {0x5400, 0x5500, 0x5600, 0x5700, 0x5800, 0x5900, 0x5A00, 0x5B00, 0x5C00, 0x5D00}},
        {"rxvt Ctrl F1 F5 F10", "\033[11^\033[15^\033[21^", {0x5E00, 0x6200, 0x6700}},
        {"rxvt Ctrl+Shift F1 F10", "\033[11@\033[21@", {0x5E00, 0x6700}},
        // Navigation keys.
        {"Home End all forms", "\033[1~\033[4~\033[H\033[F\033OH\033OF\033[7~\033[8~",
         {0x4700, 0x4F00, 0x4700, 0x4F00, 0x4700, 0x4F00, 0x4700, 0x4F00}},
        {"PgUp PgDn", "\033[5~\033[6~", {0x4900, 0x5100}},
        {"arrows CSI", "\033[A\033[B\033[C\033[D", {0x4800, 0x5000, 0x4D00, 0x4B00}},
        {"arrows SS3", "\033OA\033OB\033OC\033OD", {0x4800, 0x5000, 0x4D00, 0x4B00}},
        {"Shift arrow is the arrow, Ctrl arrows have their own words", "\033[1;2A\033[1;5D\033[1;5C", {0x4800, 0x7300, 0x7400}},
        {"keypad 5", "\033[E\033OE\033Ou\033[G", {0x4C00, 0x4C00, 0x4C00, 0x4C00}},
        // Plain keys.
        {"Enter CR LF keypad", "\r\n\033OM", {0x1C0D, 0x1C0D, 0x1C0D}},
        {"Backspace DEL BS", "\x7f\b", {0x0E08, 0x0E08}},
        {"Tab and Ctrl-C", "\t\x03", {0x0F09, 0x2E03}},
        {"printable with scan codes", "sS01xX ", {0x1F73, 0x1F53, 0x0B30, 0x0231, 0x2D78, 0x2D58, 0x3920}},
        {"punctuation keeps its key", "-_/?", {0x0C2D, 0x0C5F, 0x352F, 0x353F}},
        {"Alt+letter either case", "\033s\033S\033x", {0x1F00, 0x1F00, 0x2D00}},
        {"Alt+digit", "\0331\0330", {0x7800, 0x8100}},
        {"lone Esc", "\033", {0x011B}},
        {"Esc Esc", "\033\033", {0x011B, 0x011B}},
        {"Esc then Enter", "\033\r", {0x011B, 0x1C0D}},
        {"Alt+[ and Alt+O when nothing follows", "\033[", {0x1A00}},
        {"Alt+O", "\033O", {0x1800}},
        // What must never turn into characters.
        {"unknown CSI dropped whole", "\033[99;9z\033[200~a", {0x1E61}},
        {"unknown SS3 dropped whole", "\033OZ\033O9;9Xb", {0x3062}},
        {"meta modifier unknown", "\033[1;9P\033[15;10~", {}},
        {"cut off by next key", "\033[1;\033OP", {0x3B00}},
        {"unfinished sequence at timeout", "\033[15", {}},
        {"8-bit and UTF-8 bytes pass without a scan code", "\xc3\xa9\x9b" "A", {0x00C3, 0x00A9, 0x009B, 0x1E41}},
        {"Esc before a UTF-8 character is Esc", "\033\xc3\xa9", {0x011B, 0x00C3, 0x00A9}},
        {"NUL dropped", std::string("\0z", 2), {0x2C7A}},
        {"device attributes reply swallowed", "\033[?62;4;22c\033[?1;2c", {}},
    };
    return cases;
}

// The flush matters for input that ends undecided: a lone Esc becomes 0x011B only there, and an
// unfinished "ESC [ 15" is discarded.
std::vector<KeyWord> decodeAll(const std::string& bytes) {
    KeyDecoder decoder;
    std::vector<KeyWord> keys;
    decoder.feed(bytes, keys);
    decoder.flush(keys);
    return keys;
}

TEST(KeyDecoderTest, DecodesEveryCaseInOneRead) {
    for (const auto& c : decoderCases()) {
        EXPECT_EQ(decodeAll(c.bytes), c.keys) << c.name;
    }
}

TEST(KeyDecoderTest, SplitReadsGiveTheSameKeys) {
    // A read can end anywhere inside a sequence.
    for (const auto& c : decoderCases()) {
        // Starts at 1 and stops before the full size so that both halves hold at least one byte.
        // There is no flush between them, since a read boundary by itself must not count as a
        // timeout.
        for (std::size_t cut = 1; cut < c.bytes.size(); ++cut) {
            KeyDecoder decoder;
            std::vector<KeyWord> keys;
            decoder.feed(c.bytes.substr(0, cut), keys);
            decoder.feed(c.bytes.substr(cut), keys);
            decoder.flush(keys);
            EXPECT_EQ(keys, c.keys) << c.name << " cut at " << cut;
        }
        KeyDecoder decoder;
        std::vector<KeyWord> keys;
        // A string built from a count and a byte keeps the NUL case intact, which a C string would
        // lose.
        for (char byte : c.bytes) decoder.feed(std::string(1, byte), keys);
        decoder.flush(keys);
        EXPECT_EQ(keys, c.keys) << c.name << " byte by byte";
    }
}

TEST(KeyDecoderTest, BurstOfCompleteKeysDecodesWithoutTimeout) {
    std::string burst;
    std::vector<KeyWord> expected;
    for (const auto& c : decoderCases()) {
        KeyDecoder alone;
        std::vector<KeyWord> ignored;
        // Left unflushed on purpose: waiting() then tells whether the case needs the timeout to
        // finish.
        alone.feed(c.bytes, ignored);
        // Cases that end waiting for the timeout would join the next case.
        if (alone.waiting()) continue;
        // Bytes and expected keys are extended together, so skipping a case leaves the two in
        // step.
        burst += c.bytes;
        expected.insert(expected.end(), c.keys.begin(), c.keys.end());
    }
    KeyDecoder decoder;
    std::vector<KeyWord> keys;
    decoder.feed(burst, keys);
    // Complete sequences must not leave the decoder waiting, or the last key of a burst would be
    // delayed until the timeout.
    EXPECT_FALSE(decoder.waiting());
    EXPECT_EQ(keys, expected);
}

TEST(KeyDecoderTest, PrefixesWaitForTheTimeout) {
    // Each of these could still grow into a longer key sequence, so producing a key now would be
    // premature.
    for (const char* prefix : {"\033", "\033[", "\033O", "\033[1", "\033[1;", "\033[1;5", "\033[15", "\033[[", "\033O1;"}) {
        KeyDecoder decoder;
        std::vector<KeyWord> keys;
        decoder.feed(prefix, keys);
        // Adding 1 skips the Esc byte, so a failure message does not send a control sequence to
        // the terminal that shows it.
        EXPECT_TRUE(keys.empty()) << prefix + 1;
        EXPECT_TRUE(decoder.waiting()) << prefix + 1;
        decoder.flush(keys);
        EXPECT_FALSE(decoder.waiting());
    }
    KeyDecoder decoder;
    std::vector<KeyWord> keys;
    // The 'a' is handed out at once although an undecided Esc follows it. That Esc then joins "OQ"
    // from the next read and makes F2, 0x3C00.
    decoder.feed("a\033", keys);
    EXPECT_EQ(keys, std::vector<KeyWord>{0x1E61});
    decoder.feed("OQ", keys);
    EXPECT_EQ(keys, (std::vector<KeyWord>{0x1E61, 0x3C00}));
}

TEST(KeyDecoderTest, DeviceAttributesTellWhetherSixelIsThere) {
    struct Reply {
        const char* bytes;
        // Three states: no complete reply yet, a reply that lists attribute 4, and a reply that
        // does not.
        std::optional<bool> sixel;
    };
    const Reply replies[] = {
        {"", std::nullopt},
        {"\033[?62;4;22c", true},
        {"\033[?4c", true},
        {"\033[?1;2c", false},
        {"\033[?62;22;44c", false},   // 44 is not 4
        {"\033[?1;2;4", std::nullopt},  // not finished yet
    };
    for (const Reply& r : replies) {
        KeyDecoder decoder;
        std::vector<KeyWord> keys;
        decoder.feed(r.bytes, keys);
        // The first case is an empty string, where stepping over a leading Esc would go past the
        // terminator.
        EXPECT_EQ(decoder.sixelReported(), r.sixel) << r.bytes + (*r.bytes ? 1 : 0);
        EXPECT_TRUE(keys.empty());
    }
}

// Both replies give the height before the width, while PixelSize takes the width first: "6;20;10t"
// becomes PixelSize{10, 20}. A leading 6 reports the cell and a leading 4 the window.
TEST(KeyDecoderTest, PixelSizeRepliesAreTakenAndNeverKeys) {
    struct Reply {
        const char* bytes;
        std::optional<PixelSize> cell;
        std::optional<PixelSize> window;
        std::vector<KeyWord> keys;
    };
    // The cases pin the accepted edges: a cell 64 wide and 128 high is taken but a height of 129
    // is not, and a window of 16384 each way is taken. A zero or a missing number gives no size.
    // The eleven-digit number does not fit a 32-bit int, so digits have to be gathered without
    // overflowing.
    const Reply replies[] = {
        {"\033[6;20;10t", PixelSize{10, 20}, std::nullopt, {}},
        {"\033[4;500;800t", std::nullopt, PixelSize{800, 500}, {}},
        {"a\033[6;16;8tb", PixelSize{8, 16}, std::nullopt, {0x1E61, 0x3062}},
        {"\033[6;0;8t", std::nullopt, std::nullopt, {}},
        {"\033[6;16t", std::nullopt, std::nullopt, {}},
        {"\033[6;16;8", std::nullopt, std::nullopt, {}},  // not finished yet
        {"\033[8;25;80t", std::nullopt, std::nullopt, {}},  // a size in cells: not asked for
        // Sizes no terminal has are no answer, however large.
        {"\033[6;128;64t", PixelSize{64, 128}, std::nullopt, {}},
        {"\033[6;300;500t", std::nullopt, std::nullopt, {}},
        {"\033[6;129;64t", std::nullopt, std::nullopt, {}},
        {"\033[4;16384;16384t", std::nullopt, PixelSize{16384, 16384}, {}},
        {"\033[4;100000;100000t", std::nullopt, std::nullopt, {}},
        {"\033[4;2147483647;2147483647t", std::nullopt, std::nullopt, {}},
        {"\033[6;99999999999;8t", std::nullopt, std::nullopt, {}},
    };
    for (const Reply& r : replies) {
        KeyDecoder decoder;
        std::vector<KeyWord> keys;
        decoder.feed(r.bytes, keys);
        EXPECT_EQ(decoder.terminalReport().cellPixels, r.cell) << r.bytes + 1;
        EXPECT_EQ(decoder.terminalReport().windowPixels, r.window) << r.bytes + 1;
        // Keys typed around a reply survive it: in the third case 'a' and 'b' come out and the
        // bytes between them do not.
        EXPECT_EQ(keys, r.keys) << r.bytes + 1;
    }
}

TEST(KeyDecoderTest, TheLargestSixelImageIsTakenFromItsReply) {
    struct Reply {
        const char* bytes;
        std::optional<PixelSize> limit;
    };
    // Here the width comes first, unlike in the cell and window replies. The number after the 2 is
    // a status: 0 comes with a size, and the 3 marks a failure that leaves the limit unset.
    const Reply replies[] = {
        {"\033[?2;0;1000;1000S", PixelSize{1000, 1000}},
        {"\033[?2;0;4096;2048S", PixelSize{4096, 2048}},
        {"\033[?2;3;0S", std::nullopt},  // failure: nothing told
        {"\033[?2;0;100000;100000S", std::nullopt},
        {"\033[?2;0;2147483647;2147483647S", std::nullopt},
        {"\033[?1;0;256S", std::nullopt},  // colour registers: not asked for
    };
    for (const Reply& r : replies) {
        KeyDecoder decoder;
        std::vector<KeyWord> keys;
        decoder.feed(r.bytes, keys);
        EXPECT_EQ(decoder.terminalReport().sixelLimit, r.limit) << r.bytes + 1;
        EXPECT_TRUE(keys.empty()) << r.bytes + 1;
        // A refused reply is still consumed up to its final letter, so nothing of it is left to
        // spoil the next key.
        EXPECT_FALSE(decoder.waiting()) << r.bytes + 1;
    }
}

// "ESC [ 6 ; 2" can still end as Shift+PgDn, so it gets the short wait unless a query is out. One
// more digit, as in "6;20", settles it as a reply. With a query out even a lone Esc may be the
// start of an answer, whereas "ESC [ 1 ; 5" fits none of the replies and stays a key.
TEST(KeyDecoderTest, TheStartOfAReplyWaitsLongerThanAKey) {
    struct Case {
        const char* bytes;
        bool expected;  // a query is out
        bool waitsForReply;
    };
    const Case cases[] = {
        {"\033[?62;", false, true},
        {"\033[?", false, true},
        {"\033[6;20", false, true},
        {"\033[6;2", false, false},  // still Shift+PgDn's start
        {"\033[6;2", true, true},
        {"\033[", false, false},
        {"\033[", true, true},
        {"\033", false, false},
        {"\033", true, true},
        {"\033[1;5", true, false},  // no reply starts so
        {"\033O", true, false},
    };
    for (const Case& c : cases) {
        KeyDecoder decoder;
        decoder.expectReplies(c.expected);
        std::vector<KeyWord> keys;
        decoder.feed(c.bytes, keys);
        EXPECT_TRUE(keys.empty()) << c.bytes + 1;
        EXPECT_EQ(decoder.waitingForReply(), c.waitsForReply) << c.bytes + 1 << (c.expected ? " expected" : "");
    }
}

// After a timeout inside a reply the decoder remembers that a tail may follow and drops it. With
// "ESC [ ? 6" given up, the later "2;4c" disappears and the x after it is the key 0x2D78. Enter or
// a new Esc also ends the dropping and is itself decoded, so a tail that breaks off does not
// swallow the next key.
TEST(KeyDecoderTest, AReplyGivenUpIsNoKeysNorIsItsRest) {
    struct Case {
        const char* name;
        bool expected;
        const char* head;  // then the timeout runs out
        const char* rest;
        std::vector<KeyWord> keys;
    };
    const Case cases[] = {
        {"device attributes", false, "\033[?6", "2;4cx", {0x2D78}},
        {"cell size", false, "\033[6;20", ";10tx", {0x2D78}},
        {"rest ended by Enter", false, "\033[?6", "2;\r", {KEY_ENTER}},
        {"rest ended by a key's sequence", false, "\033[?6", "2\033OP", {KEY_F1}},
        {"a key's start while a query is out", true, "\033[", "?62;4cx", {0x2D78}},
        {"the same with no query out is Alt+[", false, "\033[", "x", {0x1A00, 0x2D78}},
    };
    for (const Case& c : cases) {
        KeyDecoder decoder;
        decoder.expectReplies(c.expected);
        std::vector<KeyWord> keys;
        decoder.feed(c.head, keys);
        decoder.flush(keys);
        // The query is over before the tail arrives, so dropping it must rest on what the flush
        // recorded and not on this flag.
        decoder.expectReplies(false);
        decoder.feed(c.rest, keys);
        decoder.flush(keys);
        EXPECT_EQ(keys, c.keys) << c.name;
        // Joined together, the device attributes pieces would list attribute 4, but a reply that
        // was given up must not report it.
        EXPECT_FALSE(decoder.terminalReport().sixel) << c.name;
    }
    // Once the rest can no longer come, keys are keys again.
    KeyDecoder decoder;
    std::vector<KeyWord> keys;
    // A '2' could be part of the awaited tail, so it counts as typing only after
    // stopDroppingReplyTail().
    decoder.feed("\033[?6", keys);
    decoder.flush(keys);
    EXPECT_TRUE(decoder.droppingReplyTail());
    decoder.stopDroppingReplyTail();
    decoder.feed("2", keys);
    EXPECT_EQ(keys, std::vector<KeyWord>{0x0332});
}

TEST(KeyDecoderTest, AnEndlessSequenceIsDroppedNotKept) {
    KeyDecoder decoder;
    std::vector<KeyWord> keys;
    decoder.feed("\033[", keys);
    // Parameters with no final letter: after 2000 such bytes the decoder must have let go without
    // any flush, which keeps what it holds bounded.
    for (int i = 0; i < 1000; ++i) decoder.feed("1;", keys);
    EXPECT_FALSE(decoder.waiting());
    EXPECT_TRUE(keys.empty());
}

}  // namespace
}  // namespace zap
