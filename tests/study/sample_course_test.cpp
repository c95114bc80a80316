// The sample course: the authored sources hold what a day of the course needs, the build
// step completed them with media and sentence times, and the server serves the day.
#include <filesystem>
#include <fstream>
#include <set>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "course.h"
#include "text/cp949.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// The same day in two trees: kSource has the authored JSON, kBuilt the completed JSON with media
// and lesson files. Tests that read kBuilt skip themselves when its files were not made.
const fs::path kSource = fs::path(ZEL_SAMPLE_SOURCE_DIR) / "ESL5" / "Vol04" / "20080619";
const fs::path kBuilt = fs::path(ZEL_SAMPLE_COURSE_DIR) / "ESL5" / "Vol04" / "20080619";

// Reports an unreadable or malformed file with its path but doesn't stop the test, since EXPECT
// lets the caller go on with whatever came back.
json Load(const fs::path& p) {
    std::ifstream in(p);
    EXPECT_TRUE(in) << p;
    // With exceptions turned off, bad JSON gives a discarded value instead of a throw, which the
    // next line reports.
    json j = json::parse(in, nullptr, false);
    EXPECT_FALSE(j.is_discarded()) << p;
    return j;
}

// The search resumes one character after the last hit, so overlapping hits count too: "aa" is
// found twice in "aaa". The tags counted here can't overlap.
int Count(const std::string& s, const std::string& what) {
    int n = 0;
    for (size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + 1)) ++n;
    return n;
}

// Every text of the lesson converts to CP949, as the lesson files need.
void ExpectCp949(const json& j, const std::string& where) {
    // Strings are the leaves that matter; numbers, booleans and null match neither branch and end
    // the recursion.
    if (j.is_string()) {
        std::string out;
        EXPECT_TRUE(Utf8ToCp949Strict(j.get<std::string>(), out)) << where;
    } else if (j.is_structured()) {
        // key() is valid only on an object's iterator, so array elements show as "[]". A bad first
        // field of a word is reported at "VS.words.[].field1".
        for (auto it = j.begin(); it != j.end(); ++it)
            ExpectCp949(*it, where + "." + (j.is_object() ? it.key() : std::string("[]")));
    }
}

TEST(SampleCourse, VsHasTwentyWordsWithEveryFieldAndFiveKindsOfTest) {
    json vs = Load(kSource / "VS.json");
    ExpectCp949(vs, "VS");
    // A missing "words" turns into null here, whose size is 0, so the test stops at this line.
    ASSERT_GE(vs["words"].size(), 20u);
    std::set<std::string> english;
    for (const json& w : vs["words"]) {
        for (const char* f : {"field1", "field2", "field3", "field4", "field5"})
            EXPECT_FALSE(w.value(f, "").empty()) << w.value("field1", "?") << " " << f;
        // insert() says false in .second for a word that is already in the set, which is how
        // repeats are caught.
        EXPECT_TRUE(english.insert(w.value("field1", "")).second) << "twice: " << w.value("field1", "");
        EXPECT_NE(w.value("field4", "").find("______"), std::string::npos) << w.value("field1", "");
        // A plain substring search, so a definition that holds the word inside a longer one fails
        // as well, as "lend" within "lending".
        EXPECT_EQ(w.value("field2", "").find(w.value("field1", "")), std::string::npos)
            << "the definition gives the word away: " << w.value("field1", "");
    }
    ASSERT_EQ(vs["tests"].size(), 5u);
    EXPECT_EQ(vs["testCount"], 5);
    std::set<int> kinds;
    for (const json& t : vs["tests"]) {
        kinds.insert(t["kind"].get<int>());
        EXPECT_GT(t["time"].get<int>(), 0);
    }
    // There are exactly five tests, so five different kinds mean that no kind appears twice.
    EXPECT_EQ(kinds.size(), 5u);
}

