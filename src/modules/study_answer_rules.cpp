#include "modules/study_answer_rules.h"

#include "data/ls_records.h"
#include "data/ss_records.h"
#include "data/vs_records.h"
#include "data/ws_records.h"

int StudyAnswerInt(const CArgParse& parse, const std::string& name) {
    int v = 0;
    parse.GetInt(name, v);
    return v;
}

void ReadStudyIndexes(const CArgParse& parse, CZeUFile& holder) {
    holder.m_nTIdx = StudyAnswerInt(parse, "tIdx");
    holder.m_nSIdx = StudyAnswerInt(parse, "sIdx");
    holder.m_nPIdx = StudyAnswerInt(parse, "pIdx");
}

bool ApplyVsStudyAnswer(const CArgParse& parse, int words, int tests, bool noStudy, CZeVsUFile& holder) {
    holder.Reset();
    holder.m_nWordCount = words < CZeVsUFile::kMaxWords ? words : CZeVsUFile::kMaxWords;
    holder.m_bStudyDone = StudyAnswerInt(parse, "study");
    holder.m_bRecordingDone = StudyAnswerInt(parse, "recording");
    if (noStudy) {
        holder.m_bStudyDone = 0;
        holder.m_bRecordingDone = 0;
        return true;
    }
    for (int t = 1; t <= tests; ++t) {
        int score = 0;
        if (!parse.GetInt("test" + std::to_string(t), score) || score < 0) continue;
        const std::string* answer = parse.GetValue("answer" + std::to_string(t));
        if (!answer || static_cast<int>(answer->size()) != words) return false;
        holder.SetScore(t, score);
        for (int w = 0; w < words && w < CZeVsUFile::kMaxWords; ++w)
            holder.SetAnswer(t, w, (*answer)[static_cast<size_t>(w)] == '1' ? 1 : 0);
    }
    return true;
}

bool ApplyLsStudyAnswer(const CArgParse& parse, int topics, bool noStudy, CZeLsUFile& holder,
                        std::vector<int>& answerBlocks) {
    answerBlocks.clear();
    holder.Reset(topics < CZeLsUFile::kMaxTopics ? topics : CZeLsUFile::kMaxTopics);
    int announced = 0;
    if (!parse.GetInt("topic", announced) || announced != topics) return false;
    if (noStudy) return true;
    for (int t = 1; t <= topics; ++t) {
        const std::string n = std::to_string(t);
        int study = 0, test = 0, recording = 0;
        if (!parse.GetInt("study" + n, study) || !parse.GetInt("test" + n, test) ||
            !parse.GetInt("recording" + n, recording))
            return false;
        holder.SetStudy(t - 1, study);
        holder.SetTest(t - 1, test);
        holder.SetRecorded(t - 1, recording);
        if (study >= 0 && t <= CZeLsUFile::kMaxTopics) answerBlocks.push_back(t);
    }
    return true;
}

void ApplySsStudyAnswer(const CArgParse& parse, bool noStudy, CZeSsUFile& holder) {
    holder.Study1 = StudyAnswerInt(parse, "Study1");
    holder.Study2 = StudyAnswerInt(parse, "Study2");
    holder.test = StudyAnswerInt(parse, "test");
    holder.Recording = StudyAnswerInt(parse, "Recording");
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
        if (requested == 0) requested = 1;
    }
    return requested;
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
