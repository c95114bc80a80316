// The Vocabulary & Speaking rules that need no window: what the load step reads from the
// study server's study_download answer, and the test result the module reports.
#pragma once
#include "text/arg_parse.h"

#include <string>

class CStudyInfo;
class CZeVsUFile;

// The VS results: the holder is reset for words words (at most 200), the study and
// recording flags are read (both 0 with noStudy), and without noStudy every test
// 1..tests with a score of 0 or more takes its score and its answers ("1" right, any
// other byte wrong, one per word). False when such a test's answer string is missing or
// its length is not words: the server's answer count is wrong.
bool ApplyVsStudyAnswer(const CArgParse& parse, int words, int tests, bool noStudy, CZeVsUFile& holder);

// ---- Requests. server is the StudyServer setting (host[:port]); indexQuery is the
// result holder's BuildIndexQuery().
// The test result: test number, score, and answer ("1"/"0" per word).
std::string VsTestResultUrl(const std::string& server, const CStudyInfo& info, const std::string& indexQuery, int test,
                            int result, const std::string& answer);
