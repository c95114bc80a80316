/*
 * Fills the result holder from a parsed server answer, after a reset so that no older result
 * survives, and builds the request that reports one test.
 */
#include "modules/vs/vs_rules.h"

#include "modules/study_answer_rules.h"
#include "data/vs_records.h"
#include "net/study_api.h"
#include "settings/study_info.h"

#include <string>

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
        // A test without a score, or with a negative one, is skipped in its reset state and its
        // answer string is not checked.
        if (!parse.GetInt("test" + std::to_string(t), score) || score < 0) continue;
        const std::string* answer = parse.GetValue("answer" + std::to_string(t));
        // Compared with the lesson's full word count, not the capped one: for 250 words the string
        // needs 250 characters, of which the first 200 are stored.
        if (!answer || static_cast<int>(answer->size()) != words) return false;
        holder.SetScore(t, score);
        for (int w = 0; w < words && w < CZeVsUFile::kMaxWords; ++w)
            holder.SetAnswer(t, w, (*answer)[static_cast<size_t>(w)] == '1' ? 1 : 0);
    }
    return true;
}

std::string VsTestResultUrl(const std::string& server, const CStudyInfo& info, const std::string& indexQuery, int test,
                            int result, const std::string& answer) {
    return StudyUploadUrl(server, info, MODULE_VS, indexQuery) + "&test=" + std::to_string(test) +
           "&result=" + std::to_string(result) + "&answer=" + UrlEncode(answer) + "&upload=test";
}
