// The requests each module builds on the study server's shared query: every address byte
// for byte as the server reads it, with every value percent-encoded (an id that looks like
// a parameter stays one value), and the names of the files the modules upload.
#include "modules/ls/ls_rules.h"
#include "modules/rc/rc_rules.h"
#include "modules/ss/ss_rules.h"
#include "modules/vs/vs_rules.h"
#include "modules/ws/ws_rules.h"
#include "settings/study_info.h"
#include "text/cp949.h"

#include <gtest/gtest.h>

namespace {

// Compares complete request strings and upload names with literals written out in full, so a
// change in parameter order, letter case or escaping shows up as a failed row. Session supplies
// the learner and lesson both tests start from. It holds the id in CP949 because the expected
// escapes are those of CP949 bytes, and a test may still alter a field before handing the record
// to the rules.
CStudyInfo Session(const std::string& idUtf8) {
    CStudyInfo info;
    info.m_strSemester = "ESL5";
    info.m_strVolume = "Vol04";
    info.m_strDate = "20080619";
    info.m_strId = Utf8ToCp949(idUtf8);
    info.m_nEditable = 1;
    return info;
}

}  // namespace

TEST(ModuleRequests, Addresses) {
    const std::string server = "study.example:8080";
    const std::string webHost = "web.example";
    // The id mixes a Korean character, a space, an ampersand and an equals sign; copied in
    // unescaped, it would add a second lect parameter to the query.
    CStudyInfo info = Session("김 a&lect=WS");
    info.m_strVolume = "Vol 04";
    // The Korean character gives %B1%E8, its two CP949 bytes (UTF-8 would give three), the space
    // %20, the ampersand %26 and the equals sign %3D.
    const std::string id = "%B1%E8%20a%26lect%3DWS";
    const std::string s = "semester=ESL5&volumn=Vol%2004&date=20080619";
    // Goes in as a finished piece of query: its own separators must reach the address unescaped,
    // unlike the id and the volume.
    const std::string idx = "tIdx=7&sIdx=8&pIdx=9";
    const std::string b = "study.example:8080/onlinestudy_v2_proc";
    struct {
        std::string got, want;
    } cases[] = {
        {LnsDownloadUrl(server, info, idx, 3), b + "/lns_download.asp?" + s + "&" + idx + "&lect=LS&id=" + id + "&topic=3"},
        {WnsDownloadUrl(server, info, idx, 4), b + "/wns_download.asp?" + s + "&" + idx + "&lect=WS&file=4"},
        {LnsUploadUrl(server), b + "/lns_upload.asp"},
        {WnsUploadUrl(server), b + "/wns_upload.asp"},
        {VsTestResultUrl(server, info, idx, 2, 85, "1101"),
         b + "/study_upload.asp?" + s + "&lect=VS&id=" + id + "&" + idx + "&test=2&result=85&answer=1101&upload=test"},
        {LsFilloutResultUrl(server, info, idx, 3, 70),
         b + "/study_upload.asp?" + s + "&lect=LS&id=" + id + "&" + idx + "&test=3&result=70&upload=fillout"},
        {LsTestResultUrl(server, info, idx, 3, 60),
         b + "/study_upload.asp?" + s + "&lect=LS&id=" + id + "&" + idx + "&test=3&result=60&upload=test"},
        {SsStudyDoneUrl(server, info, idx), b + "/study_upload.asp?" + s + "&lect=SS&id=" + id + "&" + idx + "&upload=st"},
        {SsTestDoneUrl(server, info, idx), b + "/study_upload.asp?" + s + "&lect=SS&id=" + id + "&" + idx + "&upload=test"},
        {WsCheckupResultUrl(server, info, idx, 90),
         b + "/study_upload.asp?" + s + "&lect=WS&id=" + id + "&" + idx + "&upload=checkup&result=90"},
        {WsFeedbackUrl(server, info, idx, 95),
         b + "/study_upload.asp?" + s + "&lect=WS&id=" + id + "&" + idx + "&result=95&upload=feedback"},
        {GCheckPopupUrl(server, "G 12&x"), b + "/gcheck_popup.asp?name=G%2012%26x"},
        {RcPageUrl(webHost, info), "http://web.example/onlinestudy_v2_proc/Rc_onlineStudy.asp?semester=ESL5&id=" + id +
                                       "&date=20080619"},
        {SsLectureUrl(webHost, info, 12), "http://web.example/OnlineStudy_V2_Proc/SS_Lect_OnlineStudy.asp?sIdx=12&semester=ESL5"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(ModuleRequests, UploadFileNames) {
    const CStudyInfo info = Session("kim01");
    // Underscores join semester, volume, date, module, kind, number and id, in that order.
    EXPECT_EQ(LsAnswerUploadName(info, 2), "ESL5_Vol04_20080619_LS_ANS_2_kim01");
    EXPECT_EQ(WsTestUploadName(info, 5), "ESL5_Vol04_20080619_WS_TEST_5_kim01");
}
