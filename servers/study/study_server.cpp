/*
 * Answers the player's catalogue, progress and upload requests and renders the study pages,
 * working from a course folder and two stores. The front hands over each request as complete text;
 * CRouter runs it through httplib's routing in memory, the matching Impl handler fills the
 * response, and the response text goes back to the front. Handlers that deal with a lesson first
 * resolve the study day from the course, then the learner's lesson, and touch stored progress or
 * uploads only after that. Requests share one Impl with its course and stores. Routes are
 * registered on construction, but the stores exist only after a successful Init, so Init has to
 * precede Run.
 */
#include "study_server.h"

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>
#include <ctime>
#include <fstream>
#include <optional>
#include <random>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "course.h"
#include "html.h"
#include "pages.h"
#include "folder_upload_store.h"
#include "pg_store.h"
#include "sqlite_progress_store.h"
#include "stores.h"
#include "text/cp949.h"
#include "text/strutil.h"
#include "upload_name.h"

namespace fs = std::filesystem;

namespace {

const std::string kBase = "/onlinestudy_v2_proc";
// Plain answers carry stored learner texts as the CP949 bytes they arrived in, hence the Korean
// charset; the HTML pages are built in UTF-8.
const char* kTextType = "text/plain; charset=euc-kr";
const char* kHtmlType = "text/html; charset=utf-8";

// The first value of key in the query or the form, or empty.
std::string Param(const httplib::Request& req, const char* key) {
    return req.has_param(key) ? req.get_param_value(key) : std::string();
}

// An integer parameter: decimal digits with an optional sign, nothing else, within int
// (pIdx values reach 2^31-1).
std::optional<int> IntParam(const httplib::Request& req, const char* key) {
    std::string v = TrimWs(Param(req, key));
    // Eleven characters leave room for a sign and ten digits, the longest an int can need. Ten
    // digits cannot overflow the long long below, so the range test at the end is reliable:
    // "2147483647" is accepted, "2147483648" passes the length tests and is then refused.
    if (v.empty() || v.size() > 11) return std::nullopt;
    size_t i = (v[0] == '-' || v[0] == '+') ? 1 : 0;
    // Refuses a lone sign, and eleven digits without one.
    if (i == v.size() || v.size() - i > 10) return std::nullopt;
    long long n = 0;
    for (size_t k = i; k < v.size(); ++k) {
        if (v[k] < '0' || v[k] > '9') return std::nullopt;
        n = n * 10 + (v[k] - '0');
    }
    if (v[0] == '-') n = -n;
    if (n > INT_MAX || n < INT_MIN) return std::nullopt;
    return static_cast<int>(n);
}

// Normalises a module code, so that " vs" compares equal to "VS" in the handlers.
std::string Upper(std::string s) { return ToUpperCp949(TrimWs(s)); }

void Text(httplib::Response& res, const std::string& body, int status = 200) {
    res.status = status;
    res.set_content(body, kTextType);
}

void Html(httplib::Response& res, const std::string& body, int status = 200) {
    res.status = status;
    res.set_content(body, kHtmlType);
}

// A report or upload the server refuses: the player takes anything but "TRUE" as failure.
void Refuse(httplib::Response& res, int status) { Text(res, "FALSE", status); }

// The modules that have a pIdx and stored progress. Handlers test lect with this before they build
// a lesson, a file path or a table index from it.
bool IsLessonModule(const std::string& code) {
    return code == "VS" || code == "LS" || code == "SS" || code == "WS";
}

// The position of a code in kModuleCodes, which also indexes the per-module arrays of CourseDay.
// An unknown code gives -1, which must not be used as an index; StudyDownload lets only lesson
// modules get this far.
int ModuleSlot(const std::string& code) {
    for (int i = 0; i < 6; ++i)
        if (code == kModuleCodes[i]) return i;
    return -1;
}

// The routes of the study server answer requests that the accepting front has already
// read whole; they run on the front's workers and never touch a socket.
class CRouter : public httplib::Server {
  public:
    // Runs one request from text to text. process_request is a protected member of
    // httplib::Server, which is why the router derives from it. The connection is declared
    // closing, because each stream holds exactly one request.
    std::string Handle(const std::string& request, const std::string& ip, int port) {
        MemoryStream stream(request, ip, port);
        bool closed = true;
        process_request(stream, true, closed, nullptr);
        // out is a member and not a local variable, so without the explicit move the whole
        // response, possibly a large upload, would be copied.
        return std::move(stream.out);
    }

