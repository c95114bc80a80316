/*
 * Builds the study server's page addresses from the session record, sends reports there, and runs
 * the start-up request that fills the module flags. The address builders are plain string
 * functions stacked on one another: StudyServerBase gives host and path, BuildStudyQuery the
 * session parameters, and the caller's index query is joined on as it stands. Requests go through
 * HttpGetText, whose result is widened to a CNetResult so that a failure can carry a message
 * number for StudyMessage to turn into text. LoadStudyInfo sets the HTTP time-outs before anything
 * else, because they live in one shared object that later transfers use.
 */
#include "net/study_api.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <thread>

#include "settings/config.h"
#include "settings/study_info.h"
#include "net/http_client.h"
#include "text/arg_parse.h"
#include "text/cp949.h"
#include "text/strutil.h"

extern char** environ;

namespace {

const char* const kProcPath = "/onlinestudy_v2_proc";

// The lookup's result is not checked here, unlike in BuildStudyQuery, so callers must pass a
// module index that has a code.
std::string Code(int module) {
    std::string code;
    ModuleCodeFromIndex(module, code);
    return code;
}

// The session query with the module's code and the id, then the index query: the pair
// that follows the page name in every report.
std::string ModuleQueries(const CStudyInfo& info, int module, const std::string& indexQuery) {
    return BuildStudyQuery(info, module, true) + "&" + indexQuery;
}

std::string Num(int n) { return std::to_string(n); }

}  // namespace

std::string UrlEncode(std::string_view s) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(s.size());
    // The bytes must be read as unsigned: a CP949 byte above 0x7F held in a signed char would be
    // negative, and hex[c >> 4] would index before the table.
    for (unsigned char c : s) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
            c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            // The high half goes first, then the low half: byte 0xB0 gives 11 and 0, so "%B0".
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string StudyServerBase(const std::string& server) { return server + kProcPath; }

std::string WebHostBase(const std::string& webHost) { return "http://" + webHost; }

std::string BuildStudyQuery(const CStudyInfo& info, int module, bool withId) {
    std::string q = "semester=" + UrlEncode(info.m_strSemester) + "&volumn=" + UrlEncode(info.m_strVolume) +
                    "&date=" + UrlEncode(info.m_strDate);
    std::string code;
    // Module 0 means no module: the lookup is skipped and lect is left out, as DayStudyInfoUrl
    // needs.
    if (module != 0 && ModuleCodeFromIndex(module, code)) q += "&lect=" + code;
    if (withId) q += "&id=" + UrlEncode(info.m_strId);
    return q;
}

bool IsTrueAnswer(const std::string& answer) { return ToUpperCp949(answer) == "TRUE"; }

bool MayReport(bool network, const CStudyInfo& info) { return network && info.m_nEditable != 0; }

std::string DayStudyInfoUrl(const std::string& server, const CStudyInfo& info) {
    return StudyServerBase(server) + "/daystudy_info.asp?" + BuildStudyQuery(info, 0, false);
}

std::string StudyDownloadUrl(const std::string& server, const CStudyInfo& info, int module) {
    return StudyServerBase(server) + "/study_download.asp?" + BuildStudyQuery(info, 0, false) + "&lect=" + Code(module) +
           "&id=" + UrlEncode(info.m_strId);
}

std::string LectFileUrl(const std::string& server, const CStudyInfo& info, int module, const std::string& indexQuery) {
    return StudyServerBase(server) + "/lect_file.asp?" + BuildStudyQuery(info, 0, false) + "&lect=" + Code(module) + "&" +
           indexQuery;
}

std::string RecDownloadUrl(const std::string& server, const CStudyInfo& info, int module, const std::string& indexQuery, int rec) {
    return StudyServerBase(server) + "/rec_download.asp?" + BuildStudyQuery(info, module, true) + "&rec=" + Num(rec) + "&" +
           indexQuery;
}

std::string RecUploadUrl(const std::string& server) { return StudyServerBase(server) + "/rec_upload.asp"; }

std::string StudyUploadUrl(const std::string& server, const CStudyInfo& info, int module, const std::string& indexQuery) {
    return StudyServerBase(server) + "/study_upload.asp?" + ModuleQueries(info, module, indexQuery);
}

std::string StudyCompleteUrl(const std::string& server, const CStudyInfo& info, int module, const std::string& indexQuery) {
    return StudyServerBase(server) + "/study_complete.asp?" + ModuleQueries(info, module, indexQuery);
}

std::string UploadFileName(const CStudyInfo& info, const std::string& kind) {
    return info.m_strSemester + "_" + info.m_strVolume + "_" + info.m_strDate + "_" + kind + "_" + info.m_strId;
}

// Outside LS the number passed in is ignored: VS with number 5 still gives the kind "VS_REC_1",
// while LS topic 3 ends in "_REC_3".
std::string RecUploadName(const CStudyInfo& info, int module, int number) {
    return UploadFileName(info, Code(module) + "_REC_" + Num(module == MODULE_LS ? number : 1));
}

