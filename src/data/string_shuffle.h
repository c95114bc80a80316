// Mixing the order of a list of words (the choice banks of the fill-in tests).
#pragma once

class CKsStringArray;

// Puts the strings in a new random order: 100 swaps of two positions drawn from a
// generator seeded with the tick count. Arrays of 0 or 1 strings stay as they are. The
// same strings come out, each as often as it went in.
void ShuffleStrings(CKsStringArray& array);
