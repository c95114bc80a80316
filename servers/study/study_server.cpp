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
#include "progress_store.h"
#include "text/cp949.h"
#include "text/strutil.h"
#include "upload_name.h"

namespace fs = std::filesystem;

namespace {

const std::string kBase = "/onlinestudy_v2_proc";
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
    if (v.empty() || v.size() > 11) return std::nullopt;
    size_t i = (v[0] == '-' || v[0] == '+') ? 1 : 0;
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

bool IsLessonModule(const std::string& code) {
    return code == "VS" || code == "LS" || code == "SS" || code == "WS";
}

int ModuleSlot(const std::string& code) {
    for (int i = 0; i < 6; ++i)
        if (code == kModuleCodes[i]) return i;
    return -1;
}

// fsync of a folder, so that a rename or a new entry in it survives a power cut.
bool SyncFolder(const fs::path& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// A temporary name beside path that no other write uses ("NAME.part-" and random hex).
fs::path TemporaryName(const fs::path& path) {
    std::random_device rd;
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".part-%08x%08x", rd(), rd());
    fs::path tmp = path;
    tmp += suffix;
    return tmp;
}

// Writes data to path durably: into a temporary file of its own, forced to disk, renamed
// over path, and the folder forced to disk; only then is the file stored. A failed write
// leaves the previous file untouched. Folders it creates are made durable too.
bool WriteFileDurably(const fs::path& path, const std::string& data) {
    std::error_code ec;
    // Missing folders are created from the top down, each entry synced in its parent.
    std::vector<fs::path> missing;
    for (fs::path f = path.parent_path(); !f.empty() && f != f.parent_path() && !fs::exists(f, ec);
         f = f.parent_path())
        missing.push_back(f);
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        fs::create_directory(*it, ec);
        if (ec || !SyncFolder(it->parent_path())) return false;
    }
    fs::path tmp = TemporaryName(path);
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool ok = true;
    for (size_t off = 0; ok && off < data.size();) {
        ssize_t n = ::write(fd, data.data() + off, data.size() - off);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
            ok = false;
        else
            off += static_cast<size_t>(n);
    }
    ok = ok && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (ok) {
        fs::rename(tmp, path, ec);
        ok = !ec;
    }
    if (!ok) {
        fs::remove(tmp, ec);
        return false;
    }
    return SyncFolder(path.parent_path());
}

// Removes what writes cut off by a crash left behind: temporary ".part" files.
void RemoveStaleParts(const fs::path& uploads) {
    std::error_code ec;
    std::vector<fs::path> stale;
    for (auto it = fs::recursive_directory_iterator(uploads, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_regular_file(ec) && it->path().filename().string().find(".part") != std::string::npos)
            stale.push_back(it->path());
    }
    for (const fs::path& p : stale)
        fs::remove(p, ec);
}

// True when path lies inside folder (both made absolute and normal).
bool IsInside(const fs::path& path, const fs::path& folder) {
    std::error_code ec;
    fs::path p = fs::weakly_canonical(path, ec);
    if (ec) return false;
    fs::path f = fs::weakly_canonical(folder, ec);
    if (ec) return false;
    auto pi = p.begin();
    for (auto fi = f.begin(); fi != f.end(); ++fi, ++pi) {
        if (fi->empty()) continue;
        if (pi == p.end() || *pi != *fi) return false;
    }
    return pi != p.end();
}

// The routes of the study server answer requests that the accepting front has already
// read whole; they run on the front's workers and never touch a socket.
class CRouter : public httplib::Server {
  public:
    std::string Handle(const std::string& request, const std::string& ip, int port) {
        MemoryStream stream(request, ip, port);
        bool closed = true;
        process_request(stream, true, closed, nullptr);
        return std::move(stream.out);
    }

