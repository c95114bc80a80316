/*
 * Checks zelpack from JSON source to file bytes and back, first through the library functions and
 * then through the built program. The sources below, one for each kind, are built, loaded with the
 * record classes, dumped and built again. The sources leave fields out on purpose of the checks,
 * so defaults are covered along with stored values. A table of bad sources pins down the start of
 * each error message. The fixture gives each test its own folder with two small media files, which
 * the sources name by relative path.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <algorithm>

#include "data/ls_records.h"
#include "data/ss_records.h"
#include "data/vs_records.h"
#include "data/ws_records.h"
#include "sha256.h"
#include "test_util.h"
#include "text/cp949.h"
#include "zelpack.h"

using zelpack::Json;

namespace {

struct Built {
    bool ok = false;
    std::string bytes;
    std::string error;
};

// The text has to be valid JSON, since Json::parse throws before BuildBytes is reached. Paths in
// the source are resolved against base.
Built Build(const std::string& json, const std::filesystem::path& base) {
    Built b;
    b.ok = zelpack::BuildBytes(Json::parse(json), base, b.bytes, b.error);
    return b;
}

class ZelpackTest : public ::testing::Test {
protected:
    // Runs before each test, after m_dir is made. The dump test relies on the 15 bytes of a.mp3,
    // and the bad-source test on p.png not being 3 bytes long.
    void SetUp() override {
        std::filesystem::create_directories(m_dir / "media");
        WriteAll(m_dir / "media" / "a.mp3", "ID3-audio-bytes");
        // The length is given because the text ends in two zero bytes; without it the string would
        // stop after 8 bytes.
        WriteAll(m_dir / "media" / "p.png", std::string("\x89PNG\r\n\x1a\n\0\0", 10));
    }
    CTempDir m_dir;
};

// Covers both ways to write a colour, a null word between two real ones, and a word with a single
// field. Only two of the five test slots and two of the five colours are given.
const char* kVsSource = R"({
  "kind": "VS", "testCount": 2,
  "tests": [{"kind": 1, "time": 10}, {"kind": 8, "time": 5}],
  "fieldColours": ["#FF0000", 65280],
  "words": [
    {"field1": "apple", "field2": "I eat an apple.\n", "field3": "사과", "field4": "q", "field5": "x", "picture": "media/p.png"},
    null,
    {"field1": "pear"}
  ]})";
// The second topic is an empty object, so each of its fields takes its default.
const char* kLsSource = R"({
  "kind": "LS", "title": "제목", "showBlanks": 1,
  "topics": [{
    "value": 3, "vocabulary": "line1\nline2", "fontSize": 16, "audio": {"file": "media/a.mp3"},
    "exams": [{"question": "Q?", "choices": ["a", "b", "c", "d"], "answer": 2}],
    "sentences": [{"text": "I <B>like</B> it.", "start": 0, "end": 900}]
  }, {}]})";
// One item and one list of choices are given out of the four possible, so the other lists have to
// come out empty.
const char* kSsSource = R"({
  "kind": "SS", "param": 4, "title": "t", "value": 9, "lessonData": "media/p.png",
  "sentences": [{"text": "I <B>want to</B> go.", "meaning": "하고 싶다", "audio": "media/a.mp3",
                 "items": ["I <B>want to</B> eat."], "choices": [["wish", "need"]]}]})";
// Has no answerPoint, which the build test uses to check the default of 8.
const char* kWsSource = R"({
  "kind": "WS", "param": 1, "title": "last", "recTextAllowed": 1, "textPoint": 12, "value3": 7, "checkup": 1,
  "checkupText": "A <B>blank</B>.", "reading": "r", "task": "Write.", "recInstruction": "Read aloud.",
  "checkupAudio": "media/a.mp3"})";
// Leaves out study3 and draft and gives one draft part of three, so the default and the composed
// draft can be checked.
const char* kWsResultSource = R"({
  "kind": "WS-result", "study1": 80, "study2": 2, "draftParts": ["My draft."],
  "feedback": "좋아요", "checkupAnswers": ["a1", ""],
  "teacherChecks": [{"kind": 1, "start": 3, "length": 5, "code": "G12", "answer": "draft"},
                    {"kind": 2, "start": 0, "length": 2, "code": "S", "comment": "style"}]})";

}  // namespace

TEST_F(ZelpackTest, BuildsEveryKindIntoRecordsThatLoad) {
    Built vs = Build(kVsSource, m_dir.Path());
    ASSERT_TRUE(vs.ok) << vs.error;
    CZeVsFile v;
    // The lesson loaders return 0 on failure. The assertion stops the test before fields of an
    // unloaded object are read.
    ASSERT_NE(v.LoadFromBuffer(vs.bytes.data(), vs.bytes.size()), 0);
    EXPECT_EQ(v.m_nTestCount, 2);
    // The getters for tests, colours and fields count from 1, while GetWord counts from 0.
    EXPECT_EQ(v.GetTestKind(2), 8);
    EXPECT_EQ(v.GetFieldColour(1), 0x0000FF);  // "#FF0000" is red: 0x00BBGGRR
    // A colour given as a number is stored as it is: 65280 is 0x00FF00.
    EXPECT_EQ(v.GetFieldColour(2), 65280);
    // The source gives two colours, so the third keeps the value the record starts with.
    EXPECT_EQ(v.GetFieldColour(3), 0xFFFFFF);
    ASSERT_EQ(v.GetWordCount(), 3);
    EXPECT_EQ(v.GetWord(0)->GetField(3), Utf8ToCp949("사과"));
    EXPECT_EQ(v.GetWord(0)->GetField(2), "I eat an apple.");  // trailing CR LF trimmed on load
    EXPECT_EQ(v.GetWord(0)->m_picture.View(), ReadAll(m_dir / "media" / "p.png"));
    // A null word keeps its place, which is why the count above is 3 and not 2.
    EXPECT_EQ(v.GetWord(1), nullptr);

    Built ls = Build(kLsSource, m_dir.Path());
    ASSERT_TRUE(ls.ok) << ls.error;
    CZeLsFile l;
    ASSERT_NE(l.LoadFromBuffer(ls.bytes.data(), ls.bytes.size()), 0);
    EXPECT_EQ(l.m_strTitle, Utf8ToCp949("제목"));
    ASSERT_EQ(l.GetTopicCount(), 2);
    // The source has a bare line feed here; the builder put the carriage return in front of it.
    EXPECT_EQ(l.GetTopic(0)->m_strVocabulary, "line1\r\nline2");
    EXPECT_EQ(l.GetTopic(0)->m_audio.View(), "ID3-audio-bytes");
    EXPECT_EQ(l.GetTopic(0)->m_exams[0]->m_strChoice[3], "d");
    // The topic written as {} has the value -1 and the font size 14.
    EXPECT_EQ(l.GetTopic(1)->m_nTopicValue, -1);
    EXPECT_EQ(l.GetTopic(1)->m_nFontSize, 14);
    // The body starts after a header of 1024 bytes. Writing the loaded object again has to give
    // the same body, so loading lost nothing.
    EXPECT_EQ(l.SerializeBody(), ls.bytes.substr(1024));

    Built ss = Build(kSsSource, m_dir.Path());
    ASSERT_TRUE(ss.ok) << ss.error;
    CZeSsFile s;
    ASSERT_NE(s.LoadFromBuffer(ss.bytes.data(), ss.bytes.size()), 0);
    EXPECT_EQ(s.m_nParam, 4);
    EXPECT_EQ(s.GetSentence(0)->m_strMeaning, Utf8ToCp949("하고 싶다"));
    EXPECT_EQ(s.GetSentence(0)->GetChoices(0).GetSize(), 2);
    // The second list was not in the source, yet it can be asked for and is empty.
    EXPECT_EQ(s.GetSentence(0)->GetChoices(1).GetSize(), 0);

    Built ws = Build(kWsSource, m_dir.Path());
    ASSERT_TRUE(ws.ok) << ws.error;
    CZeWsFile w;
    ASSERT_NE(w.LoadFromBuffer(ws.bytes.data(), ws.bytes.size()), 0);
    EXPECT_EQ(w.m_nWsValue3, 7);
    EXPECT_EQ(w.m_bCheckup, 1);
    EXPECT_EQ(w.m_nAnswerPoint, 8);
    EXPECT_EQ(w.m_strTitle, "last");

    Built wr = Build(kWsResultSource, m_dir.Path());
    ASSERT_TRUE(wr.ok) << wr.error;
    // The missing header is what makes a dump without --kind take the bytes for a result.
    EXPECT_NE(wr.bytes.substr(0, 2), "LF");  // no header
    CZeWsUFile u;
    ASSERT_TRUE(u.LoadArchiveBuffer(wr.bytes.data(), wr.bytes.size()));
    EXPECT_EQ(u.Study1, 80);
    EXPECT_EQ(u.Study3, -1);
    // The source has no draft, so it was composed from the parts. The two empty parts still leave
    // line breaks behind the first.
    EXPECT_EQ(u.m_strDraft, "My draft.\r\n\r\n\r\n\r\n");
    ASSERT_EQ(u.m_teacherChecks.m_checks.GetSize(), 2);
    EXPECT_EQ(u.m_teacherChecks.m_checks[1]->m_strComment, "style");
    // The second answer is empty and is still counted, so answers keep their positions.
    EXPECT_EQ(u.m_checkupAnswers.GetSize(), 2);
}

TEST_F(ZelpackTest, DumpShowsStoredFieldsAndRebuildsTheSameBytes) {
    for (const char* src : {kVsSource, kLsSource, kSsSource, kWsSource, kWsResultSource}) {
        Built b = Build(src, m_dir.Path());
        ASSERT_TRUE(b.ok) << b.error;
        Json plain, extracted;
        std::string error;
        // An empty folder name means that media blocks are described by size and hash but not
        // written out.
        ASSERT_TRUE(zelpack::DumpBytes(b.bytes, "", plain, error)) << error;
        auto out = m_dir / "out";
        // With a folder the blocks are saved there and the dump names them, which makes it usable
        // as a source.
        ASSERT_TRUE(zelpack::DumpBytes(b.bytes, out, extracted, error)) << error;
        EXPECT_EQ(plain["kind"], Json::parse(src)["kind"]);
        // The dump with extracted blocks is itself a source for the same bytes.
        Built again;
        // The base folder is the extract folder, because the dump gives the block files by names
        // relative to it. The builder also compares the dumped sizes and hashes with those files.
        again.ok = zelpack::BuildBytes(extracted, out, again.bytes, again.error);
        ASSERT_TRUE(again.ok) << again.error;
        Json replain;
        ASSERT_TRUE(zelpack::DumpBytes(again.bytes, "", replain, error)) << error;
        // Both sides are dumps without extraction, so no file names get in the way of the
        // comparison.
        EXPECT_EQ(replain, plain);
        // Byte for byte, except that a VS word's field 2 lost its trailing line break on loading.
        if (plain["kind"] != "VS") {
            EXPECT_EQ(again.bytes, b.bytes) << plain["kind"];
        }
    }
    Built ls = Build(kLsSource, m_dir.Path());
    Json j;
    std::string error;
    ASSERT_TRUE(zelpack::DumpBytes(ls.bytes, "", j, error));
    EXPECT_EQ(j["version"], 1);
    EXPECT_EQ(j["title"], "제목");
    EXPECT_EQ(j["topics"][0]["vocabulary"], "line1\r\nline2");
    // ID3-audio-bytes has 15 characters, and the hash below is of the same bytes.
    EXPECT_EQ(j["topics"][0]["audio"]["size"], 15);
    EXPECT_EQ(j["topics"][0]["audio"]["sha256"], Sha256Hex("ID3-audio-bytes"));
    // An empty block is dumped as its size alone, without a hash or a file.
    EXPECT_EQ(j["topics"][0]["mp3"], Json({{"size", 0}}));
    EXPECT_EQ(j["topics"][0]["exams"][0]["answer"], 2);

    Built vs = Build(kVsSource, m_dir.Path());
    ASSERT_TRUE(zelpack::DumpBytes(vs.bytes, "", j, error));
    // The dump lists all five slots, although the source filled two; testCount keeps the 2.
    EXPECT_EQ(j["tests"].size(), 5u);
    EXPECT_EQ(j["fieldColours"][2], 0xFFFFFF);
    EXPECT_TRUE(j["words"][1].is_null());
}

// Runs each kind of request against a lesson and a result file. A lesson asked for under the wrong
// kind has to fail with the kind its header names, and the note may appear only where the kind was
// guessed.
TEST_F(ZelpackTest, DumpReadsTheKindAskedForAndSaysWhenAFileWasTakenForAResult) {
    const Built vs = Build(kVsSource, m_dir.Path());
    const Built ls = Build(kLsSource, m_dir.Path());
    const Built result = Build(kWsResultSource, m_dir.Path());
    ASSERT_TRUE(vs.ok && ls.ok && result.ok);
    struct Case {
        const std::string* bytes;
        std::string kind;
        const char* dumpedKind; // nullptr: the dump fails
        const char* errorPart;  // in the error of a failed dump
        bool note;              // the "read as a WS result" note
    };
    const Case cases[] = {
        {&vs.bytes, "", "VS", nullptr, false},
        {&vs.bytes, "VS", "VS", nullptr, false},
        {&vs.bytes, "LS", nullptr, "the header names VS", false},
        {&ls.bytes, "WS", nullptr, "the header names LS", false},
        {&result.bytes, "", "WS-result", nullptr, true},
        {&result.bytes, "WS-result", "WS-result", nullptr, false},
        {&result.bytes, "WS", nullptr, "no lesson header", false},
        {&vs.bytes, "XX", nullptr, "unknown kind", false},
    };
    for (const Case& c : cases) {
        // The pointer tells which file the case uses, since the cases point at the bytes of the
        // objects built above.
        SCOPED_TRACE(c.kind + " on a " + (c.bytes == &result.bytes ? "result" : "lesson"));
        Json j;
        std::string error, note;
        const bool ok = zelpack::DumpBytes(*c.bytes, "", j, error, c.kind, &note);
        // Fatal, because a dump that succeeds where a failure is expected leaves errorPart or
        // dumpedKind null for the checks below.
        ASSERT_EQ(ok, c.dumpedKind != nullptr) << error;
        if (ok)
            EXPECT_EQ(j["kind"], c.dumpedKind);
        else
            EXPECT_NE(error.find(c.errorPart), std::string::npos) << error;
        // Asking for WS-result by name gives no note, although the same bytes give one when no
        // kind is asked for.
        EXPECT_EQ(!note.empty(), c.note) << note;
    }
}

TEST(Sha256, KnownVectors) {
    EXPECT_EQ(Sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(Sha256Hex(std::string(1000000, 'a')),
              "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
    // These 56 bytes leave no room for the padding and length in one 64-byte block, so the hash
    // has to run over two.
    EXPECT_EQ(Sha256Hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
}

// Each source has one fault, and the message has to start with the path of the field at fault,
// such as words[0].picture.size.
TEST_F(ZelpackTest, BadSourcesNameTheField) {
    struct Case {
        const char* json;
        const char* error;
    };
    const Case cases[] = {
        {R"({"words": []})", "kind: missing"},
        {R"({"kind": "XX"})", "kind: expected"},
        {R"([1, 2])", "source: expected an object"},
        {R"({"kind": "VS", "wrods": []})", "wrods: unknown field"},
        {R"({"kind": "VS", "tests": [{}, {}, {}, {}, {}, {}]})", "tests: at most 5 entries"},
        {R"({"kind": "VS", "testCount": "two"})", "testCount: expected an integer"},
        {R"({"kind": "VS", "testCount": 4294967296})", "testCount: integer out of range"},
        {R"({"kind": "VS", "fieldColours": ["red"]})", "fieldColours[0]: expected \"#RRGGBB\""},
        {R"({"kind": "VS", "words": [{"field3": "\ud834\udd1e"}]})", "words[0].field3: text holds a character"},
        {R"({"kind": "VS", "words": [{"picture": "media/none.png"}]})", "words[0].picture: cannot read"},
        {R"({"kind": "VS", "words": [{"picture": 5}]})", "words[0].picture: expected a file path"},
        {R"({"kind": "VS", "words": [{"picture": {"file": "media/p.png", "size": 3}}]})", "words[0].picture.size: does not match"},
        {R"({"kind": "LS", "topics": [{"exams": [{"choices": ["a"]}]}]})", "topics[0].exams[0].choices: expected 4 texts"},
        {R"({"kind": "LS", "topics": [{"sentences": [{"start": 1.5}]}]})", "topics[0].sentences[0].start: expected an integer"},
        {R"({"kind": "SS", "sentences": [{"items": ["1", "2", "3", "4", "5"]}]})", "sentences[0].items: at most 4 entries"},
        {R"({"kind": "SS", "sentences": [{"choices": ["x"]}]})", "sentences[0].choices[0]: expected an array of texts"},
        {R"({"kind": "WS", "task": 3})", "task: expected a text"},
        {R"({"kind": "WS-result", "teacherChecks": [{"kind": 1, "cmment": ""}]})", "teacherChecks[0].cmment: unknown field"},
        {R"({"kind": "WS-result", "draftParts": ["a", "b", "c", "d"]})", "draftParts: at most 3 entries"},
    };
    for (const Case& c : cases) {
        Built b = Build(c.json, m_dir.Path());
        EXPECT_FALSE(b.ok) << c.json;
        bool matched = false;
        std::string alternatives = c.error;
        // Splits the expected text at each bar, so "a|b" would accept either start. Without a bar
        // the whole text is the one alternative; start then becomes size + 1 and the loop ends.
        for (size_t start = 0; start <= alternatives.size();) {
            size_t bar = alternatives.find('|', start);
            if (bar == std::string::npos) bar = alternatives.size();
            // rfind with position 0 matches only at the very start, so a path deeper in the
            // message does not count.
            if (b.error.rfind(alternatives.substr(start, bar - start), 0) == 0) matched = true;
            start = bar + 1;
        }
        EXPECT_TRUE(matched) << c.json << " gave: " << b.error;
    }
}

namespace {

// A status of -1 means that the program did not exit by itself, for example because a signal ended
// it.
struct RunResult {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs the built program through the shell, so file names in args have to be quoted for it. Each
// run writes over the same two output files in dir, which is why they are read before returning.
RunResult RunZelpack(const std::string& args, const CTempDir& dir) {
    RunResult r;
    std::string cmd = std::string(ZEL_BIN_DIR) + "/zelpack " + args + " >" + (dir / "stdout").string() + " 2>" +
                      (dir / "stderr").string();
    int st = std::system(cmd.c_str());
    // std::system gives a wait status, not the exit code, so the code has to be taken out of it.
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    r.out = ReadAll(dir / "stdout");
    r.err = ReadAll(dir / "stderr");
    return r;
}

}  // namespace

TEST_F(ZelpackTest, CommandLine) {
    WriteAll(m_dir / "ls.json", kLsSource);
    // Opens a quote and leaves it open: each use adds a file name and the closing quote, so q +
    // "ls.json'" is one shell word.
    std::string q = "'" + m_dir.Path().string() + "/";
    RunResult b = RunZelpack("build " + q + "ls.json' -o " + q + "LS.zel'", m_dir);
    EXPECT_EQ(b.status, 0) << b.err;
    // The file written on the way to LS.zel must not be left behind.
    EXPECT_FALSE(std::filesystem::exists(m_dir / "LS.zel.tmp"));

    RunResult d = RunZelpack("dump " + q + "LS.zel'", m_dir);
    ASSERT_EQ(d.status, 0) << d.err;
    Json j = Json::parse(d.out);
    EXPECT_EQ(j["kind"], "LS");
    EXPECT_EQ(j["topics"][0]["sentences"][0]["end"], 900);

    // A file that does not load: exit 1 and one line on standard error.
    WriteAll(m_dir / "bad.zel", "LF\x01\x00\x02\x00\x0a\x00\x00\x00garbage");
    RunResult bad = RunZelpack("dump " + q + "bad.zel'", m_dir);
    EXPECT_EQ(bad.status, 1);
    // Nothing may reach standard output on failure, so a reader of the JSON never gets half a
    // document.
    EXPECT_TRUE(bad.out.empty());
    EXPECT_EQ(std::count(bad.err.begin(), bad.err.end(), '\n'), 1) << bad.err;
    RunResult missing = RunZelpack("dump " + q + "none.zel'", m_dir);
    EXPECT_EQ(missing.status, 1);

    // A bad source: exit 1, one line naming the field, nothing written.
    WriteAll(m_dir / "bad.json", R"({"kind": "LS", "topics": [{"exams": [{"answer": "x"}]}]})");
    RunResult bs = RunZelpack("build " + q + "bad.json' -o " + q + "out.zel'", m_dir);
    EXPECT_EQ(bs.status, 1);
    // The exam also lacks its choices, and BuildLs checks those before the answer, so the path
    // goes on with choices. The test looks only for the exam's own path.
    EXPECT_NE(bs.err.find("topics[0].exams[0]"), std::string::npos) << bs.err;
    EXPECT_EQ(std::count(bs.err.begin(), bs.err.end(), '\n'), 1);
    EXPECT_FALSE(std::filesystem::exists(m_dir / "out.zel"));

    // Code 2 stands for a wrong command line and 1 for a failed job. The second call lacks -o.
    EXPECT_EQ(RunZelpack("", m_dir).status, 2);
    EXPECT_EQ(RunZelpack("build " + q + "ls.json'", m_dir).status, 2);

    // A headerless file is dumped as a WS result, and standard error says so; --kind
    // WS-result asks for that and needs no remark. An unknown kind is a usage error.
    WriteAll(m_dir / "result.json", kWsResultSource);
    ASSERT_EQ(RunZelpack("build " + q + "result.json' -o " + q + "WS1.zel'", m_dir).status, 0);
    RunResult guessed = RunZelpack("dump " + q + "WS1.zel'", m_dir);
    EXPECT_EQ(guessed.status, 0);
    EXPECT_EQ(Json::parse(guessed.out)["kind"], "WS-result");
    EXPECT_NE(guessed.err.find("read as a WS result"), std::string::npos) << guessed.err;
    RunResult asked = RunZelpack("dump " + q + "WS1.zel' --kind WS-result", m_dir);
    EXPECT_EQ(asked.status, 0);
    EXPECT_EQ(Json::parse(asked.out)["kind"], "WS-result");
    EXPECT_TRUE(asked.err.empty()) << asked.err;
    // The option comes before the file here and after it elsewhere; both orders are accepted.
    RunResult wrong = RunZelpack("dump --kind VS " + q + "LS.zel'", m_dir);
    EXPECT_EQ(wrong.status, 1);
    EXPECT_NE(wrong.err.find("the header names LS"), std::string::npos) << wrong.err;
    // The file is fine, but the unknown kind is refused while the arguments are read, so the code
    // is 2 and not 1.
    EXPECT_EQ(RunZelpack("dump " + q + "LS.zel' --kind XX", m_dir).status, 2);
}

// Builds the first JSON example of the README, so the document cannot fall behind the builder
// unnoticed.
TEST_F(ZelpackTest, TheReadmeExampleBuilds) {
    std::string readme = ReadAll(std::filesystem::path(ZEL_SOURCE_DIR) / "tools/zelpack/README.md");
    size_t a = readme.find("```json\n");
    ASSERT_NE(a, std::string::npos);
    // 8 is the length of the opening fence with its line feed, so a + 8 is the first character of
    // the example.
    size_t b = readme.find("```", a + 8);
    Json src = Json::parse(readme.substr(a + 8, b - a - 8));
    // A file that a source names has to exist, or the build stops with "cannot read".
    WriteAll(m_dir / "media" / "topic1.mp3", "mp3");
    WriteAll(m_dir / "media" / "topic1.png", "png");
    Built built;
    built.ok = zelpack::BuildBytes(src, m_dir.Path(), built.bytes, built.error);
    ASSERT_TRUE(built.ok) << built.error;
    CZeLsFile l;
    ASSERT_NE(l.LoadFromBuffer(built.bytes.data(), built.bytes.size()), 0);
    // Ties the test to the example's content: its first topic has to keep two sentences.
    EXPECT_EQ(l.GetTopic(0)->m_sentences.GetSize(), 2);
}