  private:
    class MemoryStream : public httplib::Stream {
      public:
        // The request is held by reference and must outlive the stream; in Handle both last for
        // the one call.
        MemoryStream(const std::string& in, const std::string& ip, int port)
            : m_in(in), m_ip(ip), m_port(port) {}
        bool is_readable() const override { return true; }
        bool is_writable() const override { return true; }
        ssize_t read(char* ptr, size_t size) override {
            // m_pos never passes the end of m_in, so the subtraction cannot wrap. At the end the
            // result is 0, which httplib takes as end of stream: a 10-byte request read in blocks
            // of 4 yields 4, 4, 2 and then 0.
            size_t n = std::min(size, m_in.size() - m_pos);
            std::memcpy(ptr, m_in.data() + m_pos, n);
            m_pos += n;
            return static_cast<ssize_t>(n);
        }
        ssize_t write(const char* ptr, size_t size) override {
            // Takes every block whole, so httplib never has to retry a partial write and out ends
            // up as status line, headers and body in order.
            out.append(ptr, size);
            return static_cast<ssize_t>(size);
        }
        void get_remote_ip_and_port(std::string& ip, int& port) const override {
            // The address comes from the front, since there is no socket to ask; the request log
            // prints it as remote_addr.
            ip = m_ip;
            port = m_port;
        }
        void get_local_ip_and_port(std::string& ip, int& port) const override {
            ip.clear();
            port = 0;
        }
        socket_t socket() const override { return INVALID_SOCKET; }
        std::string out;

      private:
        const std::string& m_in;
        size_t m_pos = 0;
        std::string m_ip;
        int m_port;
    };
};

std::string NowText() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    // localtime_r fills the caller's own tm, where localtime would share one buffer between
    // workers that log at the same time. The result is local time, unlike the UTC day of the
    // learner quota.
    localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    return buf;
}

}  // namespace

// Holds everything the handlers use. Members are destroyed in reverse order of declaration, so the
// order here matters: uploads goes before progress, which the folder store was built on, and both
// go before the pool.
struct CStudyServer::Impl {
    StudyServerOptions opt;
    CCourse course;
    // The stores; the handlers know them only by their interfaces.
    std::unique_ptr<CPgPool> pool;  // PostgreSQL only; outlives the stores
    std::unique_ptr<IProgressStore> progress;
    std::unique_ptr<IUploadStore> uploads;
    CRouter http;
    // Declared last and so destroyed first: its callback reaches into http and, through the
    // handlers, into the stores.
    std::unique_ptr<CHttpFront> front;

    // course is built from opt.course and not from o, which has been moved from by then; this
    // relies on opt being declared before course. The callbacks capture this, so an Impl must stay
    // at one address, as it does behind the unique_ptr of CStudyServer.
    explicit Impl(StudyServerOptions o) : opt(std::move(o)), course(opt.course) {
        HttpFrontOptions f = opt.front;
        // Overrides whatever body limit the caller put into the front options, so that the front
        // and the router (see Routes) refuse at the same size.
        f.maxBodyBytes = opt.maxRequestBytes;
        CHttpFront::Logger log;
        // Without a sink the logger stays empty, and no time stamp is formatted for nothing.
        if (opt.log) log = [this](const std::string& line) { opt.log(NowText() + " " + line); };
        front = std::make_unique<CHttpFront>(
            f,
            [this](const std::string& request, const std::string& ip, int port) {
                return http.Handle(request, ip, port);
            },
            log);
    }

    // The day named by the request's semester, volumn (or volume) and date.
    std::optional<CourseDay> DayOf(const httplib::Request& req) {
        std::string vol = Param(req, "volumn");
        // A volumn that is present but blank counts as missing only when it is truly empty; the
        // fallback is decided before trimming.
        if (vol.empty()) vol = Param(req, "volume");
        return course.FindDay(TrimWs(Param(req, "semester")), TrimWs(vol), TrimWs(Param(req, "date")));
    }

    // The learner's lesson named by pIdx, checked against the request's day, module and
    // (when the request carries one, or needId) id.
    std::optional<LearnerLesson> LessonOf(const httplib::Request& req, const CourseDay& day,
                                          const std::string& module, bool needId = false) {
        // Only the presence of id is tested here; its value is compared once the lesson is known.
        if (needId && !req.has_param("id")) return std::nullopt;
        auto p = IntParam(req, "pIdx");
        if (!p || *p <= 0) return std::nullopt;
        auto l = progress->FindLesson(*p);
        // Compares with the resolved day and not with the raw parameters. A pIdx that exists but
        // belongs to another day or module is treated like an unknown one, so a request cannot
        // reach across lessons.
        if (!l || l->semester != day.semester || l->volume != day.volume || l->date != day.date ||
            l->module != module)
            return std::nullopt;
        // An id that was sent has to match even where the handler does not demand one.
        if (req.has_param("id") && TrimWs(Param(req, "id")) != l->id) return std::nullopt;
        return l;
    }

