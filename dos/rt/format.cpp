#include "format.h"

#include <cstdint>

namespace rt {

namespace {

// Collects the output, counting what does not fit.
class Sink {
  public:
    Sink(char* buf, size_t cap) : buf_(buf), cap_(cap) {}
    void put(char c) {
        if (cap_ != 0 && n_ + 1 < cap_) buf_[n_] = c;
        ++n_;
    }
    void pad(char c, int count) {
        for (int i = 0; i < count; ++i) put(c);
    }
    int finish() {
        if (cap_ != 0) buf_[n_ + 1 < cap_ ? n_ : cap_ - 1] = '\0';
        return static_cast<int>(n_);
    }

  private:
    char* buf_;
    size_t cap_;
    size_t n_ = 0;
};

struct Conversion {
    bool left = false;
    bool zero = false;
    char sign = 0;  // '+' or ' ' in front of a non-negative number, or none
    int width = 0;
    int precision = -1;
};

// `digits` (most significant first, `len` of them) with a sign, padded to
// the width; a precision asks for at least that many digits.
void emit_number(Sink& out, const Conversion& s, char sign, const char* digits, int len) {
    const int zeros = s.precision > len ? s.precision - len : 0;
    const int body = len + zeros + (sign != 0 ? 1 : 0);
    const int fill = s.width > body ? s.width - body : 0;
    // A precision turns the 0 flag off, as in C.
    const bool zero_pad = s.zero && !s.left && s.precision < 0;
    if (!s.left && !zero_pad) out.pad(' ', fill);
    if (sign != 0) out.put(sign);
    if (zero_pad) out.pad('0', fill);
    out.pad('0', zeros);
    for (int i = 0; i < len; ++i) out.put(digits[i]);
    if (s.left) out.pad(' ', fill);
}

void emit_unsigned(Sink& out, const Conversion& s, char sign, uint32_t v, unsigned base,
                   bool upper) {
    char tmp[12];
    int len = 0;
    const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    // With precision 0 the value 0 has no digits at all, as in C.
    if (v != 0 || s.precision != 0) {
        do {
            tmp[len++] = set[v % base];
            v /= base;
        } while (v != 0);
    }
    char digits[12];
    for (int i = 0; i < len; ++i) digits[i] = tmp[len - 1 - i];
    emit_number(out, s, sign, digits, len);
}

void emit_text(Sink& out, const Conversion& s, const char* text) {
    if (text == nullptr) text = "(null)";
    int len = 0;
    while (text[len] != '\0' && (s.precision < 0 || len < s.precision)) ++len;
    const int fill = s.width > len ? s.width - len : 0;
    if (!s.left) out.pad(' ', fill);
    for (int i = 0; i < len; ++i) out.put(text[i]);
    if (s.left) out.pad(' ', fill);
}

}  // namespace

int vformat(char* buf, size_t cap, const char* fmt, va_list ap) {
    Sink out(buf, cap);
    for (const char* p = fmt; *p != '\0'; ++p) {
        if (*p != '%') {
            out.put(*p);
            continue;
        }
        const char* start = p++;
        Conversion s;
        for (;; ++p) {
            if (*p == '-') {
                s.left = true;
            } else if (*p == '0') {
                s.zero = true;
            } else if (*p == '+') {
                s.sign = '+';
            } else if (*p == ' ') {
                if (s.sign == 0) s.sign = ' ';
            } else {
                break;
            }
        }
        if (*p == '*') {
            s.width = va_arg(ap, int);
            if (s.width < 0) {
                s.left = true;
                s.width = -s.width;
            }
            ++p;
        } else {
            while (*p >= '0' && *p <= '9') s.width = s.width * 10 + (*p++ - '0');
        }
        if (*p == '.') {
            ++p;
            s.precision = 0;
            if (*p == '*') {
                s.precision = va_arg(ap, int);
                if (s.precision < 0) s.precision = -1;
                ++p;
            } else {
                while (*p >= '0' && *p <= '9') s.precision = s.precision * 10 + (*p++ - '0');
            }
        }
        // h and hh narrow the value; l and z are the width of int here (32
        // bits on the DOS target), and of long or size_t on the host.
        int narrow = 0;
        bool wide = false;
        if (*p == 'h') {
            narrow = 16;
            if (*++p == 'h') {
                narrow = 8;
                ++p;
            }
        } else if (*p == 'l' || *p == 'z') {
            wide = true;
            ++p;
        }
        switch (*p) {
            case 'd':
            case 'i': {
                long v = wide ? va_arg(ap, long) : va_arg(ap, int);
                if (narrow == 16) v = static_cast<int16_t>(v);
                if (narrow == 8) v = static_cast<signed char>(v);
                const char sign = v < 0 ? '-' : s.sign;
                const uint32_t mag =
                    v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
                emit_unsigned(out, s, sign, mag, 10, false);
                break;
            }
            case 'u':
            case 'x':
            case 'X': {
                unsigned long v = wide ? va_arg(ap, unsigned long) : va_arg(ap, unsigned);
                if (narrow == 16) v = static_cast<uint16_t>(v);
                if (narrow == 8) v = static_cast<unsigned char>(v);
                emit_unsigned(out, s, 0, static_cast<uint32_t>(v), *p == 'u' ? 10 : 16, *p == 'X');
                break;
            }
            case 'c': {
                const char c = static_cast<char>(va_arg(ap, int));
                const char one[2] = {c, '\0'};
                Conversion cs = s;
                cs.precision = -1;
                if (c == '\0') {
                    // A zero byte is a character too; emit_text would stop at it.
                    if (!s.left) out.pad(' ', s.width > 1 ? s.width - 1 : 0);
                    out.put('\0');
                    if (s.left) out.pad(' ', s.width > 1 ? s.width - 1 : 0);
                } else {
                    emit_text(out, cs, one);
                }
                break;
            }
            case 's':
                emit_text(out, s, va_arg(ap, const char*));
                break;
            case '%':
                out.put('%');
                break;
            default:
                // Not ours to know: the text as it stands, up to here.
                for (const char* q = start; q <= p && *q != '\0'; ++q) out.put(*q);
                if (*p == '\0') return out.finish();
                break;
        }
    }
    return out.finish();
}

int format(char* buf, size_t cap, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    const int n = vformat(buf, cap, fmt, ap);
    va_end(ap);
    return n;
}

}  // namespace rt
