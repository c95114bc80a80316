/*
 * Decides what the Writing & Speaking module allows, shows and requests, working from values the
 * caller passes in. The stage and flag functions answer yes or no, the text functions return new
 * strings, and the viewer functions compute rectangles without touching a window. On loading, the
 * flags read by ReadWsStudyAnswer choose the result file through WsResultFileNo, and
 * ApplyWsStudyAnswer copies them to the holder after the fetches. The address builders at the end
 * only assemble strings; sending them is the caller's job.
 */
#include "modules/ws/ws_rules.h"

#include "modules/study_answer_rules.h"
#include "data/ws_records.h"
#include "net/study_api.h"
#include "settings/study_info.h"
#include "text/cp949.h"
#include "text/strutil.h"

#include <algorithm>

bool WsMayUploadResult(int network, int editable, int reviewer, int stage) {
    if (!network) return false;
    // These two stages look at reviewer alone: an editable learner session at stage 2 is refused,
    // and a reviewer passes even when editable is 0.
    if (stage == 2 || stage == 4) return reviewer != 0;
    return editable != 0;
}

bool WsMayReportComplete(int recording, int stage, int network) {
    return recording && stage >= 4 && network;
}

bool WsCheckupDone(int study1, int offersCheckup) {
    // A score of 0 counts as done; only a negative study1 means not scored yet.
    return study1 >= 0 || !offersCheckup;
}

bool WsPageReachable(int page, int study1, int stage, int offersCheckup) {
    const bool done = WsCheckupDone(study1, offersCheckup);
    switch (page) {
    case kWsDraftPage:
        return done;
    case kWsRevisionPage:
        return done && stage >= 1;
    case kWsRecPage:
        return done && stage >= 3;
    default:
        // The check-up page and any number outside the enum end up here, so a new page stays
        // unlocked until it gets its own case.
        return true;
    }
}

std::string BuildCheckupText(const std::string& checkup, const std::string& reading) {
    std::string text = checkup;
    if (reading.empty()) return text;
    // The empty test must come first because back() needs at least one character. "Q1" with
    // passage "P" gives "Q1\r\n<<Reading Passage>>\r\nP"; an empty check-up text also gets the
    // leading break.
    if (text.empty() || text.back() != '\n') text += "\r\n";
    text += "<<Reading Passage>>\r\n";
    text += reading;
    return text;
}

std::string TrimSpaces(const std::string& s) {
    const size_t b = s.find_first_not_of(' ');
    // Text of nothing but spaces leaves here; substr would throw with npos as its start.
    if (b == std::string::npos) return std::string();
    const size_t e = s.find_last_not_of(' ');
    return s.substr(b, e - b + 1);
}

int ScoreCheckup(const std::vector<std::string>& answers, const std::vector<std::string>& rights) {
    int score = 0;
    // Pairs are matched by position and the loop ends with the shorter list: three answers against
    // two right answers can score at most 2.
    for (size_t i = 0; i < answers.size() && i < rights.size(); ++i)
        if (EqualsNoCase(answers[i], rights[i])) ++score;
    return score;
}

int FirstEmptyAnswer(const std::vector<std::string>& answers) {
    for (size_t i = 0; i < answers.size(); ++i)
        if (answers[i].empty()) return static_cast<int>(i);
    return -1;
}

// Works byte by byte, which suits CP949 because the second byte of a double-byte character is
// never CR or LF. "a\rb\nc" becomes "a\r\nb\r\nc", and storing the result again changes nothing.
std::string DraftForStorage(const std::string& typed) {
    const std::string trimmed = TrimWs(typed);
    std::string out;
    out.reserve(trimmed.size() + trimmed.size() / 16);
    for (size_t i = 0; i < trimmed.size(); ++i) {
        const char c = trimmed[i];
        if (c == '\r') {
            // CR LF stays one break; a lone CR becomes one.
            out += "\r\n";
            // Skips the LF of a CR LF pair, which would otherwise be written as a second break.
            if (i + 1 < trimmed.size() && trimmed[i + 1] == '\n') ++i;
        } else if (c == '\n') {
            out += "\r\n";
        } else {
            out += c;
        }
    }
    return out;
}

int FirstUnchangedCheck(const CWsRevision& working, const CWsRevision& sources,
                        const std::vector<bool>& counted) {
    const int n = working.m_checks.GetSize();
    for (int i = 0; i < n; ++i) {
        // A check beyond the end of counted is treated as not counted, so a short vector lets
        // checks through unexamined.
        if (i >= static_cast<int>(counted.size()) || !counted[static_cast<size_t>(i)]) continue;
        const CWsCheckInfo* w = working.m_checks.GetAt(i);
        // Working and source checks are paired by index, so both lists must keep the same order. A
        // check without a partner cannot be compared and is not reported.
        const CWsCheckInfo* s = i < sources.m_checks.GetSize() ? sources.m_checks.GetAt(i) : nullptr;
        if (!w || !s) continue;
        if (EqualsNoCase(w->m_strAnswer, s->m_strAnswer)) return i;
    }
    return -1;
}

WsFeedbackAsk FeedbackQuestion(const std::string& text, int score) {
    // The score is tested before the text, so a written feedback with a negative score still asks
    // nothing; 0 is a valid score.
    if (score < 0) return WsFeedbackAsk::kNothing;
    return text.empty() ? WsFeedbackAsk::kEmptyText : WsFeedbackAsk::kConfirmText;
}