    // A lesson that could not be found or created.
    static void RefuseLesson(httplib::Response& res, IProgressStore::LessonError error) {
        // Only the used-up quota gets 429; every other reason, including an error left at None, is
        // reported as a store failure.
        if (error == IProgressStore::LessonError::TooManyNewLearners)
            return Text(res, "FALSE: no more new learners are accepted today", 429);
        Text(res, "FALSE: progress store failed", 500);
    }

    void ServeFile(httplib::Response& res, const fs::path& path) {
        std::string data;
        // The file is read whole before the status is set, so a failed read still becomes a clean
        // 404 and not a cut-off body.
        if (!ReadWholeFile(path, data)) {
            Text(res, "not found", 404);
            return;
        }
        res.status = 200;
        res.set_content(std::move(data), "application/octet-stream");
    }

    // The stored upload of the learner's lesson, or 404.
    void ServeUpload(httplib::Response& res, const LearnerLesson& lesson, UploadKind kind, int number) {
        auto data = uploads->Load(UploadKey{lesson, kind, number});
        if (!data) return Text(res, "not found", 404);
        res.status = 200;
        res.set_content(std::move(*data), "application/octet-stream");
    }

    // --- catalogue ---------------------------------------------------------------

    void DayStudyInfo(const httplib::Request& req, httplib::Response& res) {
        auto day = DayOf(req);
        if (!day) return Text(res, "no such study day", 404);
        std::string out;
        for (int i = 0; i < 6; ++i) {
            // The separator goes before every pair but the first, so the list has no trailing
            // semicolon.
            if (i) out += ';';
            out += std::string(kModuleCodes[i]) + "=" + std::to_string(day->flags[i]);
        }
        Text(res, out);
    }

    // Opens a module for a learner: finds or creates the lesson, then returns its numbers and the
    // saved progress as key=value pairs joined by semicolons. The pIdx given out here is what
    // LessonOf later checks in the download and progress requests.
    void StudyDownload(const httplib::Request& req, httplib::Response& res) {
        auto day = DayOf(req);
        std::string lect = Upper(Param(req, "lect"));
        std::string id = TrimWs(Param(req, "id"));
        if (!day) return Text(res, "no such study day", 404);
        // The id is checked before LessonIndex, because that call would register a new learner
        // under it and use up part of the daily quota.
        if (!IsLessonModule(lect) || id.empty() || id.size() > 64) return Text(res, "bad request", 400);
        IProgressStore::LessonError error{};
        int pIdx = progress->LessonIndex(day->semester, day->volume, day->date, id, lect, &error);
        if (pIdx <= 0) return RefuseLesson(res, error);
        int slot = ModuleSlot(lect);
        std::string out = "tIdx=" + std::to_string(day->tIdx[slot]) + ";sIdx=" + std::to_string(day->sIdx) +
                          ";pIdx=" + std::to_string(pIdx);
        // All values are read once, and the lambdas below only look things up in this copy, so the
        // answer does not need a store call per field.
        const ProgressValues values = progress->Values(pIdx);
        // Gives nothing both for an unknown name and for a value that holds only text; get turns
        // either case into the fallback.
        auto number = [&](const std::string& name) -> std::optional<int> {
            auto it = values.find(name);
            return it == values.end() ? std::nullopt : it->second.number;
        };
        auto get = [&](const std::string& name, int fallback) {
            return std::to_string(number(name).value_or(fallback));
        };
        if (lect == "VS") {
            out += ";study=" + get("study", 0) + ";recording=" + get("recording", 0);
            for (int t = 1; t <= 5; ++t) {
                // Score and answer are sent only as a pair. With test2 = 7 and answer2 = "1324"
                // the output gains ";test2=7;answer2=1324"; if either is missing, the test is left
                // out entirely.
                auto score = number("test" + std::to_string(t));
                auto it = values.find("answer" + std::to_string(t));
                const std::optional<std::string> answer =
                    it == values.end() ? std::nullopt : it->second.text;
                if (!score || *score < 0 || !answer) continue;
                out += ";test" + std::to_string(t) + "=" + std::to_string(*score) + ";answer" +
                       std::to_string(t) + "=" + *answer;
            }
        } else if (lect == "LS") {
            out += ";topic=" + std::to_string(day->lsTopics);
            // The fallback is -1 because 0 is a valid result that StudyUpload accepts; it keeps
            // "nothing stored yet" apart from "scored zero".
            for (int t = 1; t <= day->lsTopics; ++t) {
                std::string n = std::to_string(t);
                out += ";study" + n + "=" + get("study" + n, -1) + ";test" + n + "=" + get("test" + n, -1) +
                       ";recording" + n + "=" + get("recording" + n, -1);
            }
        } else if (lect == "SS") {
            // Study1 comes from the course and not from the learner's progress: it tells whether
            // the day has a lecture.
            out += std::string(";Study1=") + (day->lecture ? "1" : "0") + ";Study2=" + get("Study2", 0) +
                   ";test=" + get("test", 0) + ";Recording=" + get("Recording", 0);
        } else {  // WS
            // Study1 and Study3 are results and fall back to -1. Study2 is the stage reached, 0 to
            // 4, which only uploads of result files move.
            out += ";Study1=" + get("Study1", -1) + ";Study2=" + get("Study2", 0) + ";Recording=" +
                   get("Recording", 0) + ";Study3=" + get("Study3", -1);
        }
        Text(res, out);
    }

