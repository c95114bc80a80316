// Shuffling the choice banks: the same strings in some order, short lists untouched.
#include "data/string_shuffle.h"
#include "data/typed_arrays.h"
#include "text/tick_count.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

CKsStringArray Make(const std::vector<std::string>& items) {
    CKsStringArray a;
    for (const auto& s : items)
        a.Add(s);
    return a;
}

TEST(ShuffleStrings, KeepsTheSameStrings) {
    CTestClock clock;
    const std::vector<std::vector<std::string>> cases = {
        {"a", "b"},
        {"apple", "pear", "plum"},
        {"x", "x", "y", "x"}, // duplicates keep their counts
        {"", "b", "\xB0\xA1", "d", "e", "f", "g"},
    };
    for (const auto& items : cases) {
        for (int seed = 0; seed < 20; ++seed) {
            clock.Advance(seed * 7 + 1);
            CKsStringArray a = Make(items);
            ShuffleStrings(a);
            std::vector<std::string> got = a.Items(), want = items;
            std::sort(got.begin(), got.end());
            std::sort(want.begin(), want.end());
            EXPECT_EQ(got, want);
        }
    }
}

TEST(ShuffleStrings, ShortListsStay) {
    CKsStringArray empty;
    ShuffleStrings(empty);
    EXPECT_EQ(empty.GetSize(), 0);
    CKsStringArray one = Make({"only"});
    ShuffleStrings(one);
    EXPECT_EQ(one.Items(), std::vector<std::string>{"only"});
}

TEST(ShuffleStrings, OrdersVaryWithTheClock) {
    // Three words have six orders; over many clock values more than one must show up,
    // and every word must reach the first place.
    CTestClock clock;
    std::set<std::vector<std::string>> orders;
    std::set<std::string> firsts;
    for (int i = 0; i < 200; ++i) {
        clock.Advance(13);
        CKsStringArray a = Make({"a", "b", "c"});
        ShuffleStrings(a);
        orders.insert(a.Items());
        firsts.insert(a.GetAt(0));
    }
    EXPECT_GT(orders.size(), 3u);
    EXPECT_EQ(firsts.size(), 3u);
}

} // namespace
