#pragma once

#include <cstdio>
#include <string>

namespace zap {

// Unchanged cells between two changes, up to this many, are sent again:
// cheaper than a cursor position.
inline constexpr int RESENT_GAP = 3;

// Calls send(first, last) for each run of changed cells of one row of
// `columns` cells (numbered from 0): a run starts and ends on a change and
// takes in the short unchanged gaps between.
template <typename Changed, typename Send>
void forEachChangedRun(int columns, Changed changed, Send send) {
    int column = 0;
    while (column < columns) {
        if (!changed(column)) {
            ++column;
            continue;
        }
        int last = column;
        for (int next = column + 1; next < columns && next - last <= RESENT_GAP + 1; ++next)
            if (changed(next)) last = next;
        send(column, last);
        column = last + 1;
    }
}

// CSI row;column H, both counted from 1.
inline void appendCursorPosition(std::string& out, int column, int row) {
    char text[32];
    std::snprintf(text, sizeof text, "\033[%d;%dH", row, column);
    out += text;
}

}  // namespace zap