    void LectFile(const httplib::Request& req, httplib::Response& res) {
        auto day = DayOf(req);
        std::string lect = Upper(Param(req, "lect"));
        if (!day) return Text(res, "no such study day", 404);
        if (!IsLessonModule(lect)) return Text(res, "bad request", 400);
        // The lesson file belongs to the day and not to a learner, so no pIdx is involved.
        ServeFile(res, course.LessonFile(*day, lect));
    }

    void LnsDownload(const httplib::Request& req, httplib::Response& res) {
        auto day = DayOf(req);
        if (!day) return Text(res, "no such study day", 404);
        auto lesson = LessonOf(req, *day, "LS", true);
        auto topic = IntParam(req, "topic");
        // The id is compulsory for this download. A topic within 1 to 5 for which nothing was
        // stored passes this test and ends as 404 in ServeUpload.
        if (!lesson || !topic || *topic < 1 || *topic > 5) return Text(res, "bad request", 400);
        ServeUpload(res, *lesson, UploadKind::LsAnswers, *topic);
    }

    void WnsDownload(const httplib::Request& req, httplib::Response& res) {
        auto day = DayOf(req);
        if (!day) return Text(res, "no such study day", 404);
        // Unlike the LS answers and recordings, this request may leave out the id; pIdx, day and
        // module still have to agree.
        auto lesson = LessonOf(req, *day, "WS");
        auto file = IntParam(req, "file");
        if (!lesson || !file || *file < 1 || *file > 5) return Text(res, "bad request", 400);
        ServeUpload(res, *lesson, UploadKind::WsResult, *file);
    }

    void RecDownload(const httplib::Request& req, httplib::Response& res) {
        auto day = DayOf(req);
        std::string lect = Upper(Param(req, "lect"));
        if (!day) return Text(res, "no such study day", 404);
        if (!IsLessonModule(lect)) return Text(res, "bad request", 400);
        auto lesson = LessonOf(req, *day, lect, true);
        auto rec = IntParam(req, "rec");
        // LS has one recording per topic, the other modules a single one, so rec=2 is valid for LS
        // and a bad request for VS.
        int maxRec = lect == "LS" ? 5 : 1;
        if (!lesson || !rec || *rec < 1 || *rec > maxRec) return Text(res, "bad request", 400);
        ServeUpload(res, *lesson, UploadKind::Recording, *rec);
    }

