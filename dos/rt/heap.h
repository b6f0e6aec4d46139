// The DOS run-time's allocator (see format.h for why the programs bring
// their own): a bump allocator over the free part of the program's own
// segment, between the end of its data and the stack. Each block has a small
// header; a freed block on top of the heap gives its room back at once, and
// with it every freed block below it. The programs allocate in the order
// they free (a formatted text, a line of the panel), so the heap stays
// small; a block freed under a live one waits until that one goes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace rt {

class Heap {
  public:
    // The heap is [begin, end).
    void init(void* begin, void* end);
    // nullptr when there is no room; size 0 gives a block of its own too.
    void* alloc(size_t size);
    void free(void* p);
    // As C's realloc: grows the top block in place, else moves it.
    void* realloc(void* p, size_t size);

    // Bytes from the start to the top block's end, and the most it has been.
    size_t used() const;
    size_t peak() const { return peak_; }

  private:
    struct Header {
        uint32_t size;  // bytes of the block, header excluded, rounded up
        uint32_t prev;  // bytes from the previous header to this one, 0 for the first
        uint32_t is_free;
        uint32_t reserved;  // keeps blocks aligned to 16 bytes
    };
    static Header* header_of(void* p) { return static_cast<Header*>(p) - 1; }

    unsigned char* begin_ = nullptr;
    unsigned char* end_ = nullptr;
    Header* top_ = nullptr;  // the last block, or none
    size_t peak_ = 0;
};

// The program's heap (the DOS build's, set up at start).
Heap& heap();

}  // namespace rt
