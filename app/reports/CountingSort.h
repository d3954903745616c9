#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

// Sorts items by 16-bit digits, lowest digit first: `digit(item, pass)` gives an item's digit (0 to
// 65535) for each of `passes` passes, the least significant in pass 0. Each pass counts the digits and
// moves every item once, in place of comparisons: a million keys sort several times faster than with
// std::sort. A digit every item shares costs its counting pass and no move. Stable.
template <typename T, typename Digit> void countingSort(std::vector<T>& items, int passes, Digit digit) {
    std::vector<T> spare(items.size());
    std::vector<std::size_t> starts(std::size_t(1) << 16);
    for (int pass = 0; pass < passes; ++pass) {
        std::fill(starts.begin(), starts.end(), 0);
        for (const T& item : items)
            ++starts[digit(item, pass)];
        if (std::find(starts.begin(), starts.end(), items.size()) != starts.end())
            continue;
        std::size_t at = 0;
        for (std::size_t& start : starts) {
            const std::size_t n = start;
            start = at;
            at += n;
        }
        for (const T& item : items)
            spare[starts[digit(item, pass)]++] = item;
        items.swap(spare);
    }
}
