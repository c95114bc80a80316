// What every module's load step reads alike from the study server's study_download answer
// (a name=value list split at ";"), as plain functions without Qt. What each module reads
// besides is in its own rules (ApplyVsStudyAnswer in vs/vs_rules.h, ApplyLsStudyAnswer in
// ls/ls_rules.h, ...).
#pragma once
#include "text/arg_parse.h"

#include <string>

class CZeUFile;

// The integer value of name, 0 when it is missing or not a number.
int StudyAnswerInt(const CArgParse& parse, const std::string& name);

// The lesson indexes every answer carries: tIdx, sIdx and pIdx into holder.
void ReadStudyIndexes(const CArgParse& parse, CZeUFile& holder);
