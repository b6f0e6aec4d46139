// The order of console calls that wine's console host draws right on a
// Unix terminal. It turns each cell's attribute into terminal colours from
// the attribute before it, and it reaches light grey text by resetting all
// colours, after which it sends the background again only if that differs
// from the one before: light grey text that follows another colour on the
// same background comes out on the terminal's default background, and so
// does everything after it until the background changes. Windows' own
// console draws any order right, so the order below costs it only a few
// calls more.
//
// Wine draws each call's rectangle row by row, so the cells of one call
// are seen in that order. Where light grey text on a background other than
// black would follow such a cell, the first cell of it is first written
// alone as light grey on black (wine's reset gives that right) and then
// written again with the rest: from light grey on black to light grey on
// blue only the background changes, which wine sends.
#pragma once

#include <windows.h>

#include <cstddef>
#include <span>
#include <vector>

namespace win {

// The attribute of the one cell written before a light grey run.
inline constexpr WORD kGreyEntry = 0x07;

// Whether wine would draw a cell of console attribute `attr` that follows
// one of `before` (-1: not known) on the default background.
bool loses_background(int before, WORD attr);

// The cells of `attrs` (one rectangle's, row by row) at which a new call
// must begin after its first cell is written as kGreyEntry, `before` being
// the attribute of the last cell sent before them (-1: not known); in
// ascending order, empty where one call draws right.
std::vector<size_t> grey_entries(std::span<const WORD> attrs, int before);

}  // namespace win