  private:
    class MemoryStream : public httplib::Stream {
      public:
        MemoryStream(const std::string& in, const std::string& ip, int port)
            : m_in(in), m_ip(ip), m_port(port) {}
        bool is_readable() const override { return true; }
        bool is_writable() const override { return true; }
        ssize_t read(char* ptr, size_t size) override {
            size_t n = std::min(size, m_in.size() - m_pos);
            std::memcpy(ptr, m_in.data() + m_pos, n);
            m_pos += n;
            return static_cast<ssize_t>(n);
        }
        ssize_t write(const char* ptr, size_t size) override {
            out.append(ptr, size);
            return static_cast<ssize_t>(size);
        }
        void get_remote_ip_and_port(std::string& ip, int& port) const override {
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
    localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    return buf;
}

}  // namespace

struct CStudyServer::Impl {
    StudyServerOptions opt;
    CCourse course;
    CProgressStore store;
    CRouter http;
    std::unique_ptr<CHttpFront> front;
    fs::path uploads;

    explicit Impl(StudyServerOptions o) : opt(std::move(o)), course(opt.course) {
        HttpFrontOptions f = opt.front;
        f.maxBodyBytes = opt.maxRequestBytes;
        CHttpFront::Logger log;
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
        if (vol.empty()) vol = Param(req, "volume");
        return course.FindDay(TrimWs(Param(req, "semester")), TrimWs(vol), TrimWs(Param(req, "date")));
    }

    // The learner's lesson named by pIdx, checked against the request's day, module and
    // (when the request carries one, or needId) id.
    std::optional<LearnerLesson> LessonOf(const httplib::Request& req, const CourseDay& day,
                                          const std::string& module, bool needId = false) {
        if (needId && !req.has_param("id")) return std::nullopt;
        auto p = IntParam(req, "pIdx");
        if (!p || *p <= 0) return std::nullopt;
        auto l = store.FindLesson(*p);
        if (!l || l->semester != day.semester || l->volume != day.volume || l->date != day.date ||
            l->module != module)
            return std::nullopt;
        if (req.has_param("id") && TrimWs(Param(req, "id")) != l->id) return std::nullopt;
        return l;
    }

    // A lesson that could not be found or created.
    static void RefuseLesson(httplib::Response& res, CProgressStore::LessonError error) {
        if (error == CProgressStore::LessonError::TooManyNewLearners)
            return Text(res, "FALSE: no more new learners are accepted today", 429);
        Text(res, "FALSE: progress store failed", 500);
    }

    void ServeFile(httplib::Response& res, const fs::path& path) {
        std::string data;
        if (!ReadWholeFile(path, data)) {
            Text(res, "not found", 404);
            return;
        }
        res.status = 200;
        res.set_content(std::move(data), "application/octet-stream");
    }

    // --- catalogue ---------------------------------------------------------------

    void DayStudyInfo(const httplib::Request& req, httplib::Response& res) {
        auto day = DayOf(req);
        if (!day) return Text(res, "no such study day", 404);
        std::string out;
        for (int i = 0; i < 6; ++i) {
            if (i) out += ';';
            out += std::string(kModuleCodes[i]) + "=" + std::to_string(day->flags[i]);
        }
        Text(res, out);
    }

