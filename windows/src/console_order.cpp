/*
 * Tests each cell's attribute against its predecessor's to find where light grey text needs a
 * fresh call.
 */
#include "console_order.h"

namespace win {

bool loses_background(int before, WORD attr) {
    const int fg = attr & 0x0F;
    const int bg = (attr >> 4) & 0x0F;
    if (fg != 7 || bg == 0) return false;  // no reset, or the reset's background is right
    if (before < 0) return true;
    // 0x1E before 0x17 gives true; 0x17 or 0x2E before it gives false.
    return (before & 0x0F) != 7 && ((before >> 4) & 0x0F) == bg;
}

std::vector<size_t> grey_entries(std::span<const WORD> attrs, int before) {
    std::vector<size_t> out;
    for (size_t i = 0; i < attrs.size(); ++i) {
        if (loses_background(i == 0 ? before : attrs[i - 1], attrs[i])) out.push_back(i);
    }
    return out;
}

}  // namespace win