    // Turns the pair of upload kind and module into named value changes. Each branch checks the
    // parameters it needs, a pair without a branch is refused, and nothing is written until the
    // single Apply at the end.
    void StudyUpload(const httplib::Request& req, httplib::Response& res) {
        auto day = DayOf(req);
        std::string lect = Upper(Param(req, "lect"));
        if (!day) return Refuse(res, 404);
        if (!IsLessonModule(lect) || !req.has_param("id")) return Refuse(res, 400);
        auto lesson = LessonOf(req, *day, lect);
        if (!lesson) return Refuse(res, 400);
        int p = lesson->pIdx;
        std::string kind = TrimWs(Param(req, "upload"));
        // Both stay optional here because some branches need neither; a malformed number looks the
        // same as a missing one.
        auto test = IntParam(req, "test");
        auto result = IntParam(req, "result");
        std::vector<ProgressChange> changes;
        if (kind == "test" && lect == "VS") {
            // The length is compared with the day's word count unless that count is 0. With
            // vsWords = 20, an answer of 19 digits is refused.
            std::string answer = TrimWs(Param(req, "answer"));
            // The player refuses to open VS when a stored answer string is not one
            // character per word, so such a string is never stored.
            bool digits = !answer.empty() && answer.size() <= 200 &&
                          answer.find_first_not_of("0123456789") == std::string::npos &&
                          (day->vsWords == 0 || static_cast<int>(answer.size()) == day->vsWords);
            if (!test || *test < 1 || *test > 5 || !result || *result < 0 || *result > 200 || !digits)
                return Refuse(res, 400);
            std::string n = std::to_string(*test);
            // Both values go into one transaction, since StudyDownload reports a test only when it
            // finds the two together. For test=3 and result=18 they are answer3 and test3 = 18.
            changes = {ProgressChange::Text("answer" + n, answer), ProgressChange::Int("test" + n, *result)};
        } else if ((kind == "test" || kind == "fillout") && lect == "LS") {
            // The upper bound is the day's own topic count, so a day with no topics refuses every
            // LS report.
            if (!test || *test < 1 || *test > day->lsTopics || !result || *result < 0 || *result > 10000)
                return Refuse(res, 400);
            // A test report for topic 2 is stored as test2, a fillout report as study2, the names
            // StudyDownload reads back.
            changes = {ProgressChange::Int((kind == "test" ? "test" : "study") + std::to_string(*test), *result)};
        } else if (kind == "test" && lect == "SS") {
            // Only the fact that the test was taken is kept; a result parameter has no effect in
            // this branch.
            changes = {ProgressChange::Int("test", 1)};
        } else if (kind == "st" && lect == "SS") {
            changes = {ProgressChange::Int("Study2", 1)};
        } else if ((kind == "checkup" || kind == "feedback") && lect == "WS") {
            if (!result || *result < 0 || *result > 10000) return Refuse(res, 400);
            // checkup and feedback fill the first and third step. The second is raised by Upload
            // when result files arrive.
            changes = {ProgressChange::Int(kind == "checkup" ? "Study1" : "Study3", *result)};
        } else {
            return Refuse(res, 400);
        }
        // TRUE is sent only after the commit, because the player takes it as proof that the report
        // is stored.
        if (!progress->Apply(p, changes)) return Refuse(res, 500);
        Text(res, "TRUE");
    }

    void StudyComplete(const httplib::Request& req, httplib::Response& res) {
        auto day = DayOf(req);
        std::string lect = Upper(Param(req, "lect"));
        if (!day) return Refuse(res, 404);
        if (!IsLessonModule(lect) || !req.has_param("id")) return Refuse(res, 400);
        auto lesson = LessonOf(req, *day, lect);
        if (!lesson) return Refuse(res, 400);
        std::vector<ProgressChange> changes = {ProgressChange::Int("complete", 1)};
        // For VS, StudyDownload reports the value study, so it is set in the same transaction as
        // complete.
        if (lect == "VS") changes.push_back(ProgressChange::Int("study", 1));
        if (!progress->Apply(lesson->pIdx, changes)) return Refuse(res, 500);
        Text(res, "TRUE");
    }

