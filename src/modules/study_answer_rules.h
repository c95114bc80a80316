// What every module's load step reads from the study server's study_download answer
// (a name=value list split at ";"), as plain functions without Qt: the table tests run
// them without a window. The load steps (module objects) fetch and show messages; these
// only read and decide.
#pragma once
#include "text/arg_parse.h"

#include <string>
#include <vector>

class CZeUFile;
class CZeVsUFile;
class CZeLsUFile;
class CZeSsUFile;
class CZeWsFile;
class CZeWsUFile;

// The integer value of name, 0 when it is missing or not a number.
int StudyAnswerInt(const CArgParse& parse, const std::string& name);

// The lesson indexes every answer carries: tIdx, sIdx and pIdx into holder.
void ReadStudyIndexes(const CArgParse& parse, CZeUFile& holder);

// ---- VS
// The VS results: the holder is reset for words words (at most 200), the study and
// recording flags are read (both 0 with noStudy), and without noStudy every test
// 1..tests with a score of 0 or more takes its score and its answers ("1" right, any
// other byte wrong, one per word). False when such a test's answer string is missing or
// its length is not words: the server's answer count is wrong.
bool ApplyVsStudyAnswer(const CArgParse& parse, int words, int tests, bool noStudy, CZeVsUFile& holder);

// ---- LS
// The LS results: the holder is reset for topics topics (at most 5); the answer's
// "topic" must equal topics; without noStudy every topic t (1-based) must carry study<t>,
// test<t> and recording<t>, which go into the holder, and answerBlocks gets every topic
// (up to 5) whose study is 0 or more: its answer block is fetched next. False when the
// count or a key is missing.
bool ApplyLsStudyAnswer(const CArgParse& parse, int topics, bool noStudy, CZeLsUFile& holder,
                        std::vector<int>& answerBlocks);

// ---- SS
// The SS flags Study1, Study2, test and Recording; noStudy clears all but Study1.
void ApplySsStudyAnswer(const CArgParse& parse, bool noStudy, CZeSsUFile& holder);
// Where SS opens: without a lecture (Study1 0) the first page is disabled and page 0
// becomes page 1.
int SsStartPage(const CZeSsUFile& holder, int requested, bool& firstDisabled);

// ---- WS
struct CWsStudyAnswer {
    int m_nStudy1 = 0;
    int m_nStudy2 = 0;
    int m_nStudy3 = 0;
    int m_nRecording = 0;
};
CWsStudyAnswer ReadWsStudyAnswer(const CArgParse& parse);
// Which WS result file the learner's work comes from: Study2 + 1 once a draft stage
// exists (Study2 >= 1), else 1 when the check-up was taken (Study1 >= 0), else 0 (none).
int WsResultFileNo(const CWsStudyAnswer& answer);
// The flags into the holder once everything was fetched.
void ApplyWsStudyAnswer(const CWsStudyAnswer& answer, CZeWsUFile& holder);
// Where WS opens: without a check-up the first page is disabled and page 0 becomes
// page 1; a reviewer always lands on the revision page (2).
int WsStartPage(const CZeWsFile& lesson, bool reviewer, int requested, bool& firstDisabled);
