// The study server's shared requests: the session query every request carries, the
// start-up requests, the downloads and uploads every module makes alike, where results
// and completions go, the upload file names' common form, and the messages shown when a
// request fails. What only one module sends (its result fields, its own pages and file
// names) its plain rules build on these (src/modules/xx/xx_rules.h).
//
// Addresses are built on StudyServerBase(server) ("host[:port]/onlinestudy_v2_proc", no
// scheme; the HTTP client adds "http://"), where server is the StudyServer setting the
// caller passes. Every value that goes into a query is percent-encoded as CP949 bytes, so
// a value can never add or change a parameter. Nothing here shows a message: requests
// return a CNetResult that names the message the caller shows when it failed.
#pragma once
#include "net/http_client.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CStudyInfo;
class CConfig;

// Letters, digits and "-_.~" stay; every other byte becomes %XX (upper-case hex).
std::string UrlEncode(std::string_view cp949);

// server (host[:port], the StudyServer setting) followed by "/onlinestudy_v2_proc".
std::string StudyServerBase(const std::string& server);
// "http://" and webHost (the WebHost setting) of the study-site pages.
std::string WebHostBase(const std::string& webHost);

// "semester=..&volumn=..&date=.." then "&lect=<code>" when module is 1..6, then "&id=.."
// when withId is set.
std::string BuildStudyQuery(const CStudyInfo& info, int module, bool withId);

// The server's answer to a report counts when, upper-cased, it is exactly "TRUE".
bool IsTrueAnswer(const std::string& answer);

// Reports and uploads go out only with Network on and a session that may store results.
bool MayReport(bool network, const CStudyInfo& info);

// ---- Addresses. server is the StudyServer setting (host[:port]); indexQuery is the
// module's result holder's BuildIndexQuery().
std::string DayStudyInfoUrl(const std::string& server, const CStudyInfo& info);
std::string StudyDownloadUrl(const std::string& server, const CStudyInfo& info, int module);
std::string LectFileUrl(const std::string& server, const CStudyInfo& info, int module, const std::string& indexQuery);
// rec = the topic number for LS, 1 for VS and SS.
std::string RecDownloadUrl(const std::string& server, const CStudyInfo& info, int module, const std::string& indexQuery, int rec);
std::string RecUploadUrl(const std::string& server);
// Where a module's results are reported: "study_upload.asp?", the session query with the
// module's code and the id, then "&" and indexQuery. The module appends its own fields
// ("&test=..", "&upload=..").
std::string StudyUploadUrl(const std::string& server, const CStudyInfo& info, int module, const std::string& indexQuery);
std::string StudyCompleteUrl(const std::string& server, const CStudyInfo& info, int module, const std::string& indexQuery);

// ---- Upload file names (all from the session record).
// "<semester>_<volume>_<date>_<kind>_<id>": the name every uploaded file carries, kind
// saying what it is ("VS_REC_1", ...).
std::string UploadFileName(const CStudyInfo& info, const std::string& kind);
// The recording of module 1, 3 or 4 (number 1) or of LS topic `number`.
std::string RecUploadName(const CStudyInfo& info, int module, int number);

// ---- Messages (CP949) the callers show when a request fails.
enum class StudyMsg {
    DayInfoFailed,         // 서버에서 학습정보를 가져오지 못했습니다.
    DayInfoBad,            // 서버로부터 잘못된 결과를 받았습니다.
    StudyDownloadFailed,   // 서버에서 정보를 읽어오지 못했습니다.
    LectFileFailed,        // 강좌파일 수신에러
    LectFileBad,           // 잘못된 강좌파일을 받았습니다.
    WsResultFailed,        // W&S 결과파일 수신에러
    WsResultBad,           // 잘못된 W&S 결과파일을 수신하였습니다.
    RecUploadFailed,       // 녹음파일을 전송하지 못했습니다.
    LsAnswerUploadFailed,  // 채점결과를 전송하지 못했습니다.
    WsFileNotWritten,      // 결과파일을 만들 수 없습니다.
    WsUploadFailed,        // 결과파일 업로드를 실패하였습니다.
    ResultSendFailed,      // 결과전송 실패
    StudyResultFailed,     // 학습결과를 전송하지 못했습니다.
    TestResultFailed,      // 테스트결과를 전송하지 못했습니다.
    CheckupFailed,         // 결과를 전송하지 못했습니다.
    FeedbackUploadFailed,  // Feedback 파일을 전송 하지 못했습니다.
    CompleteFailed,        // 학습완료를 전송하지 못했습니다.
    BadStart,              // 잘못된 실행입니다.
};
const std::string& StudyMessage(StudyMsg msg);

// What a request to the study server came to: the HTTP result and, when it failed, the
// message the caller shows (none when the failure was already shown or needs none).
struct CNetResult : CHttpResult {
    std::optional<StudyMsg> m_failure;
    // The outbox entry that keeps the request when it did not reach the server (the
    // transfer runner's outbox; empty when nothing was kept).
    std::string m_strKept;
    CNetResult() = default;
    CNetResult(const CHttpResult& http) : CHttpResult(http) {}
};

// ---- Requests.
// Fetches url as text and judges it with IsTrueAnswer; a reply that does not count
// fails with failure as the message to show. Nothing is retried.
CNetResult SendReport(const std::string& url, StudyMsg failure);

// Opens url in the desktop's browser ("http://" put in front when it has no scheme). The
// URL is one argument of xdg-open, never a shell command. False when it cannot start.
bool OpenInBrowser(const std::string& url);

// The start-up session: the argument (args are those after the program name), the flag
// overrides, then, with Network on, the day-study info from config's study server.
// Fails when the session may not start: with the message to show when the day-study info
// failed (a bad argument has had its message from PrepareSession already). Also applies
// the settings' connect and stall time-outs to every later transfer.
CNetResult LoadStudyInfo(const std::vector<std::string>& args, CStudyInfo& info, CConfig& config);

// Copies the settings' time-outs (seconds) into the HTTP client.
void ApplyHttpTimeouts(const CConfig& config);