    void StudyDownload(const httplib::Request& req, httplib::Response& res) {
        auto day = DayOf(req);
        std::string lect = Upper(Param(req, "lect"));
        std::string id = TrimWs(Param(req, "id"));
        if (!day) return Text(res, "no such study day", 404);
        if (!IsLessonModule(lect) || id.empty() || id.size() > 64) return Text(res, "bad request", 400);
        CProgressStore::LessonError error{};
        int pIdx = store.LessonIndex(day->semester, day->volume, day->date, id, lect, &error);
        if (pIdx <= 0) return RefuseLesson(res, error);
        int slot = ModuleSlot(lect);
        std::string out = "tIdx=" + std::to_string(day->tIdx[slot]) + ";sIdx=" + std::to_string(day->sIdx) +
                          ";pIdx=" + std::to_string(pIdx);
        auto get = [&](const std::string& name, int fallback) {
            return std::to_string(store.GetInt(pIdx, name).value_or(fallback));
        };
        if (lect == "VS") {
            out += ";study=" + get("study", 0) + ";recording=" + get("recording", 0);
            for (int t = 1; t <= 5; ++t) {
                auto score = store.GetInt(pIdx, "test" + std::to_string(t));
                auto answer = store.GetText(pIdx, "answer" + std::to_string(t));
                if (!score || *score < 0 || !answer) continue;
                out += ";test" + std::to_string(t) + "=" + std::to_string(*score) + ";answer" +
                       std::to_string(t) + "=" + *answer;
            }
        } else if (lect == "LS") {
            out += ";topic=" + std::to_string(day->lsTopics);
            for (int t = 1; t <= day->lsTopics; ++t) {
                std::string n = std::to_string(t);
                out += ";study" + n + "=" + get("study" + n, -1) + ";test" + n + "=" + get("test" + n, -1) +
                       ";recording" + n + "=" + get("recording" + n, -1);
            }
        } else if (lect == "SS") {
            out += std::string(";Study1=") + (day->lecture ? "1" : "0") + ";Study2=" + get("Study2", 0) +
                   ";test=" + get("test", 0) + ";Recording=" + get("Recording", 0);
        } else {  // WS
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
        ServeFile(res, course.LessonFile(*day, lect));
    }

    void LnsDownload(const httplib::Request& req, httplib::Response& res) {
        auto day = DayOf(req);
        if (!day) return Text(res, "no such study day", 404);
        auto lesson = LessonOf(req, *day, "LS", true);
        auto topic = IntParam(req, "topic");
        if (!lesson || !topic || *topic < 1 || *topic > 5) return Text(res, "bad request", 400);
        ServeFile(res, UploadPath(opt.data, day->semester, day->volume, day->date, lesson->id, "LS",
                                  UploadKind::LsAnswers, *topic));
    }

    void WnsDownload(const httplib::Request& req, httplib::Response& res) {
        auto day = DayOf(req);
        if (!day) return Text(res, "no such study day", 404);
        auto lesson = LessonOf(req, *day, "WS");
        auto file = IntParam(req, "file");
        if (!lesson || !file || *file < 1 || *file > 5) return Text(res, "bad request", 400);
        ServeFile(res, UploadPath(opt.data, day->semester, day->volume, day->date, lesson->id, "WS",
                                  UploadKind::WsResult, *file));
    }

    void RecDownload(const httplib::Request& req, httplib::Response& res) {
        auto day = DayOf(req);
        std::string lect = Upper(Param(req, "lect"));
        if (!day) return Text(res, "no such study day", 404);
        if (!IsLessonModule(lect)) return Text(res, "bad request", 400);
        auto lesson = LessonOf(req, *day, lect, true);
        auto rec = IntParam(req, "rec");
        int maxRec = lect == "LS" ? 5 : 1;
        if (!lesson || !rec || *rec < 1 || *rec > maxRec) return Text(res, "bad request", 400);
        ServeFile(res, UploadPath(opt.data, day->semester, day->volume, day->date, lesson->id, lect,
                                  UploadKind::Recording, *rec));
    }

    void StudyUpload(const httplib::Request& req, httplib::Response& res) {
        auto day = DayOf(req);
        std::string lect = Upper(Param(req, "lect"));
        if (!day) return Refuse(res, 404);
        if (!IsLessonModule(lect) || !req.has_param("id")) return Refuse(res, 400);
        auto lesson = LessonOf(req, *day, lect);
        if (!lesson) return Refuse(res, 400);
        int p = lesson->pIdx;
        std::string kind = TrimWs(Param(req, "upload"));
        auto test = IntParam(req, "test");
        auto result = IntParam(req, "result");
        bool ok = false;
        if (kind == "test" && lect == "VS") {
            std::string answer = TrimWs(Param(req, "answer"));
            // The player refuses to open VS when a stored answer string is not one
            // character per word, so such a string is never stored.
            bool digits = !answer.empty() && answer.size() <= 200 &&
                          answer.find_first_not_of("0123456789") == std::string::npos &&
                          (day->vsWords == 0 || static_cast<int>(answer.size()) == day->vsWords);
            if (!test || *test < 1 || *test > 5 || !result || *result < 0 || *result > 200 || !digits)
                return Refuse(res, 400);
            std::string n = std::to_string(*test);
            ok = store.SetText(p, "answer" + n, answer) && store.SetInt(p, "test" + n, *result);
        } else if ((kind == "test" || kind == "fillout") && lect == "LS") {
            if (!test || *test < 1 || *test > day->lsTopics || !result || *result < 0 || *result > 10000)
                return Refuse(res, 400);
            ok = store.SetInt(p, (kind == "test" ? "test" : "study") + std::to_string(*test), *result);
        } else if (kind == "test" && lect == "SS") {
            ok = store.SetInt(p, "test", 1);
        } else if (kind == "st" && lect == "SS") {
            ok = store.SetInt(p, "Study2", 1);
        } else if ((kind == "checkup" || kind == "feedback") && lect == "WS") {
            if (!result || *result < 0 || *result > 10000) return Refuse(res, 400);
            ok = store.SetInt(p, kind == "checkup" ? "Study1" : "Study3", *result);
        } else {
            return Refuse(res, 400);
        }
        if (!ok) return Refuse(res, 500);
        Text(res, "TRUE");
    }

    void StudyComplete(const httplib::Request& req, httplib::Response& res) {
        auto day = DayOf(req);
        std::string lect = Upper(Param(req, "lect"));
        if (!day) return Refuse(res, 404);
        if (!IsLessonModule(lect) || !req.has_param("id")) return Refuse(res, 400);
        auto lesson = LessonOf(req, *day, lect);
        if (!lesson) return Refuse(res, 400);
        bool ok = store.SetInt(lesson->pIdx, "complete", 1);
        if (ok && lect == "VS") ok = store.SetInt(lesson->pIdx, "study", 1);
        if (!ok) return Refuse(res, 500);
        Text(res, "TRUE");
    }

    void Upload(const httplib::Request& req, httplib::Response& res, UploadKind want) {
        if (!req.is_multipart_form_data() || !req.has_file("upload")) return Refuse(res, 400);
        httplib::MultipartFormData part = req.get_file_value("upload");
        auto name = ParseUploadName(part.filename);
        if (!name || name->kind != want) return Refuse(res, 400);
        auto day = course.FindDay(name->semester, name->volume, name->date);
        if (!day) return Refuse(res, 404);
        fs::path path = UploadPath(opt.data, name->semester, name->volume, name->date, name->id,
                                   name->module, name->kind, name->number);
        if (!IsInside(path, uploads)) return Refuse(res, 400);
        CProgressStore::LessonError error{};
        int p = store.LessonIndex(name->semester, name->volume, name->date, name->id, name->module, &error);
        if (p <= 0) return RefuseLesson(res, error);
        if (!WriteFileDurably(path, part.content)) return Refuse(res, 500);
        bool ok = true;
        if (name->kind == UploadKind::Recording) {
            if (name->module == "VS") ok = store.SetInt(p, "recording", 1);
            else if (name->module == "LS") ok = store.SetInt(p, "recording" + std::to_string(name->number), 1);
            else ok = store.SetInt(p, "Recording", 1);
        } else if (name->kind == UploadKind::WsResult && name->number >= 2) {
            // Result file n (2..5) stands for the stage n - 1 of the writing assignment.
            ok = store.RaiseInt(p, "Study2", name->number - 1);
        }
        if (!ok) return Refuse(res, 500);
        Text(res, "TRUE");
    }

    // --- study-site pages ---------------------------------------------------------

    void RcPageGet(const httplib::Request& req, httplib::Response& res) {
        std::string id = TrimWs(Param(req, "id"));
        auto day = course.FindDayByDate(TrimWs(Param(req, "semester")), TrimWs(Param(req, "date")));
        if (!day || id.empty() || id.size() > 64)
            return Html(res, MessagePage("Reading", "오늘의 읽기 학습을 찾을 수 없습니다."), 404);
        auto rc = course.DayJson(*day, "rc.json");
        if (!rc || !rc->is_object())
            return Html(res, MessagePage("Reading", "오늘은 읽기 학습이 없습니다."), 404);
        Html(res, RcPage(*day, *rc, HexEncode(id), Cp949ToUtf8(id), store.GetRc(day->semester, day->date, id)));
    }

    void RcResultPost(const httplib::Request& req, httplib::Response& res) {
        std::string id;
        auto day = course.FindDayByDate(TrimWs(Param(req, "semester")), TrimWs(Param(req, "date")));
        if (!day || !HexDecode(Param(req, "learner"), id) || id.empty() || id.size() > 64)
            return Html(res, MessagePage("Reading", "잘못된 요청입니다."), 400);
        auto rc = course.DayJson(*day, "rc.json");
        if (!rc || !rc->is_object()) return Html(res, MessagePage("Reading", "오늘은 읽기 학습이 없습니다."), 404);
        RcResult r;
        r.total = RcQuestionCount(*rc);
        for (int i = 0; i < r.total; ++i) {
            auto c = IntParam(req, ("q" + std::to_string(i + 1)).c_str());
            int chosen = c && *c >= 1 && *c <= 4 ? *c : 0;
            r.answers += static_cast<char>('0' + chosen);
            if (chosen != 0 && chosen == RcRightChoice(*rc, i)) ++r.score;
        }
        bool stored = store.SaveRc(day->semester, day->date, id, r);
        Html(res, RcResultPage(*day, *rc, r, stored));
    }

    void LectureGet(const httplib::Request& req, httplib::Response& res) {
        auto sIdx = IntParam(req, "sIdx");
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
        if (query.size() > 200) query.resize(0);
        Html(res, DictionaryPage(query, course.Words()));
    }

    void GCheckPopup(const httplib::Request& req, httplib::Response& res) {
        std::string code = QueryValueToUtf8(TrimWs(Param(req, "name")), false);
        if (code.size() > 64) code.resize(0);
        std::optional<nlohmann::json> entry;
        if (auto all = course.GCheck(); all && all->is_object()) {
            auto it = all->find(code);
            if (it != all->end() && it->is_object()) entry = *it;
        }
        Html(res, GCheckPage(code, entry));
    }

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
        http.Get("/OnlineStudy_V2_Proc/SS_Lect_OnlineStudy.asp", [this](Req q, Res r) { LectureGet(q, r); });
        http.Get("/small_index.nhn", [this](Req q, Res r) { Dictionary(q, r); });
        http.Get("/", [](Req, Res r) {
            Html(r, MessagePage("ZelStudy study server", "The study server is running."));
        });

        // Every answer carries a body, so every answer carries Content-Length.
        http.set_error_handler([](Req, Res r) {
            if (r.body.empty()) r.set_content("error " + std::to_string(r.status), kTextType);
        });
        http.set_exception_handler([](Req, Res r, std::exception_ptr) {
            r.status = 500;
            r.set_content("FALSE", kTextType);
        });
        http.set_payload_max_length(opt.maxRequestBytes);
        if (opt.log) {
            http.set_logger([this](Req q, const httplib::Response& r) {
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

bool CStudyServer::Init(std::string& error) {
    std::error_code ec;
    fs::create_directories(m->opt.data / "uploads", ec);
    if (ec) {
        error = "cannot create " + (m->opt.data / "uploads").string() + ": " + ec.message();
        return false;
    }
    m->uploads = fs::weakly_canonical(m->opt.data / "uploads", ec);
    RemoveStaleParts(m->uploads);
    m->store.SetNewLearnersPerDay(m->opt.newLearnersPerDay);
    if (!fs::is_directory(m->opt.course, ec)) {
        error = "the course folder " + m->opt.course.string() + " does not exist";
        return false;
    }
    return m->store.Open(m->opt.data / "progress.sqlite", error);
}

bool CStudyServer::Bind(const std::string& address, int port) {
    return port > 0 && m->front->Bind(address, port) == port;
}

int CStudyServer::BindToAnyPort(const std::string& address) {
    return m->front->Bind(address, 0);
}

bool CStudyServer::Run() {
    return m->front->Run();
}

void CStudyServer::Stop() {
    if (m) m->front->Stop();
}

bool CStudyServer::IsRunning() const {
    return m->front->IsRunning();
}
