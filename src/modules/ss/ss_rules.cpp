/*
 * Works out the SS pages' decisions from the arguments alone, so the pages keep the state and pass
 * it in. Sentences arrive with their B marks, and the marked part serves both as the drag target
 * and as the expected answer. ApplySsStudyAnswer fills the flags that SsStartPage reads, so it
 * must run first.
 */
#include "modules/ss/ss_rules.h"

#include "modules/study_answer_rules.h"
#include "data/ss_records.h"
#include "data/string_shuffle.h"
#include "net/study_api.h"
#include "settings/study_info.h"
#include "text/cp949.h"
#include "text/strutil.h"
#include "text/tag.h"

#include <algorithm>

const std::string& SsStudyInstruction(int step, bool lastSentence) {
    static const std::string texts[] = {
        Utf8ToCp949("전체문장을 3회 따라 읽으세요."),
        Utf8ToCp949("한글에 해당하는 부분을 Drag 하세요."),
        Utf8ToCp949("Drag 한 부분을 3회 따라 읽으세요."),
        Utf8ToCp949("Test 버턴을 눌러 Test를 실시해 주세요."),
        Utf8ToCp949("Next 버턴을 눌러 다음문장을 학습하세요."),
    };
    // Any step outside 0 to 2 gets a closing text: the Test one on the last sentence, the Next one
    // otherwise.
    if (step >= 0 && step <= 2) return texts[step];
    return lastSentence ? texts[3] : texts[4];
}

// Without marks the expected part is empty, so only a blank selection matches.
bool SsDragMatches(const std::string& sentenceText, const std::string& selectedCp949) {
    std::string marked;
    ExtractTag(sentenceText, "B", marked);
    return TrimWs(marked) == TrimWs(selectedCp949);
}

// A 3000 ms play started at 10000 is over at 10000 + 6000 + 500 = 16500.
TickMs SsGapEnd(TickMs start, unsigned lengthMs) {
    return start + 2 * static_cast<TickMs>(lengthMs) + 500;
}

SsStop SsLectQueryStop(int module, int page, bool study2) {
    if (module != MODULE_SS || page == 1 || study2) return SsStop::Allow;
    return SsStop::Refuse;
}

// The finished case is tested first because it overrides the rest. With the study done but not the
// test, going to page 3 of SS is refused, while going to page 0 asks.
SsStop SsStudyQueryStop(int module, int page, bool study2, bool test, bool testOpen) {
    if (study2 && test) return SsStop::Allow;
    if (module == MODULE_SS && page != 0) return page == 2 && testOpen ? SsStop::Allow : SsStop::Refuse;
    return SsStop::Ask;
}

SsStop SsTestQueryStop(int module, int page, bool study2, bool test) {
    if (study2 && test) return SsStop::Allow;
    if (module == MODULE_SS && (page == 2 || page == 3)) return SsStop::Refuse;
    return SsStop::Ask;
}

const std::string& SsLeaveQuestion() {
    // Kept as the learners have always seen it.
    static const std::string text = Utf8ToCp949("학습이 완료되지 않았습니다.\n중지하시겠습니까?");
    return text;
}

// Missing answers are looked for in a pass of their own, so an empty slot gives kSsCheckMissing
// even when an earlier slot is wrong.
int SsCheckAnswers(const std::array<std::string, kSsSlots>& expected,
                   const std::array<std::string, kSsSlots>& answers) {
    for (int k = 0; k < kSsSlots; ++k)
        if (!expected[static_cast<size_t>(k)].empty() && TrimWs(answers[static_cast<size_t>(k)]).empty())
            return kSsCheckMissing;
    int result = kSsCheckRight;
    for (int k = 0; k < kSsSlots; ++k) {
        const std::string& want = expected[static_cast<size_t>(k)];
        if (!want.empty() && !AnswerMatches(answers[static_cast<size_t>(k)], want)) result = kSsCheckWrong;
    }
    return result;
}

std::string SsExpectedAnswer(const std::string& item) {
    std::string marked;
    ExtractTag(item, "B", marked);
    return TrimWs(marked);
}

namespace {
constexpr CZeRect kGrid{30, 30, 715, 159};
constexpr CZeRect kRows{26, 222, 847, 651};
} // namespace

// Whole-number division gives cells of 685 / 3 = 228 by 129 / 4 = 32, so cell (1, 2) is (486,
// 62)-(714, 94) and the last column ends one pixel short of 715.
CZeRect SsBankCell(int row, int column) {
    const int width = (kGrid.right - kGrid.left) / kSsBankColumns;
    const int height = (kGrid.bottom - kGrid.top) / kSsSlots;
    return {kGrid.left + width * column, kGrid.top + height * row, kGrid.left + width * (column + 1),
            kGrid.top + height * (row + 1)};
}

