// The journal's file calls on DOS (journal.h), through files.h.
#pragma once

#include "journal.h"

namespace dos {

class DosFiles : public journal::Files {
  public:
    bool exists(const char* name) override;
    bool read(const char* name, char* buf, size_t cap, size_t& n) override;
    bool write_new(const char* name, std::string_view content) override;
    bool remove(const char* name) override;
    bool rename(const char* from, const char* to) override;
};

}  // namespace dos
