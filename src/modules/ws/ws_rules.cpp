#include "modules/ws/ws_rules.h"

#include "modules/study_answer_rules.h"
#include "data/ws_records.h"
#include "text/strutil.h"

bool WsMayUploadResult(int network, int editable, int reviewer, int stage) {
    if (!network) return false;
    if (stage == 2 || stage == 4) return reviewer != 0;
    return editable != 0;
}

bool WsMayReportComplete(int recording, int stage, int network) {
    return recording && stage >= 4 && network;
}

bool WsCheckupDone(int study1, int offersCheckup) {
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
        return true;
    }
}

std::string BuildCheckupText(const std::string& checkup, const std::string& reading) {
    std::string text = checkup;
    if (reading.empty()) return text;
    if (text.empty() || text.back() != '\n') text += "\r\n";
    text += "<<Reading Passage>>\r\n";
    text += reading;
    return text;
}

std::string TrimSpaces(const std::string& s) {
    const size_t b = s.find_first_not_of(' ');
    if (b == std::string::npos) return std::string();
    const size_t e = s.find_last_not_of(' ');
    return s.substr(b, e - b + 1);
}

int ScoreCheckup(const std::vector<std::string>& answers, const std::vector<std::string>& rights) {
    int score = 0;
    for (size_t i = 0; i < answers.size() && i < rights.size(); ++i)
        if (EqualsNoCase(answers[i], rights[i])) ++score;
    return score;
}

int FirstEmptyAnswer(const std::vector<std::string>& answers) {
    for (size_t i = 0; i < answers.size(); ++i)
        if (answers[i].empty()) return static_cast<int>(i);
    return -1;
}

std::string DraftForStorage(const std::string& typed) {
    const std::string trimmed = TrimWs(typed);
    std::string out;
    out.reserve(trimmed.size() + trimmed.size() / 16);
    for (size_t i = 0; i < trimmed.size(); ++i) {
        const char c = trimmed[i];
        if (c == '\r') {
            // CR LF stays one break; a lone CR becomes one.
            out += "\r\n";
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
        if (i >= static_cast<int>(counted.size()) || !counted[static_cast<size_t>(i)]) continue;
        const CWsCheckInfo* w = working.m_checks.GetAt(i);
        const CWsCheckInfo* s = i < sources.m_checks.GetSize() ? sources.m_checks.GetAt(i) : nullptr;
        if (!w || !s) continue;
        if (EqualsNoCase(w->m_strAnswer, s->m_strAnswer)) return i;
    }
    return -1;
}

WsFeedbackAsk FeedbackQuestion(const std::string& text, int score) {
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
    if (reviewer) requested = 2;
    return requested;
}