    // Handles the three upload routes. Learner, day, module and item are all taken from the file
    // name of the multipart part, so no pIdx is needed, and the lesson is created if this is its
    // first contact.
    void Upload(const httplib::Request& req, httplib::Response& res, UploadKind want) {
        if (!req.is_multipart_form_data() || !req.has_file("upload")) return Refuse(res, 400);
        httplib::MultipartFormData part = req.get_file_value("upload");
        auto name = ParseUploadName(part.filename);
        // The route fixes the kind: a recording posted to the route for LS answers is refused even
        // if its name is well formed.
        if (!name || name->kind != want) return Refuse(res, 400);
        // The day must exist in the course before LessonIndex runs; otherwise an invented date
        // would create a lesson.
        auto day = course.FindDay(name->semester, name->volume, name->date);
        if (!day) return Refuse(res, 404);
        IProgressStore::LessonError error{};
        int p = progress->LessonIndex(name->semester, name->volume, name->date, name->id, name->module, &error);
        if (p <= 0) return RefuseLesson(res, error);
        // Stays empty for LS answers and for WS result file 1, where only the bytes are stored.
        // Study2 is raised and not set, so sending an earlier file again loses nothing: after file
        // 4 it is 3, and a repeated file 2, worth 1, leaves it at 3.
        std::vector<ProgressChange> changes;
        if (name->kind == UploadKind::Recording) {
            // The spelling differs by module and must match what StudyDownload looks up: recording
            // for VS, recording3 for topic 3 of LS, Recording for the rest.
            if (name->module == "VS") changes = {ProgressChange::Int("recording", 1)};
            else if (name->module == "LS") changes = {ProgressChange::Int("recording" + std::to_string(name->number), 1)};
            else changes = {ProgressChange::Int("Recording", 1)};
        } else if (name->kind == UploadKind::WsResult && name->number >= 2) {
            // Result file n (2..5) stands for the stage n - 1 of the writing assignment.
            changes = {ProgressChange::Raise("Study2", name->number - 1)};
        }
        // The inner braces fill LearnerLesson by position, pIdx first; reordering the struct's
        // string fields would still compile and mix up the values.
        UploadKey key{{p, name->semester, name->volume, name->date, name->id, name->module}, name->kind, name->number};
        // Bytes and progress changes go to the store in one call, so a failed upload does not
        // advance the learner.
        if (!uploads->Save(key, part.content, changes)) return Refuse(res, 500);
        Text(res, "TRUE");
    }

    // --- study-site pages ---------------------------------------------------------

    void RcPageGet(const httplib::Request& req, httplib::Response& res) {
        std::string id = TrimWs(Param(req, "id"));
        // This page is looked up by semester and date alone; its requests carry no volume.
        auto day = course.FindDayByDate(TrimWs(Param(req, "semester")), TrimWs(Param(req, "date")));
        if (!day || id.empty() || id.size() > 64)
            return Html(res, MessagePage("Reading", "오늘의 읽기 학습을 찾을 수 없습니다."), 404);
        auto rc = course.DayJson(*day, "rc.json");
        if (!rc || !rc->is_object())
            return Html(res, MessagePage("Reading", "오늘은 읽기 학습이 없습니다."), 404);
        // The id goes to the page twice: as hex, which passes through a UTF-8 form without
        // altering the CP949 bytes, and as UTF-8 for display. RcResultPost receives the hex form
        // back as learner.
        Html(res, RcPage(*day, *rc, HexEncode(id), Cp949ToUtf8(id), progress->GetRc(day->semester, day->date, id)));
    }

    void RcResultPost(const httplib::Request& req, httplib::Response& res) {
        std::string id;
        auto day = course.FindDayByDate(TrimWs(Param(req, "semester")), TrimWs(Param(req, "date")));
        // HexDecode fills id, so it has to stand before the length tests in this chain.
        if (!day || !HexDecode(Param(req, "learner"), id) || id.empty() || id.size() > 64)
            return Html(res, MessagePage("Reading", "잘못된 요청입니다."), 400);
        auto rc = course.DayJson(*day, "rc.json");
        if (!rc || !rc->is_object()) return Html(res, MessagePage("Reading", "오늘은 읽기 학습이 없습니다."), 404);
        RcResult r;
        // The number of questions comes from the course file and not from the form, so extra
        // answers are ignored and missing ones still count towards the total.
        r.total = RcQuestionCount(*rc);
        for (int i = 0; i < r.total; ++i) {
            auto c = IntParam(req, ("q" + std::to_string(i + 1)).c_str());
            // A missing, malformed or out-of-range choice becomes 0 and never scores. With right
            // choices 2, 4, 1 and a form holding q1=2 and q2=3, answers becomes "230" and score 1.
            int chosen = c && *c >= 1 && *c <= 4 ? *c : 0;
            r.answers += static_cast<char>('0' + chosen);
            if (chosen != 0 && chosen == RcRightChoice(*rc, i)) ++r.score;
        }
        // A failed save does not hide the result: the page is shown either way and is told whether
        // it was stored.
        bool stored = progress->SaveRc(day->semester, day->date, id, r);
        Html(res, RcResultPage(*day, *rc, r, stored));
    }