CWsStudyAnswer ReadWsStudyAnswer(const CArgParse& parse) {
    CWsStudyAnswer a;
    a.m_nStudy1 = StudyAnswerInt(parse, "Study1");
    a.m_nStudy2 = StudyAnswerInt(parse, "Study2");
    a.m_nStudy3 = StudyAnswerInt(parse, "Study3");
    a.m_nRecording = StudyAnswerInt(parse, "Recording");
    return a;
}

int WsResultFileNo(const CWsStudyAnswer& answer) {
    // A draft stage outranks the check-up: Study2 = 3 gives file 4 whatever Study1 holds, while
    // Study2 = 0 with Study1 = 70 gives file 1.
    if (answer.m_nStudy2 >= 1) return answer.m_nStudy2 + 1;
    if (answer.m_nStudy1 >= 0) return 1;
    return 0;
}

void ApplyWsStudyAnswer(const CWsStudyAnswer& answer, CZeWsUFile& holder) {
    holder.Study1 = answer.m_nStudy1;
    holder.Study2 = answer.m_nStudy2;
    holder.Study3 = answer.m_nStudy3;
    holder.Recording = answer.m_nRecording;
}

int WsStartPage(const CZeWsFile& lesson, bool reviewer, int requested, bool& firstDisabled) {
    firstDisabled = false;
    if (lesson.m_bCheckup == 0) {
        firstDisabled = true;
        if (requested == 0) requested = 1;
    }
    // Comes last so that it overrides both the requested page and the move from page 0 to 1;
    // firstDisabled keeps the value set above even for a reviewer.
    if (reviewer) requested = 2;
    return requested;
}

std::string WsRevisionWaitingNote(int stage, bool reviewer) {
    if (!reviewer && (stage == 0 || stage == 1))
        return Utf8ToCp949("선생님이 첨삭 중입니다. 첨삭이 끝나면 이 페이지에서 수정할 수 있습니다.");
    if (reviewer && stage == 0) return Utf8ToCp949("학생이 아직 초안을 제출하지 않았습니다.");
    return {};
}

const std::string& WsFeedbackCaption() {
    // Converted once, on the first call, so the returned reference stays valid for later callers.
    static const std::string text = Utf8ToCp949("선생님 Feedback");
    return text;
}

std::string WsFeedbackScoreCaption(int score) {
    return Utf8ToCp949("점수: ") + std::to_string(score);
}

namespace {
// top kept so that a window of height h stays on the screen.
int KeepOnScreen(int top, int h, const CZeRect& screen) {
    // The outer max wins when h exceeds the screen height, so the top edge stays visible. On a
    // screen from 0 to 1000, a window 300 high wanted at 900 moves to 700.
    return std::max(screen.top, std::min(top, screen.bottom - h));
}
} // namespace

CZeRect WsViewerBeside(const CZeRect& screen, const CZeRect& served, int width, int height, int minWidth) {
    const int h = std::min(height, screen.Height());
    const int top = KeepOnScreen(served.top, h, screen);
    const int right = screen.right - served.right, left = served.left - screen.left;
    if (right >= width) return {served.right, top, served.right + width, top + h};
    if (left >= width) return {served.left - width, top, served.left, top + h};
    // Neither side has the full width from here on. With a screen 0 to 1920, served from 300 to
    // 1500, width 500 and minWidth 250, the right has 420 and the left 300, so the viewer fills
    // 1500 to 1920.
    if (std::max(right, left) < minWidth) return {};
    if (right >= left) return {served.right, top, screen.right, top + h};
    return {screen.left, top, served.left, top + h};
}

CZeRect WsViewerNear(const CZeRect& screen, const CZeRect& served, int width, int height) {
    const int w = std::min(width, screen.Width()), h = std::min(height, screen.Height());
    const int left = std::max(screen.left, std::min(served.left, screen.right - w));
    constexpr int kGap = 4;
    int top = served.bottom + kGap;
    // With the screen bottom at 1000, served from 900 to 950 and h 100, the top below would be 954
    // and end at 1054, so it becomes 900 - 4 - 100 = 796. If there is no room above either, the
    // clamp that follows may lay the viewer over the stretch.
    if (top + h > screen.bottom) top = served.top - kGap - h;
    top = KeepOnScreen(top, h, screen);
    return {left, top, left + w, top + h};
}

std::string WnsDownloadUrl(const std::string& server, const CStudyInfo& info, const std::string& indexQuery, int resultNo) {
    // indexQuery is inserted unchanged, so it must already be in query form without a leading
    // ampersand.
    return StudyServerBase(server) + "/wns_download.asp?" + BuildStudyQuery(info, 0, false) + "&" + indexQuery +
           "&lect=WS&file=" + std::to_string(resultNo);
}

std::string WnsUploadUrl(const std::string& server) { return StudyServerBase(server) + "/wns_upload.asp"; }

std::string WsCheckupResultUrl(const std::string& server, const CStudyInfo& info, const std::string& indexQuery, int result) {
    return StudyUploadUrl(server, info, MODULE_WS, indexQuery) + "&upload=checkup&result=" + std::to_string(result);
}

std::string WsFeedbackUrl(const std::string& server, const CStudyInfo& info, const std::string& indexQuery, int result) {
    return StudyUploadUrl(server, info, MODULE_WS, indexQuery) + "&result=" + std::to_string(result) + "&upload=feedback";
}

std::string GCheckPopupUrl(const std::string& server, const std::string& name) {
    // The name is encoded because it is free text that could contain characters with a meaning in
    // a query.
    return StudyServerBase(server) + "/gcheck_popup.asp?name=" + UrlEncode(name);
}

std::string WsResultFileName() { return "WS1.zel"; }

std::string WsTestUploadName(const CStudyInfo& info, int resultNo) {
    return UploadFileName(info, "WS_TEST_" + std::to_string(resultNo));
}