CZeRect SsItemRow(int k) {
    // The area's bottom is raised by a quarter of its height; four rows with gaps of 10.
    const int bottom = kRows.bottom - (kRows.bottom - kRows.top) / 4;
    const int gap = 10;
    // (544 - 222 - 30) / 4 = 73, so row 1 runs from 222 + 83 = 305 to 378.
    const int height = (bottom - kRows.top - gap * (kSsSlots - 1)) / kSsSlots;
    const int top = kRows.top + (height + gap) * k;
    return {kRows.left, top, kRows.right, top + height};
}

CZeRect SsClickArea() {
    return {14, 200, 851, 610};
}

namespace {
CZeRect Union(const CZeRect& a, const CZeRect& b) {
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}
} // namespace

// Words must come in reading order, because a blank word is compared only with the last run and
// joins it when the tops are equal. Blank words with tops 240, 240 and 280 give two runs, and
// first covers the two at 240.
SsBlankArea SsBlankAreaOf(const std::vector<SsLaidWord>& words) {
    SsBlankArea area;
    bool onFirstLine = false;
    for (const SsLaidWord& w : words) {
        if (!w.blank) continue;
        if (area.runs.empty()) {
            area.runs.push_back(w.box);
            area.first = w.box;
            onFirstLine = true;
        } else if (w.box.top == area.runs.back().top) {
            area.runs.back() = Union(area.runs.back(), w.box);
            if (onFirstLine) area.first = Union(area.first, w.box);
        } else {
            area.runs.push_back(w.box);
            onFirstLine = false;
        }
    }
    return area;
}

bool SsBlankArea::Contains(int x, int y) const {
    for (const CZeRect& r : runs)
        if (r.Contains(x, y)) return true;
    return false;
}

void ApplySsStudyAnswer(const CArgParse& parse, bool noStudy, CZeSsUFile& holder) {
    holder.Study1 = StudyAnswerInt(parse, "Study1");
    holder.Study2 = StudyAnswerInt(parse, "Study2");
    holder.test = StudyAnswerInt(parse, "test");
    holder.Recording = StudyAnswerInt(parse, "Recording");
    // This comes after the flags are read so that it overrides the answer. Study1 is kept because
    // SsStartPage needs it.
    if (noStudy) {
        holder.Study2 = 0;
        holder.test = 0;
        holder.Recording = 0;
    }
}

int SsStartPage(const CZeSsUFile& holder, int requested, bool& firstDisabled) {
    firstDisabled = false;
    if (holder.Study1 == 0) {
        firstDisabled = true;
        // Only page 0 is moved; a request for page 2 stands even when the first page is disabled.
        if (requested == 0) requested = 1;
    }
    return requested;
}

void SsFillWordBanks(std::array<CKsStringArray, kSsSlots>& banks,
                     const std::array<const CKsStringArray*, kSsSlots>& choices,
                     const std::array<std::string, kSsSlots>& expected, int maxChoices,
                     std::minstd_rand& generator) {
    for (size_t k = 0; k < banks.size(); ++k) {
        CKsStringArray& bank = banks[k];
        bank.RemoveAll();
        if (const CKsStringArray* from = choices[k])
            for (int j = 0; j < from->GetSize() && j < maxChoices; ++j)
                bank.Add(from->GetAt(j));
        // The right answer does not count towards maxChoices, so a bank can hold maxChoices + 1
        // entries. A slot with neither choices nor an answer ends up empty.
        if (!expected[k].empty()) bank.Add(expected[k]);
        ShuffleStrings(bank, generator);
    }
}

// The upload part is joined with "&", so the address from StudyUploadUrl must already carry a
// query.
std::string SsStudyDoneUrl(const std::string& server, const CStudyInfo& info, const std::string& indexQuery) {
    return StudyUploadUrl(server, info, MODULE_SS, indexQuery) + "&upload=st";
}

std::string SsTestDoneUrl(const std::string& server, const CStudyInfo& info, const std::string& indexQuery) {
    return StudyUploadUrl(server, info, MODULE_SS, indexQuery) + "&upload=test";
}

std::string SsLectureUrl(const std::string& webHost, const CStudyInfo& info, int sIdx) {
    return WebHostBase(webHost) + "/OnlineStudy_V2_Proc/SS_Lect_OnlineStudy.asp?sIdx=" + std::to_string(sIdx) +
           "&semester=" + UrlEncode(info.m_strSemester);
}