    void LectureGet(const httplib::Request& req, httplib::Response& res) {
        auto sIdx = IntParam(req, "sIdx");
        // A missing or malformed sIdx takes the same path as an unknown one and ends in the 404
        // below.
        auto day = sIdx ? course.FindDayBySIdx(TrimWs(Param(req, "semester")), *sIdx) : std::nullopt;
        if (!day || !day->lecture)
            return Html(res, MessagePage("Lecture", "이 강의를 찾을 수 없습니다."), 404);
        auto lecture = course.DayJson(*day, "lecture.json");
        if (!lecture || !lecture->is_object())
            return Html(res, MessagePage("Lecture", "강의 내용을 읽지 못했습니다."), 404);
        Html(res, LecturePage(*day, *lecture));
    }

    void Dictionary(const httplib::Request& req, httplib::Response& res) {
        bool utf8 = EqualsNoCase(Param(req, "ie"), "utf8") || EqualsNoCase(Param(req, "ie"), "utf-8");
        std::string query = QueryValueToUtf8(Param(req, "query"), utf8);
        // An overlong query is dropped whole, because cutting it could split a character. The
        // limit counts UTF-8 bytes after conversion, so 66 Hangul syllables of three bytes each
        // still fit.
        if (query.size() > 200) query.resize(0);
        Html(res, DictionaryPage(query, course.Words()));
    }

    void GCheckPopup(const httplib::Request& req, httplib::Response& res) {
        std::string code = QueryValueToUtf8(TrimWs(Param(req, "name")), false);
        if (code.size() > 64) code.resize(0);
        // Stays empty when the explanations cannot be read, the code is unknown or its entry is
        // not an object; the page is then rendered without an entry and still answered with 200.
        std::optional<nlohmann::json> entry;
        if (auto all = course.GCheck(); all && all->is_object()) {
            auto it = all->find(code);
            // The entry is copied out because all goes out of scope with this if statement.
            if (it != all->end() && it->is_object()) entry = *it;
        }
        Html(res, GCheckPage(code, entry));
    }

    // Registers the handlers and the server-wide hooks. It runs once, from the constructor; the
    // lambdas reach the stores through this at request time, so they may be registered before Init
    // creates them.
    void Routes() {
        using Req = const httplib::Request&;
        using Res = httplib::Response&;
        auto asp = [&](const char* page) { return kBase + "/" + page; };
        http.Get(asp("daystudy_info.asp"), [this](Req q, Res r) { DayStudyInfo(q, r); });
        http.Get(asp("study_download.asp"), [this](Req q, Res r) { StudyDownload(q, r); });
        http.Get(asp("lect_file.asp"), [this](Req q, Res r) { LectFile(q, r); });
        http.Get(asp("lns_download.asp"), [this](Req q, Res r) { LnsDownload(q, r); });
        http.Get(asp("wns_download.asp"), [this](Req q, Res r) { WnsDownload(q, r); });
        http.Get(asp("rec_download.asp"), [this](Req q, Res r) { RecDownload(q, r); });
        http.Get(asp("study_upload.asp"), [this](Req q, Res r) { StudyUpload(q, r); });
        http.Get(asp("study_complete.asp"), [this](Req q, Res r) { StudyComplete(q, r); });
        http.Post(asp("rec_upload.asp"), [this](Req q, Res r) { Upload(q, r, UploadKind::Recording); });
        http.Post(asp("lns_upload.asp"), [this](Req q, Res r) { Upload(q, r, UploadKind::LsAnswers); });
        http.Post(asp("wns_upload.asp"), [this](Req q, Res r) { Upload(q, r, UploadKind::WsResult); });
        http.Get(asp("gcheck_popup.asp"), [this](Req q, Res r) { GCheckPopup(q, r); });
        http.Get(asp("Rc_onlineStudy.asp"), [this](Req q, Res r) { RcPageGet(q, r); });
        http.Post(asp("Rc_result.asp"), [this](Req q, Res r) { RcResultPost(q, r); });
        // Written out in full because its folder differs from kBase in letter case, and httplib
        // matches paths case-sensitively.
        http.Get("/OnlineStudy_V2_Proc/SS_Lect_OnlineStudy.asp", [this](Req q, Res r) { LectureGet(q, r); });
        http.Get("/small_index.nhn", [this](Req q, Res r) { Dictionary(q, r); });
        // 200 while the stores answer, 503 otherwise: the health check of a load balancer.
        http.Get("/healthz", [this](Req, Res r) {
            // An unreachable database is an expected answer here, so it is caught on the spot. Any
            // other exception still goes to the exception handler and gives 500.
            bool up = false;
            try {
                up = progress->Healthy();
            } catch (const CStoreUnavailable&) {
            }
            Text(r, up ? "OK" : "database not available", up ? 200 : 503);
        });
        http.Get("/", [](Req, Res r) {
            Html(r, MessagePage("ZelStudy study server", "The study server is running."));
        });

        // Every answer carries a body, so every answer carries Content-Length.
        http.set_error_handler([](Req, Res r) {
            // httplib also calls this for error statuses a handler set itself, so a body already
            // there, such as FALSE, must be kept.
            if (r.body.empty()) r.set_content("error " + std::to_string(r.status), kTextType);
        });
        // A request that finds the database away is answered 503 (a load balancer may send
        // the next one elsewhere); it never gets "TRUE".
        http.set_exception_handler([](Req, Res r, std::exception_ptr ep) {
            // The general failure is filled in first. The exception is then rethrown only to learn
            // its type, and the empty catch-all leaves this 500 in place.
            r.status = 500;
            r.set_content("FALSE", kTextType);
            try {
                if (ep) std::rethrow_exception(ep);
            } catch (const CStoreUnavailable&) {
                r.status = 503;
                r.set_content("FALSE: the database is not available", kTextType);
            } catch (...) {
            }
        });
        http.set_payload_max_length(opt.maxRequestBytes);
        if (opt.log) {
            http.set_logger([this](Req q, const httplib::Response& r) {
                // path excludes the query string, so the learner ids and answers sent there do not
                // appear in the log line.
                opt.log(NowText() + " " + q.remote_addr + " " + q.method + " " + q.path + " " +
                        std::to_string(r.status) + " " + std::to_string(r.body.size()));
            });
        }
    }
};

