// The key decoder: byte sequences as terminals send them, and the PC key
// codes they must become.
#include "keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using con::KeyDecoder;
using Keys = std::vector<int>;

constexpr int X = con::key::kExtended;  // an extended key's first code
using namespace con::scan;

struct Case {
    const char* name;
    std::string bytes;
    bool then_timeout;  // no further byte came within the decoder's wait
    Keys keys;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

const Case kCases[] = {
    // Arrows in the normal (CSI) and the application (SS3) form.
    {"csi_arrows", "\x1b[A\x1b[B\x1b[C\x1b[D", false, {X, kUp, X, kDown, X, kRight, X, kLeft}},
    {"ss3_arrows", "\x1bOA\x1bOB\x1bOC\x1bOD", false, {X, kUp, X, kDown, X, kRight, X, kLeft}},
    // Modifiers count as the plain key.
    {"ctrl_right", "\x1b[1;5C", false, {X, kRight}},
    {"shift_left_ss3", "\x1bO2D", false, {X, kLeft}},
    {"ctrl_delete", "\x1b[3;5~", false, {X, kDelete}},
    // Home and End in all their forms.
    {"home_end",
     "\x1b[H\x1b[F\x1bOH\x1bOF\x1b[1~\x1b[4~\x1b[7~\x1b[8~",
     false,
     {X, kHome, X, kEnd, X, kHome, X, kEnd, X, kHome, X, kEnd, X, kHome, X, kEnd}},
    {"ins_del_pgup_pgdn",
     "\x1b[2~\x1b[3~\x1b[5~\x1b[6~",
     false,
     {X, kInsert, X, kDelete, X, kPgUp, X, kPgDn}},
    {"f1_f4_ss3", "\x1bOP\x1bOQ\x1bOR\x1bOS", false, {X, 59, X, 60, X, 61, X, 62}},
    {"f1_f4_csi_tilde", "\x1b[11~\x1b[12~\x1b[13~\x1b[14~", false, {X, 59, X, 60, X, 61, X, 62}},
    {"f1_shifted_csi", "\x1b[1;2P", false, {X, 59}},
    {"f5_f12",
     "\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~\x1b[23~\x1b[24~",
     false,
     {X, 63, X, 64, X, 65, X, 66, X, 67, X, 68, X, kF11, X, kF12}},
    {"linux_console_f1_f5", "\x1b[[A\x1b[[E", false, {X, 59, X, 63}},
    {"linux_console_f2_f4", "\x1b[[B\x1b[[C\x1b[[D", false, {X, 60, X, 61, X, 62}},
    {"linux_console_unknown_letter", "\x1b[[Fz", false, {'z'}},
    {"f2_f4_shifted_csi", "\x1b[1;2Q\x1b[1;2R\x1b[1;2S", false, {X, 60, X, 61, X, 62}},
    {"home_end_modified",
     "\x1b[1;5H\x1b[1;2F\x1b[7;5~\x1b[8^",
     false,
     {X, kHome, X, kEnd, X, kHome, X, kEnd}},
    // The gaps in the VT220's numbering, and no number at all, are no key.
    {"tilde_gaps", "\x1b[16~\x1b[22~\x1b[0~\x1b[~\x1b[25~", false, {}},
    {"leading_zero_number", "\x1b[03~\x1b[011~", false, {X, kDelete, X, 59}},
    {"shift_tab", "\x1b[Z", false, {X, 15}},
    // rxvt's own forms of modified keys.
    {"rxvt_modified",
     "\x1b[2$\x1b[3^\x1b[5@\x1b[c\x1bOd",
     false,
     {X, kInsert, X, kDelete, X, kPgUp, X, kRight, X, kLeft}},
    {"rxvt_arrows",
     "\x1b[a\x1b[b\x1b[d\x1bOa\x1bOb\x1bOc",
     false,
     {X, kUp, X, kDown, X, kLeft, X, kUp, X, kDown, X, kRight}},
    // Esc alone, told apart by the timeout only.
    {"esc_waits", "\x1b", false, {}},
    {"lone_esc", "\x1b", true, {27}},
    {"esc_esc", "\x1b\x1b", true, {27, 27}},
    {"esc_then_enter", "\x1b\r", false, {27, 13}},
    // Enter, Tab, Backspace.
    {"cr", "\r", false, {13}},
    {"lf", "\n", false, {13}},
    {"crlf_is_one_enter", "\r\n", false, {13}},
    {"two_enters", "\r\r\n\n", false, {13, 13, 13}},
    {"tab", "\t", false, {9}},
    {"backspace", "\x7f\x08", false, {8, 8}},
    {"letters", "sah", false, {'s', 'a', 'h'}},
    {"ctrl_space_dropped", std::string("a\0b", 3), false, {'a', 'b'}},
    // Typed UTF-8 becomes code page 437 where it can.
    {"umlauts", "\xc3\xbc\xc3\xa4\xc3\x9f", false, {0x81, 0x84, 0xE1}},
    {"box_char", "\xe2\x95\x94", false, {0xC9}},
    {"not_in_cp437",
     "\xe2\x82\xac"
     "a",
     false,
     {'a'}},
    {"broken_utf8",
     "\xc3"
     "a\xff"
     "b",
     false,
     {'a', 'b'}},
    {"utf8_cut_by_timeout", "\xc3", true, {}},
    // Nothing of an unknown sequence leaks out as letters.
    {"bracketed_paste_mark", "\x1b[200~x\x1b[201~", false, {'x'}},
    // Mouse reports, which a program that crashed may have left switched
    // on: nothing of them is a key, whatever their payload bytes look like.
    {"x10_mouse_click", "\x1b[M a\r\x1b[M#a\rs", false, {'s'}},
    {"x10_mouse_payload_like_keys", "\x1b[Mhas\x1b[M\t\x1b\x1bz", false, {'z'}},
    {"x10_mouse_wide_window",
     "\x1b[M \xff\xc3"
     "h",
     false,
     {'h'}},
    {"x10_mouse_cut_by_timeout", "\x1b[M a", true, {}},
    {"utf8_1005_mouse",
     "\x1b[M \xc2\x84\xc3\xa1"
     "a",
     false,
     {'a'}},
    {"utf8_1005_mouse_last_is_wide", "\x1b[M a\xc2\x84z", false, {'z'}},
    {"sgr_mouse", "\x1b[<0;12;5M\x1b[<0;12;5m", false, {}},
    {"rxvt_1015_mouse", "\x1b[32;65;13M\x1b[35;1;1Mh", false, {'h'}},
    {"focus_events", "\x1b[I\x1b[O", false, {}},
    {"cursor_report", "\x1b[12;40R", false, {}},
    {"mode_report", "\x1b[1;2$y\x1b[?7;1$y", false, {}},
    {"unknown_tilde", "\x1b[99~", false, {}},
    {"unknown_ss3", "\x1bOz", false, {}},
    {"alt_letter", "\x1bx", false, {}},
    {"overlong_csi",
     "\x1b[" + std::string(100, '1') +
         "A"
         "q",
     false,
     {'q'}},
    {"csi_cut_by_timeout", "\x1b[1;5", true, {}},
    {"csi_broken_by_control", "\x1b[1\rz", false, {13, 'z'}},
    {"keypad_application", "\x1bOM\x1bOp\x1bOy\x1bOk", false, {13, '0', '9', '+'}},
    {"keypad_operators", "\x1bOj\x1bOl\x1bOm\x1bOn\x1bOo", false, {'*', ',', '-', '.', '/'}},
    {"keypad_modified", "\x1bO5M\x1bO2q", false, {13, '1'}},
    // Control strings are swallowed whole, whatever letters they hold.
    {"apc_to_st", "\x1b_apc\x1b\\s", false, {'s'}},
    {"osc_to_bel", "\x1b]0;a title\x07h", false, {'h'}},
    {"dcs_to_st", "\x1bP1$r0;1m\x1b\\", false, {}},
    {"pm_and_sos", "\x1b^pm\x1b\\\x1bXsos\x1b\\a", false, {'a'}},
    {"string_cancelled", "\x1b]ab\x18s\x1b_cd\x1ah", false, {'s', 'h'}},
    {"string_broken_by_escape", "\x1b]abc\x1b[C", false, {X, 77}},
    {"string_cut_by_timeout", "\x1b]0;tit", true, {}},
    {"overlong_string_dropped", "\x1b_" + std::string(4097, 'a') + "s", false, {'s'}},
};

class KeyDecoderTable : public testing::TestWithParam<Case> {};

Keys decode(const Case& c, bool byte_by_byte) {
    KeyDecoder dec;
    Keys keys;
    if (byte_by_byte) {
        for (char b : c.bytes) dec.feed(std::string_view(&b, 1), keys);
    } else {
        dec.feed(c.bytes, keys);
    }
    if (c.then_timeout) dec.timeout(keys);
    return keys;
}

TEST_P(KeyDecoderTable, WholeRead) {
    EXPECT_EQ(decode(GetParam(), false), GetParam().keys);
}

// A terminal's bytes may come in any number of reads.
TEST_P(KeyDecoderTable, ByteByByte) {
    EXPECT_EQ(decode(GetParam(), true), GetParam().keys);
}

INSTANTIATE_TEST_SUITE_P(Sequences, KeyDecoderTable, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The wait before timeout(): after a lone Esc, longer inside a sequence,
// none when nothing is pending; a finished key leaves nothing.
TEST(KeyDecoder, WaitFollowsState) {
    KeyDecoder dec;
    Keys keys;
    EXPECT_EQ(dec.wait_ms(), 0);
    dec.feed("\x1b", keys);
    EXPECT_EQ(dec.wait_ms(), KeyDecoder::kEscTimeoutMs);
    // Long enough for an arrow key split by a slow link.
    EXPECT_GE(KeyDecoder::kEscTimeoutMs, 250);
    dec.feed("[", keys);
    EXPECT_GT(dec.wait_ms(), KeyDecoder::kEscTimeoutMs);
    dec.feed("C", keys);
    EXPECT_FALSE(dec.pending());
    EXPECT_EQ(keys, (Keys{X, kRight}));
    // After a timeout the next sequence decodes normally.
    dec.feed("\x1b[1;", keys);
    dec.timeout(keys);
    dec.feed("\x1b[D", keys);
    EXPECT_EQ(keys, (Keys{X, kRight, X, kLeft}));
}

}  // namespace
