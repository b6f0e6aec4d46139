#include "keys.h"

#include "cp437.h"
#include "key_sequences.h"
#include "text.h"

namespace con {

namespace {

constexpr size_t kMaxParams = 32;  // longer is no key: skip to its end

void extended(std::vector<int>& keys, int code) {
    keys.push_back(key::kExtended);
    keys.push_back(code);
}

// Hands out the key of a sequence in its bare form; nothing where the
// table has none.
void look_up(std::string_view bare, std::vector<int>& keys) {
    for (const KeySequence& seq : key_sequences::kTable) {
        if (seq.bytes != bare) continue;
        if (seq.extended) {
            extended(keys, seq.code);
        } else {
            keys.push_back(seq.code);
        }
        return;
    }
}

// Parameters "n;m;..." without private markers; false if there are other bytes.
bool plain_params(const std::string& p) {
    for (char c : p) {
        if (!((c >= '0' && c <= '9') || c == ';')) return false;
    }
    return true;
}

int first_param(const std::string& p) {
    int n = 0;
    for (char c : p) {
        if (c == ';') break;
        n = n * 10 + (c - '0');
        if (n > 9999) return -1;
    }
    return n;
}

}  // namespace

void KeyDecoder::feed(std::string_view bytes, std::vector<int>& keys) {
    for (char c : bytes) byte(static_cast<unsigned char>(c), keys);
}

void KeyDecoder::timeout(std::vector<int>& keys) {
    if (state_ == State::esc) keys.push_back(key::kEsc);
    state_ = State::ground;
    params_.clear();
    utf8_.clear();
    mouse_lead_ = false;
}

int KeyDecoder::wait_ms() const {
    switch (state_) {
        case State::ground:
            return 0;
        case State::esc:
            return kEscTimeoutMs;
        default:
            return kTailTimeoutMs;
    }
}

void KeyDecoder::byte(unsigned char b, std::vector<int>& keys) {
    switch (state_) {
        case State::ground:
            ground(b, keys);
            return;
        case State::esc:
            if (b == '[') {
                state_ = State::csi;
                params_.clear();
            } else if (b == 'O') {
                state_ = State::ss3;
                params_.clear();
            } else if (b == ']' || b == 'P' || b == '_' || b == '^' || b == 'X') {
                state_ = State::string;  // OSC, DCS, APC, PM, SOS
                string_len_ = 0;
            } else if (b == 0x1B) {
                keys.push_back(key::kEsc);  // Esc, Esc: the first one stood alone
            } else if (b >= 0x20 && b < 0x7F) {
                state_ = State::ground;  // Alt with a key: no PC key we use
            } else {
                // Esc followed by a control or a non-ASCII byte: two keys.
                keys.push_back(key::kEsc);
                state_ = State::ground;
                ground(b, keys);
            }
            return;
        case State::csi:
        case State::csi_ignore:
            if (b == '$' && state_ == State::csi && !params_.empty() &&
                params_.find_first_not_of("0123456789") == std::string::npos) {
                // rxvt ends its shifted CSI n keys with '$' instead of '~'
                // (a report such as CSI 1 ; 2 $ y has more than one number).
                state_ = State::ground;
                finish_csi('~', keys);
                params_.clear();
            } else if (b >= 0x20 && b <= 0x3F) {
                if (params_.size() >= kMaxParams) state_ = State::csi_ignore;
                if (state_ == State::csi) params_.push_back(static_cast<char>(b));
            } else if (b >= 0x40 && b <= 0x7E) {
                const bool usable = state_ == State::csi;
                state_ = State::ground;
                if (usable) finish_csi(b, keys);
                params_.clear();
            } else {
                drop_sequence_then(b, keys);
            }
            return;
        case State::linux_fkey:
            // The Linux console's F1..F5: ESC [ [ and one letter.
            state_ = State::ground;
            if (b < 0x20 || b >= 0x7F) {
                byte(b, keys);
            } else {
                const char bare[] = {'\x1b', '[', '[', static_cast<char>(b)};
                look_up(std::string_view(bare, sizeof bare), keys);
            }
            return;
        case State::ss3:
            if ((b >= '0' && b <= '9') || b == ';') {
                // Some terminals put a modifier here: ESC O 5 C.
                if (params_.size() < kMaxParams) params_.push_back(static_cast<char>(b));
            } else if (b >= 0x40 && b <= 0x7E) {
                state_ = State::ground;
                finish_ss3(b, keys);
                params_.clear();
            } else {
                drop_sequence_then(b, keys);
            }
            return;
        case State::string:
            if (b == 0x07 || b == 0x18 || b == 0x1A) {
                state_ = State::ground;  // BEL ends it (as xterm has it), CAN and SUB cancel it
            } else if (b == 0x1B) {
                state_ = State::string_esc;
            } else if (++string_len_ > kMaxStringBytes) {
                state_ = State::ground;
            }
            return;
        case State::string_esc:
            if (b == '\\') {
                state_ = State::ground;  // ESC \ is the string terminator
            } else {
                // Any other sequence ends the string unterminated and starts
                // anew.
                state_ = State::esc;
                byte(b, keys);
            }
            return;
        case State::mouse:
            mouse_payload(b, keys);
            return;
        case State::utf8:
            if ((b & 0xC0) != 0x80) {
                state_ = State::ground;  // broken character: dropped
                utf8_.clear();
                byte(b, keys);
                return;
            }
            utf8_.push_back(static_cast<char>(b));
            if (utf8_.size() == utf8_len_) {
                state_ = State::ground;
                size_t i = 0;
                const int pc = unicode_to_cp437(text::decode_utf8(utf8_, i));
                if (pc >= 0x80) keys.push_back(pc);  // none in code page 437: dropped
                utf8_.clear();
            }
            return;
    }
}

// A byte that is part of no sequence: what came so far is dropped, then the
// byte is taken on its own.
void KeyDecoder::drop_sequence_then(unsigned char b, std::vector<int>& keys) {
    state_ = State::ground;
    params_.clear();
    byte(b, keys);
}

void KeyDecoder::ground(unsigned char b, std::vector<int>& keys) {
    const bool after_cr = after_cr_;
    after_cr_ = false;
    if (b == 0x1B) {
        state_ = State::esc;
    } else if (b == '\r') {
        keys.push_back(key::kEnter);
        after_cr_ = true;
    } else if (b == '\n') {
        if (!after_cr) keys.push_back(key::kEnter);
    } else if (b == 0x7F || b == 0x08) {
        keys.push_back(key::kBackspace);
    } else if (b == 0x00) {
        // Ctrl-Space: a lone 0 would start an extended key that never ends.
    } else if (b < 0x80) {
        keys.push_back(b);
    } else if (b >= 0xC2 && b <= 0xF4) {
        state_ = State::utf8;
        utf8_.assign(1, static_cast<char>(b));
        utf8_len_ = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
    }
    // Any other byte >= 0x80 cannot start a UTF-8 character: dropped.
}

// X10's mouse report, ESC [ M, is followed by three characters (button,
// column, row), each 32 plus its value: any byte, letters and controls
// too, as large values wrap. In xterm's UTF-8 form (mode 1005) a value of
// 96 or more is a two-byte character, so a lead byte followed by a
// continuation byte is taken as one character. In plain X10 such a pair
// would take an extra button, or a column past 129 with a row past 95,
// which hardly a window has.
void KeyDecoder::mouse_payload(unsigned char b, std::vector<int>& keys) {
    if (mouse_lead_) {
        mouse_lead_ = false;
        if (b >= 0x80 && b <= 0xBF) {
            if (--mouse_left_ == 0) state_ = State::ground;
            return;
        }
        // The lead byte was a character of its own.
        if (--mouse_left_ == 0) {
            state_ = State::ground;
            byte(b, keys);
            return;
        }
    }
    if (b >= 0xC2 && b <= 0xDF) {
        mouse_lead_ = true;
        return;
    }
    if (--mouse_left_ == 0) state_ = State::ground;
}

// Reduces CSI and its parameters to the bare form of the key table: the
// first number is the key's, what follows a ';' is a modifier and
// dropped.
void KeyDecoder::finish_csi(unsigned char f, std::vector<int>& keys) {
    if (f == '[' && params_.empty()) {
        state_ = State::linux_fkey;
        return;
    }
    if (f == 'M' && params_.empty()) {
        state_ = State::mouse;
        mouse_left_ = 3;
        mouse_lead_ = false;
        return;
    }
    if (!plain_params(params_)) return;  // private sequences (mouse, replies)
    std::string bare = "\x1b[";
    if (f == '~' || f == '^' || f == '@') {  // '^' and '@': rxvt's Ctrl forms
        const int n = first_param(params_);
        if (n < 0) return;
        bare += std::to_string(n);
        bare += '~';
    } else if (f == 'Z') {
        bare += 'Z';  // Shift-Tab, whatever count of tabs it names
    } else {
        // Cursor keys and F1..F4 carry no number or "1;modifier"; anything
        // else with these final bytes is a report (ESC [ row ; col R), not
        // a key.
        if (!params_.empty() && first_param(params_) != 1) return;
        bare += static_cast<char>(f);
    }
    look_up(bare, keys);
}

// SS3's modifier (ESC O 5 C, from some terminals) is dropped whole.
void KeyDecoder::finish_ss3(unsigned char f, std::vector<int>& keys) {
    const char bare[] = {'\x1b', 'O', static_cast<char>(f)};
    look_up(std::string_view(bare, sizeof bare), keys);
}

}  // namespace con
