#include "scan_progress.h"

#include "pc_codes.h"

namespace dos {

namespace {

// Cells from `col` on in `row` that show (ch, fg, bg), counted from the
// left until the first that does not; `rest` false if any later one does.
int run_of(const Font& f, const Shot& s, int col, int row, int n, uint8_t ch, int fg, int bg,
           bool* rest) {
    int k = 0;
    while (k < n && f.shows(s, col + k, row, ch, fg, bg)) ++k;
    for (int i = k; i < n; ++i)
        if (f.shows(s, col + i, row, ch, fg, bg)) *rest = false;
    return k;
}

}  // namespace

ScanState scan_state(const Font& f, const Shot& s) {
    using namespace con;
    ScanState st;
    st.dots = run_of(f, s, 18, 3, 15, '.', LIGHTGRAY, BLUE, &st.in_order);
    st.ok = f.shows(s, 35, 3, 'o', LIGHTGRAY, BLUE) && f.shows(s, 36, 3, 'k', LIGHTGRAY, BLUE);
    st.bar1 = run_of(f, s, 9, 8, 35, ' ', WHITE, RED, &st.in_order);
    st.bar2 = run_of(f, s, 9, 13, 35, ' ', WHITE, RED, &st.in_order);
    if (f.shows(s, 4, 17, 'B', YELLOW, BLUE) && f.shows(s, 15, 17, 'n', YELLOW, BLUE))
        st.notice = ScanState::Shown;
    else if (f.shows(s, 4, 17, ' ', WHITE, BLUE) && f.shows(s, 15, 17, ' ', WHITE, BLUE))
        st.notice = ScanState::Hidden;
    st.verdict = f.shows(s, 4, 22, 'I', GREEN, BLUE) && f.shows(s, 4, 20, 'A', GREEN, BLUE);
    return st;
}

}  // namespace dos
