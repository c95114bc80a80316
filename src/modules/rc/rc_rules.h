// The Reading module's rules that need no window: the reading page it shows.
#pragma once
#include <string>

class CStudyInfo;

// The reading page the embedded browser shows (webHost is the WebHost setting; scheme
// included): semester, id and date of the session.
std::string RcPageUrl(const std::string& webHost, const CStudyInfo& info);
