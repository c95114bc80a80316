/*
 * Both overloads shuffle a list of indexes, build a second array in that order and copy it back
 * over the caller's; the one-argument form only supplies the generator.
 */
#include "data/string_shuffle.h"

#include "data/typed_arrays.h"
#include "text/tick_count.h"

#include <utility>
#include <vector>

void ShuffleStrings(CKsStringArray& array) {
    std::minstd_rand generator(static_cast<std::minstd_rand::result_type>(TickCount()));
    ShuffleStrings(array, generator);
}

void ShuffleStrings(CKsStringArray& array, std::minstd_rand& generator) {
    const int count = array.GetSize();
    // A count of 0 would also make the modulo below divide by zero.
    if (count <= 1) return;
    std::vector<int> order(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        order[static_cast<size_t>(i)] = i;
    for (int n = 0; n < 100; ++n) {
        const int a = static_cast<int>(generator() % static_cast<unsigned>(count));
        const int b = static_cast<int>(generator() % static_cast<unsigned>(count));
        // Drawing one position twice uses up a round without a swap.
        if (a != b) std::swap(order[static_cast<size_t>(a)], order[static_cast<size_t>(b)]);
    }
    CKsStringArray shuffled;
    for (int i : order)
        shuffled.Add(array.GetAt(i));
    array.Copy(shuffled);
}
