/*
 * Reads integers out of a parsed answer, starting each from 0, and copies the three lesson indexes
 * into a holder.
 */
#include "modules/study_answer_rules.h"

#include "data/ze_file.h"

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
