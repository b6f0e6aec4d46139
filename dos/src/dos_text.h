// Text for a DOS handle as DOS shows it: the programs' UTF-8 in code page
// 437 ('?' where it has no character), every line end as CR LF.
#pragma once

#include <cstdint>
#include <string_view>

namespace dos {

// True when every byte was written (a full disk writes fewer).
bool write_text(uint16_t handle, std::string_view utf8);

}  // namespace dos
