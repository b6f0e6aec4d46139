/*
 * Hands out blocks stacked upwards from begin_, each behind a header that records its size and the
 * distance back to the previous header. top_ is the only way into that chain: alloc adds above it,
 * free walks down from it, and realloc can stretch only that block. Until init has run the range
 * is empty and alloc returns nullptr.
 */
#include "heap.h"

#include "mem.h"

namespace rt {

namespace {
constexpr size_t kAlign = 16;
size_t round_up(size_t n) {
    return (n + kAlign - 1) & ~(kAlign - 1);
}
}  // namespace

void Heap::init(void* begin, void* end) {
    auto b = reinterpret_cast<uintptr_t>(begin);
    b = (b + kAlign - 1) & ~uintptr_t{kAlign - 1};
    begin_ = reinterpret_cast<unsigned char*>(b);
    end_ = static_cast<unsigned char*>(end);
    // Aligning may push the start past the end; an empty heap keeps end_ - at from going negative.
    if (end_ < begin_) end_ = begin_;
    top_ = nullptr;
    peak_ = 0;
}

size_t Heap::used() const {
    if (top_ == nullptr) return 0;
    return static_cast<size_t>(reinterpret_cast<unsigned char*>(top_ + 1) + top_->size - begin_);
}

void* Heap::alloc(size_t size) {
    const size_t rounded = round_up(size == 0 ? 1 : size);
    if (rounded < size) return nullptr;  // wrapped
    unsigned char* at =
        top_ == nullptr ? begin_ : reinterpret_cast<unsigned char*>(top_ + 1) + top_->size;
    const size_t room = static_cast<size_t>(end_ - at);
    // Two steps, because adding the header size to a huge request could wrap.
    if (room < sizeof(Header) || room - sizeof(Header) < rounded) return nullptr;
    auto* h = reinterpret_cast<Header*>(at);
    h->size = static_cast<uint32_t>(rounded);
    // After a first block of 20 bytes, rounded to 32, the second header stores 48: 16 for the
    // header plus 32.
    h->prev =
        top_ == nullptr ? 0 : static_cast<uint32_t>(at - reinterpret_cast<unsigned char*>(top_));
    h->is_free = 0;
    h->reserved = 0;
    top_ = h;
    if (used() > peak_) peak_ = used();
    return h + 1;
}

void Heap::free(void* p) {
    if (p == nullptr) return;
    header_of(p)->is_free = 1;
    // The top block and every freed one right below it give their room back.
    while (top_ != nullptr && top_->is_free != 0) {
        top_ = top_->prev == 0
                   ? nullptr
                   : reinterpret_cast<Header*>(reinterpret_cast<unsigned char*>(top_) - top_->prev);
    }
}

void* Heap::realloc(void* p, size_t size) {
    if (p == nullptr) return alloc(size);
    Header* h = header_of(p);
    if (size <= h->size) return p;
    if (h == top_) {
        const size_t rounded = round_up(size);
        if (rounded >= size &&
            static_cast<size_t>(end_ - static_cast<unsigned char*>(p)) >= rounded) {
            h->size = static_cast<uint32_t>(rounded);
            if (used() > peak_) peak_ = used();
            return p;
        }
        // Moving would need a further block above this one, so it cannot help; p stays valid.
        return nullptr;
    }
    void* q = alloc(size);
    if (q == nullptr) return nullptr;
    // Only the old size is copied, since the new block is larger.
    mem_copy(q, p, h->size);
    free(p);
    return q;
}

}  // namespace rt