TEST(SampleCourse, LsHasThreeTopicsWithBlanksAndTests) {
    json ls = Load(kSource / "LS.json");
    ExpectCp949(ls, "LS");
    ASSERT_GE(ls["topics"].size(), 3u);
    ASSERT_LE(ls["topics"].size(), 5u);
    for (const json& t : ls["topics"]) {
        EXPECT_FALSE(t.value("vocabulary", "").empty());
        ASSERT_GE(t["sentences"].size(), 4u);
        for (const json& s : t["sentences"]) EXPECT_GE(Count(s["text"], "<B>"), 1) << s["text"];
        ASSERT_GE(t["exams"].size(), 3u);
        for (const json& e : t["exams"]) {
            EXPECT_EQ(e["choices"].size(), 4u);
            // Answers count from 1, so with four choices the valid range is 1 to 4, not 0 to 3.
            EXPECT_GE(e["answer"].get<int>(), 1);
            EXPECT_LE(e["answer"].get<int>(), 4);
        }
    }
}

TEST(SampleCourse, SsHasEightSentencesEachWithOneMarkedPartAndItems) {
    json ss = Load(kSource / "SS.json");
    ExpectCp949(ss, "SS");
    ASSERT_GE(ss["sentences"].size(), 8u);
    for (const json& s : ss["sentences"]) {
        std::string text = s["text"];
        EXPECT_EQ(Count(text, "<B>"), 1) << text;
        EXPECT_EQ(Count(text, "</B>"), 1) << text;
        EXPECT_FALSE(s.value("meaning", "").empty()) << text;
        ASSERT_GE(s["items"].size(), 1u) << text;
        ASSERT_LE(s["items"].size(), 4u) << text;
        // choices runs parallel to items, and the loop below indexes both with k. The sizes must
        // match first, because indexing a const array past its end is undefined.
        ASSERT_EQ(s["choices"].size(), s["items"].size()) << text;
        for (size_t k = 0; k < s["items"].size(); ++k) {
            EXPECT_EQ(Count(s["items"][k], "<B>"), 1) << s["items"][k];
            // The word bank shows the right answer and at most two more words.
            EXPECT_LE(s["choices"][k].size(), 2u) << s["items"][k];
        }
    }
}

TEST(SampleCourse, WsHasATaskACheckUpWithBlanksAndRecordingSettings) {
    json ws = Load(kSource / "WS.json");
    ExpectCp949(ws, "WS");
    EXPECT_FALSE(ws.value("task", "").empty());
    EXPECT_FALSE(ws.value("reading", "").empty());
    EXPECT_EQ(ws.value("checkup", 0), 1);
    EXPECT_GE(Count(ws.value("checkupText", ""), "<B>"), 5);
    EXPECT_FALSE(ws.value("recInstruction", "").empty());
    EXPECT_EQ(ws.value("recTextAllowed", 0), 1);
}

TEST(SampleCourse, DayPagesAndIndicesAreComplete) {
    CCourse course(ZEL_SAMPLE_SOURCE_DIR);
    auto day = course.FindDay("ESL5", "Vol04", "20080619");
    // The checks below dereference day, so a day that isn't found has to end the test here.
    ASSERT_TRUE(day);
    EXPECT_TRUE(course.Check().empty());
    for (int i = 0; i < 5; ++i) EXPECT_EQ(day->flags[i], 1) << kModuleCodes[i];
    EXPECT_TRUE(day->lecture);
    EXPECT_EQ(day->lsTopics, 3);
    // A set drops repeats, so a size of 4 means four different tIdx values, with none shared
    // between modules.
    std::set<int> tIdx(std::begin(day->tIdx), std::end(day->tIdx));
    EXPECT_EQ(tIdx.size(), 4u);
    json rc = Load(kSource / "rc.json");
    ASSERT_GE(rc["questions"].size(), 3u);
    for (const json& q : rc["questions"]) {
        EXPECT_EQ(q["choices"].size(), 4u);
        EXPECT_GE(q["answer"].get<int>(), 1);
        EXPECT_LE(q["answer"].get<int>(), 4);
    }
    json lecture = Load(kSource / "lecture.json");
    EXPECT_GE(lecture["sections"].size(), 8u);
    EXPECT_GE(course.Words().size(), 20u);
}

