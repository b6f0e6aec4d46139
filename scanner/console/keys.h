// The keyboard as the PC delivered it, decoded from what a terminal sends.
//
// A terminal sends most keys as escape sequences (ESC [ C, ESC O C,
// ESC [ 3 ~, ESC [ 1 ; 5 C ...) and a lone Esc as the same first byte, so
// the decoder is fed bytes and, separately, the news that no further byte
// came for a while. Control strings (OSC, DCS, APC, PM and SOS: ESC ] ...
// up to BEL or ESC \) are no keys and are swallowed whole, and so are mouse
// reports in every encoding (X10's ESC [ M and three bytes, its UTF-8 form,
// SGR's ESC [ < ... M, rxvt's ESC [ b ; x ; y M): a program that crashed
// may have left mouse tracking on. Which sequence is which key is a table
// (key_sequences.h); the decoder is its reader: it tells where a sequence
// ends and reduces it to the table's bare form. It holds no file
// descriptor and no clock; the terminal console drives it, the unit tests
// feed it byte strings.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "pc_codes.h"  // the key and scan codes the decoder produces

namespace con {

class KeyDecoder {
  public:
    // How long to wait for the rest of a sequence before calling timeout().
    // Esc has no meaning in the program, so a long wait after it costs the
    // user nothing, while a short one splits an arrow key that a slow link
    // (ssh across continents, a satellite hop: round trips of 300 to 600 ms)
    // delivers in two parts into a lone Esc and letters. Half a second
    // covers such links; curses waits a whole second by default. Once a
    // sequence has begun, more of it is sure to come: the wait is longer.
    static constexpr int kEscTimeoutMs = 500;
    static constexpr int kTailTimeoutMs = 1000;
    // A control string longer than this is dropped and decoding goes on,
    // so that a lost terminator cannot swallow every later key.
    static constexpr size_t kMaxStringBytes = 4096;

    // Decodes `bytes`; every finished key is appended to `keys` as PC key
    // codes (an extended key as 0 and its scan code).
    void feed(std::string_view bytes, std::vector<int>& keys);

    // No byte came within wait_ms(): a pending Esc becomes the Esc key, an
    // unfinished sequence is dropped whole.
    void timeout(std::vector<int>& keys);

    // Milliseconds to wait for more bytes before timeout(), 0 when nothing
    // is pending.
    int wait_ms() const;
    bool pending() const { return state_ != State::ground; }

  private:
    enum class State {
        ground,
        esc,
        csi,
        csi_ignore,
        linux_fkey,
        ss3,
        utf8,
        string,
        string_esc,
        mouse,
    };

    void byte(unsigned char b, std::vector<int>& keys);
    void ground(unsigned char b, std::vector<int>& keys);
    void drop_sequence_then(unsigned char b, std::vector<int>& keys);
    void finish_csi(unsigned char final_byte, std::vector<int>& keys);
    void finish_ss3(unsigned char final_byte, std::vector<int>& keys);
    void mouse_payload(unsigned char b, std::vector<int>& keys);

    State state_ = State::ground;
    bool after_cr_ = false;  // a LF right after CR is the same Enter
    std::string params_;     // parameter bytes of the sequence being read
    std::string utf8_;       // bytes of the UTF-8 character being read
    size_t utf8_len_ = 0;
    size_t string_len_ = 0;    // bytes of the control string swallowed so far
    int mouse_left_ = 0;       // payload characters of a mouse report still to come
    bool mouse_lead_ = false;  // the last payload byte may begin a UTF-8 character
};

}  // namespace con
