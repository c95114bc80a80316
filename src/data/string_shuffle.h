// Mixing the order of a list of words (the choice banks of the fill-in tests).
#pragma once
#include <random>

class CKsStringArray;

// Puts the strings in a new random order: 100 swaps of two positions drawn from a
// generator seeded with the tick count. Arrays of 0 or 1 strings stay as they are. The
// same strings come out, each as often as it went in.
void ShuffleStrings(CKsStringArray& array);
// The same with the caller's generator: lists shuffled one after the other from one
// generator come out in orders independent of each other (a generator seeded again from
// the tick count for each list would give every list of the same millisecond one order).
void ShuffleStrings(CKsStringArray& array, std::minstd_rand& generator);
