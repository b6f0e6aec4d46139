#include "cp437.h"

namespace con {

namespace {
// 0x80 to 0xFF.
constexpr char32_t kHigh[128] = {
    U'Ç', U'ü', U'é', U'â', U'ä', U'à', U'å', U'ç',      U'ê', U'ë', U'è', U'ï', U'î', U'ì', U'Ä',
    U'Å', U'É', U'æ', U'Æ', U'ô', U'ö', U'ò', U'û',      U'ù', U'ÿ', U'Ö', U'Ü', U'¢', U'£', U'¥',
    U'₧', U'ƒ', U'á', U'í', U'ó', U'ú', U'ñ', U'Ñ',      U'ª', U'º', U'¿', U'⌐', U'¬', U'½', U'¼',
    U'¡', U'«', U'»', U'░', U'▒', U'▓', U'│', U'┤',      U'╡', U'╢', U'╖', U'╕', U'╣', U'║', U'╗',
    U'╝', U'╜', U'╛', U'┐', U'└', U'┴', U'┬', U'├',      U'─', U'┼', U'╞', U'╟', U'╚', U'╔', U'╩',
    U'╦', U'╠', U'═', U'╬', U'╧', U'╨', U'╤', U'╥',      U'╙', U'╘', U'╒', U'╓', U'╫', U'╪', U'┘',
    U'┌', U'█', U'▄', U'▌', U'▐', U'▀', U'α', U'ß',      U'Γ', U'π', U'Σ', U'σ', U'µ', U'τ', U'Φ',
    U'Θ', U'Ω', U'δ', U'∞', U'φ', U'ε', U'∩', U'≡',      U'±', U'≥', U'≤', U'⌠', U'⌡', U'÷', U'≈',
    U'°', U'∙', U'·', U'√', U'ⁿ', U'²', U'■', U'\u00A0',
};

// ASCII stand-ins for 0x80 to 0xFF, in the same order.
constexpr char kAscii[129] =
    "CueaaaaceeeiiiAA"
    "EaAooouuyOUcLYPf"
    "aiounNao?--24!<>"
    "###|++++++|+++++"
    "++++-++++++++=++"
    "+++++++++++#_##-"
    "asGpSsutFTOd8pen"
    "=+><()/=o..vn2# ";
}  // namespace

char32_t cp437_to_unicode(uint8_t ch) {
    if (ch >= 0x80) return kHigh[ch - 0x80];
    if (ch < 0x20 || ch == 0x7F) return U' ';  // control bytes never reach the screen
    return ch;
}

// Not a full inverse of cp437_to_unicode: control bytes become a space there, while control
// characters and 0x7F give -1 here.
int unicode_to_cp437(char32_t cp) {
    if (cp >= 0x20 && cp < 0x7F) return static_cast<int>(cp);
    // The index found is the byte's offset from 0x80: U'é' stands at index 2 and gives 0x82.
    for (int i = 0; i < 128; ++i) {
        if (kHigh[i] == cp) return 0x80 + i;
    }
    return -1;
}

char cp437_to_ascii(uint8_t ch) {
    // 0xC9, a double-line corner, reads index 73 and gives '+'.
    if (ch >= 0x80) return kAscii[ch - 0x80];
    if (ch < 0x20 || ch == 0x7F) return ' ';
    return static_cast<char>(ch);
}

}  // namespace con