CStudyServer::CStudyServer(StudyServerOptions options) : m(std::make_unique<Impl>(std::move(options))) {
    m->Routes();
}

CStudyServer::~CStudyServer() { Stop(); }

// Chooses the storage: PostgreSQL when a database is named, otherwise SQLite with an upload
// folder. The course folder must exist in both cases and is never created.
bool CStudyServer::Init(std::string& error) {
    std::error_code ec;
    if (!fs::is_directory(m->opt.course, ec)) {
        error = "the course folder " + m->opt.course.string() + " does not exist";
        return false;
    }
    if (!m->opt.database.empty()) {
        // The pool is stored in Impl before the stores are made, because both are built on it. In
        // this mode the data folder is not touched.
        m->pool = std::make_unique<CPgPool>(m->opt.database, m->opt.databaseConnections);
        if (!m->pool->Check(error) ||
            !PreparePgDatabase(*m->pool, m->opt.newLearnersPerDay, m->opt.newLearnersPerDayGiven, error))
            return false;
        m->progress = std::make_unique<CPgProgressStore>(*m->pool);
        m->uploads = std::make_unique<CPgUploadStore>(*m->pool);
        return true;
    }
    // Kept under its concrete type for now, since the quota setting and Open are not part of
    // IProgressStore.
    auto sqlite = std::make_unique<CSqliteProgressStore>();
    sqlite->SetNewLearnersPerDay(m->opt.newLearnersPerDay);
    // A folder that already exists is not an error, so a restart passes through here.
    fs::create_directories(m->opt.data, ec);
    if (ec) {
        error = "cannot create " + m->opt.data.string() + ": " + ec.message();
        return false;
    }
    if (!sqlite->Open(m->opt.data / "progress.sqlite", error)) return false;
    // Built on the SQLite store, whose progress changes belong to each upload. Moving the
    // unique_ptr below does not move the object itself, so what was passed here stays valid.
    auto folder = std::make_unique<CFolderUploadStore>(m->opt.data, *sqlite);
    if (!folder->Init(error)) return false;
    // Handed over only when every step has succeeded, so a failed Init in this mode leaves both
    // stores unset.
    m->progress = std::move(sqlite);
    m->uploads = std::move(folder);
    return true;
}

bool CStudyServer::Bind(const std::string& address, int port) {
    // Port 0 is refused because it would mean any free port, which is the job of BindToAnyPort;
    // the port actually bound must be the one requested.
    return port > 0 && m->front->Bind(address, port) == port;
}

int CStudyServer::BindToAnyPort(const std::string& address) {
    return m->front->Bind(address, 0);
}

bool CStudyServer::Run() {
    return m->front->Run();
}

void CStudyServer::Stop() {
    // The destructor calls this again after an explicit Stop, so stopping twice has to remain
    // possible.
    if (m) m->front->Stop();
}

bool CStudyServer::IsRunning() const {
    return m->front->IsRunning();
}