TEST(SampleCourse, BuildStepMeasuredTheSentenceTimesAndMadeTheMedia) {
    // The skip also leaves the test body, so nothing below runs without the built files.
    if (!fs::exists(kBuilt / "LS.json")) GTEST_SKIP() << "espeak-ng or lame missing: no media were made";
    json ls = Load(kBuilt / "LS.json");
    for (const json& t : ls["topics"]) {
        ASSERT_TRUE(t["audio"].is_string());
        fs::path audio = kBuilt / t["audio"].get<std::string>();
        ASSERT_TRUE(fs::exists(audio));
        // Roughly 48 kbit/s: the audio must be long enough to hold the last sentence.
        int64_t lastEnd = 0, prevEnd = 0;
        // Times are in milliseconds. Each sentence must start at or after the end of the one
        // before and last more than half a second; gaps between sentences are allowed.
        for (const json& s : t["sentences"]) {
            int start = s["start"], end = s["end"];
            EXPECT_GE(start, prevEnd);
            EXPECT_GT(end, start + 500) << s["text"];
            prevEnd = lastEnd = end;
        }
        // 48 kbit/s is 48 bits per millisecond, so bytes * 8 / 48 gives the playing time in
        // milliseconds. A file of 60,000 bytes gives 10,000, enough for a last sentence ending as
        // late as 11,111. The tenth of slack covers the rough bit rate, and the cast keeps the
        // comparison signed.
        EXPECT_GT(static_cast<int64_t>(fs::file_size(audio)) * 8 / 48, lastEnd * 9 / 10);
        EXPECT_TRUE(fs::exists(kBuilt / t["picture"].get<std::string>()));
    }
    json ss = Load(kBuilt / "SS.json");
    for (const json& s : ss["sentences"]) {
        EXPECT_GT(fs::file_size(kBuilt / s["audio"].get<std::string>()), 1000u);
        EXPECT_GT(fs::file_size(kBuilt / s["partAudio"].get<std::string>()), 500u);
    }
    json vs = Load(kBuilt / "VS.json");
    for (const json& w : vs["words"]) {
        std::ifstream pic(kBuilt / w["picture"].get<std::string>(), std::ios::binary);
        // Zeros to start with, so an absent or too short picture can't pass for "BM", the two
        // bytes that open a Windows bitmap.
        char magic[2] = {0, 0};
        pic.read(magic, 2);
        EXPECT_EQ(std::string(magic, 2), "BM");
    }
    EXPECT_TRUE(fs::exists(kBuilt / Load(kBuilt / "WS.json")["checkupAudio"].get<std::string>()));
}

}  // namespace

#include <httplib.h>

#include <random>
#include <thread>

#include "study_server.h"

namespace {

TEST(SampleCourse, ServerServesTheSampleDaysPages) {
    std::random_device rd;
    // A random suffix keeps runs that go on at the same time out of each other's data folder.
    fs::path data = fs::temp_directory_path() / ("zelstudy-sample-test-" + std::to_string(rd()));
    StudyServerOptions opt;
    opt.course = ZEL_SAMPLE_COURSE_DIR;
    opt.data = data;
    CStudyServer server(opt);
    std::string error;
    ASSERT_TRUE(server.Init(error)) << error;
    // The port is picked before the server thread starts, so the client below can be given its
    // number.
    int port = server.BindToAnyPort("127.0.0.1");
    ASSERT_GT(port, 0);
    std::thread t([&] { server.Run(); });
    httplib::Client c("127.0.0.1", port);
    struct Case {
        std::string path;
        std::string expect;
    };
    // Each expect is a piece to be found somewhere in the body, compared byte for byte, so the
    // Korean pages must arrive in the same encoding as these literals.
    const Case cases[] = {
        {"/onlinestudy_v2_proc/daystudy_info.asp?semester=ESL5&volumn=Vol04&date=20080619", "VS=1;LS=1;SS=1;WS=1;RC=1;LC=0"},
        {"/onlinestudy_v2_proc/study_download.asp?semester=ESL5&volumn=Vol04&date=20080619&lect=LS&id=zeltest01", "topic=3"},
        {"/onlinestudy_v2_proc/study_download.asp?semester=ESL5&volumn=Vol04&date=20080619&lect=SS&id=zeltest01", "Study1=1"},
        {"/OnlineStudy_V2_Proc/SS_Lect_OnlineStudy.asp?sIdx=419&semester=ESL5", "used to"},
        {"/onlinestudy_v2_proc/Rc_onlineStudy.asp?semester=ESL5&id=zeltest01&date=20080619", "haenyeo"},
        {"/small_index.nhn?query=passport", "여권"},
        {"/onlinestudy_v2_proc/gcheck_popup.asp?name=007", "동명사"},
    };
    for (const Case& k : cases) {
        auto r = c.Get(k.path.c_str());
        // No answer at all gives an empty result, which has to be ruled out before status and body
        // are read.
        ASSERT_TRUE(r) << k.path;
        EXPECT_EQ(r->status, 200) << k.path;
        EXPECT_NE(r->body.find(k.expect), std::string::npos) << k.path;
    }
    // Stop has to come before join, as the thread ends only when Run returns. The data folder goes
    // last, when the server no longer uses it.
    server.Stop();
    t.join();
    std::error_code ec;
    // With an error_code, a failed removal is ignored instead of throwing out of the test.
    fs::remove_all(data, ec);
}

}  // namespace

