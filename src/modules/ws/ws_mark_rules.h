// The teacher's marking of a draft without the dialog: the selection as it is marked,
// the overlap test, the sorted check list and what the list's columns show. Offsets are
// CP949 byte offsets into the composed draft.
#pragma once
#include <string>

class CWsCheckInfo;
class CWsRevision;

// Shrinks [start, end) so that it neither begins nor ends with spaces, tabs, carriage
// returns or line feeds (the selection is not snapped to words). False when nothing is
// left or the range does not lie inside text.
bool ShrinkSelection(const std::string& text, int& start, int& end);

// Index of a check that the selection [start, end) collides with: its start or its end
// offset lies inside the check (so a selection ending where a check begins collides), or
// it encloses the check. -1 when it collides with none.
int FindOverlap(const CWsRevision& checks, int start, int end);

// Inserts check before the first check whose start is greater (taking ownership) and
// returns its index.
int InsertSorted(CWsRevision& checks, CWsCheckInfo* check);

// At most maxBytes bytes of text, never ending inside a double-byte character.
std::string Cp949Prefix(const std::string& text, size_t maxBytes);

// The list's columns: "S-CHECK" or "<code>-CHECK"; the first 40 bytes of the marked
// stretch; the first 40 bytes of the answer.
std::string CheckColumnText(const CWsCheckInfo& check);
std::string CheckStretchColumn(const std::string& draft, const CWsCheckInfo& check);
std::string CheckAnswerColumn(const CWsCheckInfo& check);

// The stretch of text a check marks ("" when it does not lie inside text).
std::string CheckStretch(const std::string& text, const CWsCheckInfo& check);
