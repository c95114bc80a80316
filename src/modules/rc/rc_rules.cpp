/*
 * Builds the reading page's address, encoding each session value so that reserved characters
 * cannot break the query string.
 */
#include "modules/rc/rc_rules.h"

#include "net/study_api.h"
#include "settings/study_info.h"

std::string RcPageUrl(const std::string& webHost, const CStudyInfo& info) {
    return WebHostBase(webHost) + "/onlinestudy_v2_proc/Rc_onlineStudy.asp?semester=" + UrlEncode(info.m_strSemester) +
           "&id=" + UrlEncode(info.m_strId) + "&date=" + UrlEncode(info.m_strDate);
}