// The table is converted once, on the first call, and lives until the program ends, so the
// returned reference stays valid.
const std::string& StudyMessage(StudyMsg msg) {
    static const std::string texts[] = {
        Utf8ToCp949("서버에서 학습정보를 가져오지 못했습니다."),
        Utf8ToCp949("서버로부터 잘못된 결과를 받았습니다."),
        Utf8ToCp949("서버에서 정보를 읽어오지 못했습니다."),
        Utf8ToCp949("강좌파일 수신에러"),
        Utf8ToCp949("잘못된 강좌파일을 받았습니다."),
        Utf8ToCp949("W&S 결과파일 수신에러"),
        Utf8ToCp949("잘못된 W&S 결과파일을 수신하였습니다."),
        Utf8ToCp949("녹음파일을 전송하지 못했습니다."),
        Utf8ToCp949("채점결과를 전송하지 못했습니다."),
        Utf8ToCp949("결과파일을 만들 수 없습니다."),
        Utf8ToCp949("결과파일 업로드를 실패하였습니다."),
        Utf8ToCp949("결과전송 실패"),
        Utf8ToCp949("학습결과를 전송하지 못했습니다."),
        Utf8ToCp949("테스트결과를 전송하지 못했습니다."),
        Utf8ToCp949("결과를 전송하지 못했습니다."),
        Utf8ToCp949("Feedback 파일을 전송 하지 못했습니다."),
        Utf8ToCp949("학습완료를 전송하지 못했습니다."),
        Utf8ToCp949("잘못된 실행입니다."),
    };
    // Checks the number of texts, not their order: a new message must go at the same position in
    // StudyMsg and in the table, with BadStart kept last.
    static_assert(sizeof(texts) / sizeof(texts[0]) == static_cast<size_t>(StudyMsg::BadStart) + 1);
    return texts[static_cast<size_t>(msg)];
}

CNetResult SendReport(const std::string& url, StudyMsg failure) {
    CNetResult r(HttpGetText(url));
    // The body is judged when the transfer itself succeeded; a failed transfer and an answer other
    // than TRUE end in the same failure message.
    r.m_bOk = r.m_bOk && IsTrueAnswer(r.m_strBody);
    if (!r.m_bOk) r.m_failure = failure;
    return r;
}

bool OpenInBrowser(const std::string& url) {
    try {
        std::string full = CompleteHttpUrl(url);
        std::string prog = "xdg-open";
        // The spawn call wants writable char pointers, hence the local strings, which have to live
        // until it returns.
        char* argv[] = {prog.data(), full.data(), nullptr};
        pid_t pid = 0;
        if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) return false;
        // The browser outlives the opener; reap the opener so it leaves no zombie.
        std::thread([pid] {
            int status = 0;
            // A signal can interrupt the wait; EINTR tries again, while another error ends the
            // loop.
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
        return true;
    } catch (...) {
        return false;
    }
}

void ApplyHttpTimeouts(const CConfig& config) {
    // Turns seconds into milliseconds: 0 or less gives the fallback, 5 gives 5000, and 7200 is
    // held at one hour. Testing the limit before multiplying keeps a huge setting from overflowing
    // int.
    auto ms = [](int seconds, int fallback) {
        if (seconds < 1) return fallback;
        return seconds > 3600 ? 3600 * 1000 : seconds * 1000;
    };
    HttpTimeouts().m_nConnectMs = ms(config.m_nConnectTimeout, 10000);
    HttpTimeouts().m_nStallMs = ms(config.m_nStallTimeout, 30000);
}

CNetResult LoadStudyInfo(const std::vector<std::string>& args, CStudyInfo& info, CConfig& config) {
    ApplyHttpTimeouts(config);
    CNetResult r;
    if (!PrepareSession(args, info, config)) return r;
    if (!config.m_bNetwork) {
        for (int m = MODULE_VS; m <= MODULE_LC; ++m) *info.ModuleFlag(m) = 1;
        r.m_bOk = true;
        return r;
    }
    // In-house mode asks a host named like the page; the client puts "http://" in front.
    const std::string url =
        config.m_bKestoHome ? std::string("daystudy_info.htm") : DayStudyInfoUrl(config.m_strStudyServer, info);
    r = HttpGetText(url);
    if (!r.m_bOk) {
        r.m_failure = StudyMsg::DayInfoFailed;
        return r;
    }
    CArgParse parse;
    parse.Parse(r.m_strBody, ';');
    // Indexed with m - 1, so the module numbers must run from 1 to 6.
    int flags[6] = {};
    for (int m = MODULE_VS; m <= MODULE_LC; ++m) {
        if (!parse.GetInt(Code(m), flags[m - 1])) {
            r.m_bOk = false;
            r.m_failure = StudyMsg::DayInfoBad;
            return r;
        }
    }
    // Copied in a second pass, after the whole reply has proved readable, so a reply with a
    // missing flag leaves info's flags as they were.
    for (int m = MODULE_VS; m <= MODULE_LC; ++m) *info.ModuleFlag(m) = flags[m - 1];
    return r;
}
