// getrandom for the page: emscripten's C library (3.1.6) declares it but
// has only getentropy behind it, which takes at most 256 bytes a call and
// draws from the browser's crypto.getRandomValues.
#include <unistd.h>

#include <algorithm>

extern "C" ssize_t getrandom(void* buf, size_t n, unsigned /*flags*/) {
    auto* p = static_cast<unsigned char*>(buf);
    for (size_t done = 0; done < n;) {
        const size_t k = std::min<size_t>(256, n - done);
        if (getentropy(p + done, k) != 0) return -1;
        done += k;
    }
    return static_cast<ssize_t>(n);
}