#ifdef ZEL_ZELPACK
#include <cstdio>

namespace {

// zelpack dump of a built lesson, parsed.
json Dump(const fs::path& lesson) {
    // The single quotes keep a path with spaces together as one shell argument.
    std::string cmd = std::string("'") + ZEL_ZELPACK + "' dump '" + lesson.string() + "'";
    std::string out;
    // If the command can't be started, out stays empty, which isn't valid JSON, so the check after
    // the parse reports it.
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[4096];
        for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
        // pclose waits for the command and returns its status, so a dump that exits with an error
        // is reported even if it printed something.
        EXPECT_EQ(pclose(p), 0) << cmd;
    }
    json j = json::parse(out, nullptr, false);
    EXPECT_FALSE(j.is_discarded()) << cmd;
    return j;
}

TEST(SampleCourse, BuiltLessonFilesHoldTheSourcesContent) {
    if (!fs::exists(kBuilt / "VS.zel")) GTEST_SKIP() << "espeak-ng or lame missing: the lessons were not built";
    json vs = Dump(kBuilt / "VS.zel");
    // The word count is compared with the authored source, so a word lost anywhere in the build
    // shows up here.
    ASSERT_EQ(vs["words"].size(), Load(kSource / "VS.json")["words"].size());
    EXPECT_EQ(vs["words"][0]["field3"], "방학, 휴가");
    EXPECT_GT(vs["words"][0]["picture"]["size"].get<int>(), 1000);
    EXPECT_EQ(vs["testCount"], 5);
    json ls = Dump(kBuilt / "LS.zel");
    // Sentence times are measured by the build step, so they are compared with the completed
    // LS.json and not with the authored one.
    json lsBuilt = Load(kBuilt / "LS.json");
    ASSERT_EQ(ls["topics"].size(), 3u);
    for (size_t t = 0; t < 3; ++t) {
        EXPECT_GT(ls["topics"][t]["audio"]["size"].get<int>(), 10000);
        // The inner loop indexes both lists with s, so they must be equally long before it starts.
        ASSERT_EQ(ls["topics"][t]["sentences"].size(), lsBuilt["topics"][t]["sentences"].size());
        for (size_t s = 0; s < ls["topics"][t]["sentences"].size(); ++s) {
            EXPECT_EQ(ls["topics"][t]["sentences"][s]["start"], lsBuilt["topics"][t]["sentences"][s]["start"]);
            EXPECT_EQ(ls["topics"][t]["sentences"][s]["end"], lsBuilt["topics"][t]["sentences"][s]["end"]);
        }
    }
    json ss = Dump(kBuilt / "SS.zel");
    ASSERT_GE(ss["sentences"].size(), 8u);
    // Index 5 is the sixth sentence; its markup must come through the lesson file unchanged.
    EXPECT_EQ(ss["sentences"][5]["text"], "I <B>used to</B> get carsick when I was young.");
    EXPECT_GT(ss["sentences"][5]["partAudio"]["size"].get<int>(), 1000);
    json ws = Dump(kBuilt / "WS.zel");
    EXPECT_EQ(ws["checkup"], 1);
    EXPECT_NE(ws["task"].get<std::string>().find("trip"), std::string::npos);
    // Line breaks in the lesson's text are CR LF, and this match spans the end of a line to prove
    // it.
    EXPECT_NE(ws["checkupText"].get<std::string>().find("<B>bus</B>.\r\n"), std::string::npos);
    EXPECT_GT(ws["checkupAudio"]["size"].get<int>(), 10000);
}

}  // namespace
#endif
