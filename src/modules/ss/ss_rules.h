// The SS pages' rules that need no window: the study page's drag check, its repetition
// gap and instructions, the leave rules of the pages, the test page's answer check and
// its fixed layout. Plain C++ on CP949 text (no Qt), tested without a display.
// Rectangles are the word layout's: right and bottom lie outside them.
#pragma once
#include "data/typed_arrays.h"
#include "layout/word_layout.h"
#include "text/arg_parse.h"
#include "text/tick_count.h"

#include <array>
#include <random>
#include <string>
#include <vector>

class CStudyInfo;
class CZeSsUFile;

// ---- Study page.

// The instruction for a study step (0..3); step 3 differs on the last sentence.
const std::string& SsStudyInstruction(int step, bool lastSentence);

// The drag check: the part between the sentence's "<B>" marks (empty without marks) and
// the selected text, both trimmed of spaces, tabs, CR and LF, are equal byte for byte
// (letter case matters).
bool SsDragMatches(const std::string& sentenceText, const std::string& selectedCp949);

// When an automatic play started at start, lasting lengthMs, and the learner's
// repetition after it are over: start + 2 x length + 500.
TickMs SsGapEnd(TickMs start, unsigned lengthMs);

// ---- Leaving a page: what QueryStop does for a move to page `page` of module `module`.
enum class SsStop { Allow, Refuse, Ask };
// Lecture: free to leave SS or go to the study page; the other SS pages once Study2 is set.
SsStop SsLectQueryStop(int module, int page, bool study2);
// Study: free when study and test are done; inside SS only the test page once testOpen is
// set (refused otherwise, no question); the lecture page or another module ask.
SsStop SsStudyQueryStop(int module, int page, bool study2, bool test, bool testOpen);
// Test: free when study and test are done; the test and recording pages of SS are refused
// without a question; anything else asks.
SsStop SsTestQueryStop(int module, int page, bool study2, bool test);

// The question asked before leaving an unfinished study or test.
const std::string& SsLeaveQuestion();

// ---- Test page.
enum { kSsSlots = 4, kSsBankColumns = 3 };
// Result of checking a sentence's blanks.
enum { kSsCheckMissing = 0, kSsCheckRight = 1, kSsCheckWrong = 2 };

// The committed answers against the expected ones, slot by slot: a slot with an empty
// expected answer needs nothing and is never wrong; any other slot without an answer
// makes the check kSsCheckMissing; otherwise right when every answer matches ignoring
// case (double-byte aware, both sides trimmed).
int SsCheckAnswers(const std::array<std::string, kSsSlots>& expected,
                   const std::array<std::string, kSsSlots>& answers);

// The right answer of a test item: the text between its marks, trimmed (empty without).
std::string SsExpectedAnswer(const std::string& item);

// Cell (row, column) of the 4 x 3 word-bank grid over (30, 30)-(715, 159).
CZeRect SsBankCell(int row, int column);
// Item row k of (26, 222)-(847, 544): 4 rows 73 high, 10 apart.
CZeRect SsItemRow(int k);
// Where the learner may click a blank: (14, 200)-(851, 610).
CZeRect SsClickArea();

// A laid-out word of a test item: its box and whether it lies between the marks.
struct SsLaidWord {
    CZeRect box;
    bool blank = false;
};
// The blank of one item: a run per line its blank words cover (each run the union of
// that line's blank word boxes), and the box on the line where the blank starts.
struct SsBlankArea {
    std::vector<CZeRect> runs;
    CZeRect first;
    bool Exists() const { return !runs.empty(); }
    bool Contains(int x, int y) const;
};
SsBlankArea SsBlankAreaOf(const std::vector<SsLaidWord>& words);

// ---- The load step and where the module opens.
// The SS flags Study1, Study2, test and Recording; noStudy clears all but Study1.
void ApplySsStudyAnswer(const CArgParse& parse, bool noStudy, CZeSsUFile& holder);
// Where SS opens: without a lecture (Study1 0) the first page is disabled and page 0
// becomes page 1.
int SsStartPage(const CZeSsUFile& holder, int requested, bool& firstDisabled);

// The word bank of every slot: up to maxChoices of its choices and, when it has one, its
// right answer, shuffled from generator slot after slot. One generator seeded once serves
// every bank of the page, so the rows of a sentence are mixed independently.
void SsFillWordBanks(std::array<CKsStringArray, kSsSlots>& banks,
                     const std::array<const CKsStringArray*, kSsSlots>& choices,
                     const std::array<std::string, kSsSlots>& expected, int maxChoices,
                     std::minstd_rand& generator);

// ---- Requests. server is the StudyServer setting (host[:port]); indexQuery is the
// result holder's BuildIndexQuery().
// The study part and the test are done.
std::string SsStudyDoneUrl(const std::string& server, const CStudyInfo& info, const std::string& indexQuery);
std::string SsTestDoneUrl(const std::string& server, const CStudyInfo& info, const std::string& indexQuery);
// The lecture page the embedded browser shows (webHost is the WebHost setting; scheme
// included).
std::string SsLectureUrl(const std::string& webHost, const CStudyInfo& info, int sIdx);
