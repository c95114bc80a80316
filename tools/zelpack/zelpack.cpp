/*
 * Turns JSON sources into lesson or result files and such files back into JSON. For a build, the
 * "kind" field picks a function that fills a record object through Reader, which checks types,
 * ranges and key names; the object then writes its own bytes. For a dump, the header or the kind
 * asked for picks the record class, which loads the bytes and goes to the matching Dump function.
 * Text is UTF-8 in the JSON and CP949 in the records. Problems found on the way are thrown as
 * exceptions, and BuildBytes and DumpBytes turn them into false and a message.
 */
#include "zelpack.h"

#include <cstdio>
#include <set>
#include <stdexcept>

#include "data/ls_records.h"
#include "data/ss_records.h"
#include "data/vs_records.h"
#include "data/ws_records.h"
#include "sha256.h"
#include "text/cp949.h"

namespace zelpack {

namespace {

namespace fs = std::filesystem;

// ================================================================ build

struct BuildError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Builds the paths used in error messages: "topics[0]" and "audio" give "topics[0].audio", while a
// key at the top level stands alone.
std::string Join(const std::string& path, const std::string& key) { return path.empty() ? key : path + "." + key; }
std::string At(const std::string& path, size_t i) { return path + "[" + std::to_string(i) + "]"; }

// Because this never returns, a function such as IntValue can end in a call to it without a return
// statement.
[[noreturn]] void Bad(const std::string& path, const std::string& what) { throw BuildError(path + ": " + what); }

// Reads checked values out of the JSON for the builders. It holds nothing but the base folder, so
// one object serves a whole build. Callers pass the path of the object they read from, and a bad
// value ends the build through Bad with that path and the key.
class Reader {
public:
    explicit Reader(fs::path baseDir) : m_base(std::move(baseDir)) {}

    // Has to run before CheckKeys on the same value, since the keys of an array or a number cannot
    // be asked for. The whole source has an empty path and is called "source" in the message.
    void RequireObject(const Json& j, const std::string& path) const {
        if (!j.is_object()) Bad(path.empty() ? "source" : path, "expected an object");
    }

    // Unknown keys are refused: they are almost always typing mistakes.
    void CheckKeys(const Json& j, const std::string& path, std::initializer_list<const char*> keys) const {
        std::set<std::string> allowed(keys.begin(), keys.end());
        for (auto it = j.begin(); it != j.end(); ++it)
            if (!allowed.count(it.key())) Bad(Join(path, it.key()), "unknown field");
    }

    // The default applies only to a missing key. A null is a value of the wrong type here and is
    // refused, whereas Block and Array take null as missing.
    int32_t Int(const Json& j, const std::string& path, const char* key, int32_t def) const {
        auto it = j.find(key);
        if (it == j.end()) return def;
        return IntValue(*it, Join(path, key));
    }

    int32_t IntValue(const Json& v, const std::string& path) const {
        if (v.is_number_integer()) {
            long long n = v.get<long long>();
            // The range is checked before the cast: 4294967296 would otherwise be stored as 0.
            if (n < INT32_MIN || n > INT32_MAX) Bad(path, "integer out of range");
            return static_cast<int32_t>(n);
        }
        if (v.is_number_unsigned()) {
            unsigned long long n = v.get<unsigned long long>();
            if (n > INT32_MAX) Bad(path, "integer out of range");
            return static_cast<int32_t>(n);
        }
        // Fractions end here, and so do true, null and 2.0, which JSON parsing keeps as a
        // floating-point number.
        Bad(path, "expected an integer");
    }

    // A missing key gives an empty text; a null is refused.
    std::string Text(const Json& j, const std::string& path, const char* key) const {
        auto it = j.find(key);
        if (it == j.end()) return {};
        return TextValue(*it, Join(path, key));
    }

    // Converts a JSON text to what the records store: CP949 with carriage return + line feed at
    // line ends.
    std::string TextValue(const Json& v, const std::string& path) const {
        if (!v.is_string()) Bad(path, "expected a text");
        const std::string& utf8 = v.get_ref<const std::string&>();
        // Line feeds become carriage return + line feed, as the player expects.
        std::string crlf;
        for (size_t i = 0; i < utf8.size(); ++i) {
            // A line feed that already has its carriage return is left alone, so "a\r\nb" from a
            // dump stays as it is while "a\nb" becomes "a\r\nb". Without the test, each round of
            // dump and build would add another carriage return.
            if (utf8[i] == '\n' && (i == 0 || utf8[i - 1] != '\r')) crlf += '\r';
            crlf += utf8[i];
        }
        std::string out;
        // The strict conversion reports a character it cannot map, so the build stops instead of
        // storing a changed text.
        if (!Utf8ToCp949Strict(crlf, out)) Bad(path, "text holds a character CP949 cannot hold");
        return out;
    }

    // Accepts a "#RRGGBB" text or a plain number. The number has to be in the stored layout
    // already, which is also how DumpVs prints colours.
    int32_t Colour(const Json& v, const std::string& path) const {
        if (v.is_string()) {
            const std::string& s = v.get_ref<const std::string&>();
            unsigned r, g, b;
            char end;
            // The %c matches only when something is left after the third pair. That makes the
            // count 4, so the text is refused.
            if (s.size() != 7 || std::sscanf(s.c_str(), "#%2x%2x%2x%c", &r, &g, &b, &end) != 3)
                Bad(path, "expected \"#RRGGBB\" or a number");
            // Red goes to the lowest byte: "#102030" becomes 0x302010.
            return static_cast<int32_t>(r | (g << 8) | (b << 16));
        }
        return IntValue(v, path);
    }

    // Fills a media block from a file. The value may be a path or an object in the form that
    // Dumper::Block prints; a missing key or null leaves the block empty.
    void Block(const Json& j, const std::string& path, const char* key, CZeDataFile& block) const {
        // Emptied first, so that the early returns below leave an empty block whatever it held
        // before.
        block.Reset();
        auto it = j.find(key);
        if (it == j.end() || it->is_null()) return;
        std::string p = Join(path, key);
        std::string file;
        const Json* obj = nullptr;
        if (it->is_string()) {
            file = it->get<std::string>();
        } else if (it->is_object()) {
            obj = &*it;
            CheckKeys(*it, p, {"file", "size", "sha256"});
            auto f = it->find("file");
            if (f != it->end()) {
                if (!f->is_string()) Bad(Join(p, "file"), "expected a file path");
                file = f->get<std::string>();
            } else if (Int(*it, p, "size", 0) != 0) {
                // Reached by a block dumped without extraction, such as {"size": 10, "sha256":
                // ...}: it describes content but does not say where to get it.
                Bad(p, "a non-empty block needs \"file\"");
            }
        } else {
            Bad(p, "expected a file path or {\"file\": path}");
        }
        // An object with a size of 0 and no file arrives here, which is how a dump writes an empty
        // block.
        if (file.empty()) return;
        // A relative path counts from the base folder, not from the folder the program was started
        // in.
        fs::path fp = fs::path(file).is_absolute() ? fs::path(file) : m_base / file;
        if (!block.LoadFromPath(fp)) Bad(p, "cannot read " + fp.string());
        // Size and hash are optional, but when given they have to fit the file just read. This
        // catches a media file that was changed after it was extracted.
        if (obj) {
            auto s = obj->find("size");
            if (s != obj->end() && IntValue(*s, Join(p, "size")) != block.GetSize())
                Bad(Join(p, "size"), "does not match " + fp.string());
            auto h = obj->find("sha256");
            // The comparison is by text, so the hash has to be in lower case as Sha256Hex writes
            // it.
            if (h != obj->end() && (!h->is_string() || h->get<std::string>() != Sha256Hex(block.View())))
                Bad(Join(p, "sha256"), "does not match " + fp.string());
        }
    }

    // Returns null for a missing or null list, so callers can skip it. The pointer leads into j
    // and is good only as long as j lives. Callers that fill fixed slots pass maxSize, which keeps
    // their index in range.
    const Json* Array(const Json& j, const std::string& path, const char* key, size_t maxSize = SIZE_MAX) const {
        auto it = j.find(key);
        if (it == j.end() || it->is_null()) return nullptr;
        if (!it->is_array()) Bad(Join(path, key), "expected an array");
        if (it->size() > maxSize) Bad(Join(path, key), "at most " + std::to_string(maxSize) + " entries");
        return &*it;
    }

    // Replaces what out held. An entry that is not a text is reported with its index, as in
    // "items[2]".
    void Texts(const Json& j, const std::string& path, const char* key, CKsStringArray& out,
               size_t maxSize = SIZE_MAX) const {
        out.RemoveAll();
        if (const Json* a = Array(j, path, key, maxSize))
            for (size_t i = 0; i < a->size(); ++i) out.Add(TextValue((*a)[i], At(Join(path, key), i)));
    }

private:
    // Folder for relative media paths; BuildFile passes the folder of the source file.
    fs::path m_base;
};

std::string BuildVs(const Json& src, const Reader& r) {
    // No version is accepted for this kind, and DumpVs prints none, so a dump still passes the
    // check.
    r.CheckKeys(src, "", {"kind", "testCount", "tests", "fieldColours", "words"});
    CZeVsFile f;
    // Five is the number of test slots in the record, so i below cannot run past them.
    const Json* tests = r.Array(src, "", "tests", 5);
    if (tests) {
        for (size_t i = 0; i < tests->size(); ++i) {
            std::string p = At("tests", i);
            const Json& t = (*tests)[i];
            r.RequireObject(t, p);
            r.CheckKeys(t, p, {"kind", "time"});
            f.m_nTestKind[i] = r.Int(t, p, "kind", 0);
            f.m_nTestTime[i] = r.Int(t, p, "time", 0);
        }
    }
    // A testCount in the source wins over the length of the list. A dump relies on this: it lists
    // all five slots, and only its testCount of 2 says that two are used.
    f.m_nTestCount = r.Int(src, "", "testCount", tests ? static_cast<int32_t>(tests->size()) : 0);
    if (const Json* c = r.Array(src, "", "fieldColours", 5))
        for (size_t i = 0; i < c->size(); ++i) f.m_crField[i] = r.Colour((*c)[i], At("fieldColours", i));
    if (const Json* words = r.Array(src, "", "words")) {
        for (size_t i = 0; i < words->size(); ++i) {
            const Json& w = (*words)[i];
            std::string p = At("words", i);
            if (w.is_null()) {
                // A null entry is stored as a null word, so the words after it keep their
                // positions.
                f.m_words.Add(nullptr);
                continue;
            }
            r.RequireObject(w, p);
            r.CheckKeys(w, p, {"field1", "field2", "field3", "field4", "field5", "picture"});
            auto word = std::make_unique<CVcWord>();
            // The record numbers its fields from 1. A field that the source leaves out is set to
            // an empty text.
            for (int n = 1; n <= 5; ++n) word->SetField(n, r.Text(w, p, ("field" + std::to_string(n)).c_str()));
            r.Block(w, p, "picture", word->m_picture);
            // The list takes over the word, so it has to be complete before this line.
            f.m_words.Add(std::move(word));
        }
    }
    // The header names the kind and the body follows; HeaderKind reads that kind back on a dump.
    return BuildLessonHeader(kFileKindVs) + f.SerializeBody();
}

std::string BuildLs(const Json& src, const Reader& r) {
    // A version is accepted but not read, so that a dump can serve as a source. The SS, WS and
    // WS-result builders do the same.
    r.CheckKeys(src, "", {"kind", "version", "title", "showBlanks", "topics"});
    CZeLsFile f;
    f.m_strTitle = r.Text(src, "", "title");
    f.m_nShowBlanks = r.Int(src, "", "showBlanks", 0);
    // The upper limit leaves room to add kNewFormBase without running over INT32_MAX.
    if (f.m_nShowBlanks < 0 || f.m_nShowBlanks > INT32_MAX - CZeLsFile::kNewFormBase)
        Bad("showBlanks", "expected 0 or 1");
    if (const Json* topics = r.Array(src, "", "topics")) {
        for (size_t i = 0; i < topics->size(); ++i) {
            const Json& t = (*topics)[i];
            std::string p = At("topics", i);
            if (t.is_null()) {
                f.m_topics.Add(nullptr);
                continue;
            }
            r.RequireObject(t, p);
            r.CheckKeys(t, p, {"value", "vocabulary", "fontSize", "mp3", "picture", "audio", "exams", "sentences"});
            auto topic = std::make_unique<CLsTopic>();
            // A topic without a value gets -1, which keeps it apart from one whose value is 0.
            topic->m_nTopicValue = r.Int(t, p, "value", -1);
            topic->m_strVocabulary = r.Text(t, p, "vocabulary");
            topic->m_nFontSize = r.Int(t, p, "fontSize", CLsTopic::kDefaultFontSize);
            r.Block(t, p, "mp3", topic->m_mp3);
            r.Block(t, p, "picture", topic->m_picture);
            r.Block(t, p, "audio", topic->m_audio);
            if (const Json* exams = r.Array(t, p, "exams")) {
                for (size_t k = 0; k < exams->size(); ++k) {
                    const Json& e = (*exams)[k];
                    std::string ep = At(Join(p, "exams"), k);
                    if (e.is_null()) {
                        topic->m_exams.Add(nullptr);
                        continue;
                    }
                    r.RequireObject(e, ep);
                    r.CheckKeys(e, ep, {"question", "choices", "answer"});
                    auto exam = std::make_unique<CZeExam>();
                    exam->m_strQuestion = r.Text(e, ep, "question");
                    const Json* ch = r.Array(e, ep, "choices", 4);
                    // Unlike other lists, this one may not be left out. Array has already refused
                    // five or more, so this message is for a missing list or one that is too
                    // short.
                    if (!ch || ch->size() != 4) Bad(Join(ep, "choices"), "expected 4 texts");
                    for (size_t c = 0; c < 4; ++c) exam->m_strChoice[c] = r.TextValue((*ch)[c], At(Join(ep, "choices"), c));
                    exam->m_nAnswer = r.Int(e, ep, "answer", -1);
                    topic->m_exams.Add(std::move(exam));
                }
            }
            if (const Json* sentences = r.Array(t, p, "sentences")) {
                for (size_t k = 0; k < sentences->size(); ++k) {
                    const Json& s = (*sentences)[k];
                    std::string sp = At(Join(p, "sentences"), k);
                    if (s.is_null()) {
                        topic->m_sentences.Add(nullptr);
                        continue;
                    }
                    r.RequireObject(s, sp);
                    r.CheckKeys(s, sp, {"text", "start", "end"});
                    auto sentence = std::make_unique<CLsSentence>();
                    sentence->m_strText = r.Text(s, sp, "text");
                    // Both times are in milliseconds and are 0 when left out.
                    sentence->m_nStartMs = r.Int(s, sp, "start", 0);
                    sentence->m_nEndMs = r.Int(s, sp, "end", 0);
                    topic->m_sentences.Add(std::move(sentence));
                }
            }
            // Added only when its exams and sentences have been read; an error before this ends
            // the whole build.
            f.m_topics.Add(std::move(topic));
        }
    }
    return BuildLessonHeader(kFileKindLs) + f.SerializeBody();
}

std::string BuildSs(const Json& src, const Reader& r) {
    r.CheckKeys(src, "", {"kind", "version", "param", "title", "value", "lessonData", "sentences"});
    CZeSsFile f;
    f.m_nParam = r.Int(src, "", "param", 0);
    f.m_strTitle = r.Text(src, "", "title");
    f.m_nSsValue = r.Int(src, "", "value", 0);
    r.Block(src, "", "lessonData", f.m_lessonData);
    if (const Json* sentences = r.Array(src, "", "sentences")) {
        for (size_t i = 0; i < sentences->size(); ++i) {
            const Json& s = (*sentences)[i];
            std::string p = At("sentences", i);
            if (s.is_null()) {
                f.m_sentences.Add(nullptr);
                continue;
            }
            r.RequireObject(s, p);
            r.CheckKeys(s, p, {"text", "meaning", "audio", "partAudio", "items", "choices"});
            auto sentence = std::make_unique<CSsSentence>();
            sentence->m_strText = r.Text(s, p, "text");
            sentence->m_strMeaning = r.Text(s, p, "meaning");
            r.Block(s, p, "audio", sentence->m_audio);
            r.Block(s, p, "partAudio", sentence->m_partAudio);
            // Items and choices share the limit kMaxItems, as list k of the choices belongs to
            // item k.
            r.Texts(s, p, "items", sentence->m_items, CSsSentence::kMaxItems);
            if (const Json* ch = r.Array(s, p, "choices", CSsSentence::kMaxItems)) {
                for (size_t k = 0; k < ch->size(); ++k) {
                    std::string cp = At(Join(p, "choices"), k);
                    const Json& list = (*ch)[k];
                    // A null list leaves slot k empty without moving the later lists to other
                    // items.
                    if (list.is_null()) continue;
                    // Checked by hand, because Array looks a list up by its key and this one has
                    // only an index.
                    if (!list.is_array()) Bad(cp, "expected an array of texts");
                    for (size_t w = 0; w < list.size(); ++w)
                        sentence->m_choices[k].Add(r.TextValue(list[w], At(cp, w)));
                }
            }
            f.m_sentences.Add(std::move(sentence));
        }
    }
    return BuildLessonHeader(kFileKindSs) + f.SerializeBody();
}

std::string BuildWs(const Json& src, const Reader& r) {
    r.CheckKeys(src, "", {"kind", "version", "param", "title", "recTextAllowed", "recTeacherViewAllowed", "textPoint",
                          "answerPoint", "wsText", "value3", "checkup", "checkupText", "reading", "task",
                          "recInstruction", "text5", "checkupAudio"});
    CZeWsFile f;
    f.m_nParam = r.Int(src, "", "param", 0);
    f.m_strTitle = r.Text(src, "", "title");
    // Flags are read as integers, so the source has to say 1 or 0; true is refused.
    f.m_bRecTextAllowed = r.Int(src, "", "recTextAllowed", 0);
    f.m_bRecTeacherViewAllowed = r.Int(src, "", "recTeacherViewAllowed", 0);
    // 14 here and 8 for answerPoint are the values for a source that leaves them out; the other
    // numbers of this kind fall back to 0.
    f.m_nTextPoint = r.Int(src, "", "textPoint", 14);
    f.m_nAnswerPoint = r.Int(src, "", "answerPoint", 8);
    f.m_strWsText = r.Text(src, "", "wsText");
    f.m_nWsValue3 = r.Int(src, "", "value3", 0);
    f.m_bCheckup = r.Int(src, "", "checkup", 0);
    f.m_strCheckup = r.Text(src, "", "checkupText");
    f.m_strReading = r.Text(src, "", "reading");
    f.m_strTask = r.Text(src, "", "task");
    f.m_strRecInstruction = r.Text(src, "", "recInstruction");
    f.m_strWsText5 = r.Text(src, "", "text5");
    r.Block(src, "", "checkupAudio", f.m_checkupAudio);
    return BuildLessonHeader(kFileKindWs) + f.SerializeBody();
}

// Reads one list of checks into rev; teacherChecks and corrections have the same form. The key is
// used both to find the list and to name it in errors, as in "corrections[1].start".
void BuildChecks(const Json& src, const Reader& r, const char* key, CWsRevision& rev) {
    if (const Json* checks = r.Array(src, "", key)) {
        for (size_t i = 0; i < checks->size(); ++i) {
            const Json& c = (*checks)[i];
            std::string p = At(key, i);
            if (c.is_null()) {
                rev.m_checks.Add(nullptr);
                continue;
            }
            r.RequireObject(c, p);
            r.CheckKeys(c, p, {"kind", "start", "length", "code", "comment", "answer"});
            auto check = std::make_unique<CWsCheckInfo>();
            check->m_nKind = r.Int(c, p, "kind", 0);
            check->m_nStart = r.Int(c, p, "start", 0);
            check->m_nLength = r.Int(c, p, "length", 0);
            check->m_strCode = r.Text(c, p, "code");
            check->m_strComment = r.Text(c, p, "comment");
            check->m_strAnswer = r.Text(c, p, "answer");
            rev.m_checks.Add(std::move(check));
        }
    }
}

std::string BuildWsResult(const Json& src, const Reader& r) {
    r.CheckKeys(src, "", {"kind", "version", "study1", "study2", "study3", "recording", "draftParts", "draft",
                          "feedback", "extra", "checkupAnswers", "teacherChecks", "corrections"});
    CZeWsUFile u;
    // study1 and study3 default to -1 but study2 to 0, so a missing study2 cannot be told from one
    // given as 0.
    u.Study1 = r.Int(src, "", "study1", -1);
    u.Study2 = r.Int(src, "", "study2", 0);
    u.Study3 = r.Int(src, "", "study3", -1);
    u.Recording = r.Int(src, "", "recording", 0);
    if (const Json* parts = r.Array(src, "", "draftParts", CZeWsUFile::kDraftParts))
        for (size_t i = 0; i < parts->size(); ++i) u.m_strDraftPart[i] = r.TextValue((*parts)[i], At("draftParts", i));
    // Comes after the parts are read, because ComposeDraft works from them. A draft in the source
    // is used as it stands, even when it is empty or differs from the parts. A dump prints both,
    // so building from it keeps the stored draft.
    u.m_strDraft = src.contains("draft") ? r.Text(src, "", "draft") : u.ComposeDraft();
    u.m_strFeedback = r.Text(src, "", "feedback");
    u.m_strWsExtra = r.Text(src, "", "extra");
    r.Texts(src, "", "checkupAnswers", u.m_checkupAnswers);
    BuildChecks(src, r, "teacherChecks", u.m_teacherChecks);
    BuildChecks(src, r, "corrections", u.m_corrections);
    // No header is put in front. That is what lets DumpBytes tell a result from a lesson.
    return u.SerializeBody();
}

// ================================================================ dump

class Dumper {
public:
    // With an empty folder name the blocks are described but no file is written.
    explicit Dumper(fs::path extractDir) : m_dir(std::move(extractDir)) {}

    static std::string Text(const std::string& cp949) { return Cp949ToUtf8(cp949); }

    // Describes a media block: the size in every case, the hash when there is content, and a file
    // name when the content was also saved. Reader::Block accepts this form.
    Json Block(const CZeDataFile& block, const std::string& name) const {
        Json j;
        j["size"] = block.GetSize();
        if (block.IsEmpty()) return j;
        j["sha256"] = Sha256Hex(block.View());
        if (!m_dir.empty()) {
            std::error_code ec;
            // The error code is not looked at here; a folder that could not be made shows when
            // SaveToPath fails.
            fs::create_directories(m_dir, ec);
            if (!block.SaveToPath(m_dir / name)) throw std::runtime_error("cannot write " + (m_dir / name).string());
            // The name is given without the folder, so the extract folder can be moved and then
            // serve as the base folder of a build.
            j["file"] = name;
        }
        return j;
    }

    static Json Texts(const CKsStringArray& a) {
        // Started as an array so that an empty list is printed as [] and not as null.
        Json j = Json::array();
        for (const std::string& s : a) j.push_back(Text(s));
        return j;
    }

private:
    fs::path m_dir;
};

// Makes the name for an extracted block: "topics", 0 and "audio" give "topics.0.audio". The index
// keeps the blocks of different entries in different files.
std::string Place(const std::string& path, size_t i, const char* key) {
    return path + "." + std::to_string(i) + "." + key;
}

Json DumpVs(const CZeVsFile& f, const Dumper& d) {
    Json j;
    j["kind"] = "VS";
    j["testCount"] = f.m_nTestCount;
    Json tests = Json::array();
    // All five slots are printed, used or not; testCount above tells how many are in use.
    for (size_t i = 0; i < 5; ++i) tests.push_back(Json{{"kind", f.m_nTestKind[i]}, {"time", f.m_nTestTime[i]}});
    j["tests"] = tests;
    // Colours come out as numbers, so a source's "#FF0000" is printed as 255, which Reader::Colour
    // takes back unchanged.
    j["fieldColours"] = Json(f.m_crField);
    Json words = Json::array();
    size_t i = 0;
    for (const CVcWord* w : f.m_words) {
        if (!w) {
            words.push_back(nullptr);
        } else {
            Json jw;
            for (int n = 1; n <= 5; ++n) jw["field" + std::to_string(n)] = Dumper::Text(w->GetField(n));
            jw["picture"] = d.Block(w->m_picture, Place("words", i, "picture"));
            words.push_back(jw);
        }
        // Counts null words too, so a file named words.2.picture belongs to the entry words[2].
        ++i;
    }
    j["words"] = words;
    return j;
}

Json DumpLs(const CZeLsFile& f, const Dumper& d) {
    Json j;
    j["kind"] = "LS";
    j["version"] = f.m_nVersion;
    j["title"] = Dumper::Text(f.m_strTitle);
    j["showBlanks"] = f.m_nShowBlanks;
    Json topics = Json::array();
    size_t i = 0;
    for (const CLsTopic* t : f.m_topics) {
        if (!t) {
            topics.push_back(nullptr);
            // The index has to move on for a null topic as well, or the block files of later
            // topics would carry the wrong number.
            ++i;
            continue;
        }
        Json jt;
        jt["value"] = t->m_nTopicValue;
        jt["vocabulary"] = Dumper::Text(t->m_strVocabulary);
        jt["fontSize"] = t->m_nFontSize;
        jt["mp3"] = d.Block(t->m_mp3, Place("topics", i, "mp3"));
        jt["picture"] = d.Block(t->m_picture, Place("topics", i, "picture"));
        jt["audio"] = d.Block(t->m_audio, Place("topics", i, "audio"));
        Json exams = Json::array();
        for (const CZeExam* e : t->m_exams) {
            if (!e) {
                exams.push_back(nullptr);
                continue;
            }
            Json choices = Json::array();
            // Prints each stored choice, empty ones included, because BuildLs insists on four.
            for (const std::string& c : e->m_strChoice) choices.push_back(Dumper::Text(c));
            exams.push_back(Json{{"question", Dumper::Text(e->m_strQuestion)}, {"choices", choices}, {"answer", e->m_nAnswer}});
        }
        jt["exams"] = exams;
        Json sentences = Json::array();
        for (const CLsSentence* s : t->m_sentences) {
            if (!s) {
                sentences.push_back(nullptr);
                continue;
            }
            sentences.push_back(Json{{"text", Dumper::Text(s->m_strText)}, {"start", s->m_nStartMs}, {"end", s->m_nEndMs}});
        }
        jt["sentences"] = sentences;
        topics.push_back(jt);
        ++i;
    }
    j["topics"] = topics;
    return j;
}

Json DumpSs(const CZeSsFile& f, const Dumper& d) {
    Json j;
    j["kind"] = "SS";
    j["version"] = f.m_nVersion;
    j["param"] = f.m_nParam;
    j["title"] = Dumper::Text(f.m_strTitle);
    j["value"] = f.m_nSsValue;
    j["lessonData"] = d.Block(f.m_lessonData, "lessonData");
    Json sentences = Json::array();
    size_t i = 0;
    for (const CSsSentence* s : f.m_sentences) {
        if (!s) {
            sentences.push_back(nullptr);
            // As with the topics, a null sentence still takes up an index.
            ++i;
            continue;
        }
        Json js;
        js["text"] = Dumper::Text(s->m_strText);
        js["meaning"] = Dumper::Text(s->m_strMeaning);
        js["audio"] = d.Block(s->m_audio, Place("sentences", i, "audio"));
        js["partAudio"] = d.Block(s->m_partAudio, Place("sentences", i, "partAudio"));
        js["items"] = Dumper::Texts(s->m_items);
        Json choices = Json::array();
        // Every slot is printed, an empty one as [], so a list's position still tells which item
        // it belongs to.
        for (const CKsStringArray& c : s->m_choices) choices.push_back(Dumper::Texts(c));
        js["choices"] = choices;
        sentences.push_back(js);
        ++i;
    }
    j["sentences"] = sentences;
    return j;
}

// The keys here have to be among those that BuildWs accepts. A key added only on this side would
// make a dump fail as a source with "unknown field".
Json DumpWs(const CZeWsFile& f, const Dumper& d) {
    Json j;
    j["kind"] = "WS";
    j["version"] = f.m_nVersion;
    j["param"] = f.m_nParam;
    j["title"] = Dumper::Text(f.m_strTitle);
    j["recTextAllowed"] = f.m_bRecTextAllowed;
    j["recTeacherViewAllowed"] = f.m_bRecTeacherViewAllowed;
    j["textPoint"] = f.m_nTextPoint;
    j["answerPoint"] = f.m_nAnswerPoint;
    j["wsText"] = Dumper::Text(f.m_strWsText);
    j["value3"] = f.m_nWsValue3;
    j["checkup"] = f.m_bCheckup;
    j["checkupText"] = Dumper::Text(f.m_strCheckup);
    j["reading"] = Dumper::Text(f.m_strReading);
    j["task"] = Dumper::Text(f.m_strTask);
    j["recInstruction"] = Dumper::Text(f.m_strRecInstruction);
    j["text5"] = Dumper::Text(f.m_strWsText5);
    j["checkupAudio"] = d.Block(f.m_checkupAudio, "checkupAudio");
    return j;
}

// The reverse of BuildChecks: null entries stay null, and both lists of a result go through it.
Json DumpChecks(const CWsRevision& rev) {
    Json a = Json::array();
    for (const CWsCheckInfo* c : rev.m_checks) {
        if (!c) {
            a.push_back(nullptr);
            continue;
        }
        a.push_back(Json{{"kind", c->m_nKind},
                         {"start", c->m_nStart},
                         {"length", c->m_nLength},
                         {"code", Dumper::Text(c->m_strCode)},
                         {"comment", Dumper::Text(c->m_strComment)},
                         {"answer", Dumper::Text(c->m_strAnswer)}});
    }
    return a;
}

// Takes no Dumper, unlike the lesson kinds, because a result has no media blocks to extract.
Json DumpWsResult(const CZeWsUFile& u) {
    Json j;
    j["kind"] = "WS-result";
    j["version"] = u.m_nFileVersion;
    j["study1"] = u.Study1;
    j["study2"] = u.Study2;
    j["study3"] = u.Study3;
    j["recording"] = u.Recording;
    // The stored draft is printed next to the parts, since it may differ from what the parts would
    // compose.
    j["draft"] = Dumper::Text(u.m_strDraft);
    Json parts = Json::array();
    for (const std::string& p : u.m_strDraftPart) parts.push_back(Dumper::Text(p));
    j["draftParts"] = parts;
    j["feedback"] = Dumper::Text(u.m_strFeedback);
    j["extra"] = Dumper::Text(u.m_strWsExtra);
    j["checkupAnswers"] = Dumper::Texts(u.m_checkupAnswers);
    j["teacherChecks"] = DumpChecks(u.m_teacherChecks);
    j["corrections"] = DumpChecks(u.m_corrections);
    return j;
}

}  // namespace

// Builds the bytes of one file from a parsed source. bytes is assigned only after a builder has
// returned, so a failure leaves it as it was and sets error instead.
bool BuildBytes(const Json& source, const fs::path& baseDir, std::string& bytes, std::string& error) {
    try {
        Reader r(baseDir);
        r.RequireObject(source, "");
        auto k = source.find("kind");
        if (k == source.end()) Bad("kind", "missing (VS, LS, SS, WS or WS-result)");
        if (!k->is_string()) Bad("kind", "expected VS, LS, SS, WS or WS-result");
        std::string kind = k->get<std::string>();
        if (kind == "VS") bytes = BuildVs(source, r);
        else if (kind == "LS") bytes = BuildLs(source, r);
        else if (kind == "SS") bytes = BuildSs(source, r);
        else if (kind == "WS") bytes = BuildWs(source, r);
        else if (kind == "WS-result") bytes = BuildWsResult(source, r);
        else Bad("kind", "expected VS, LS, SS, WS or WS-result, not \"" + kind + "\"");
        return true;
    } catch (const BuildError& e) {
        // These messages already start with the path of the field, such as "words[0].picture:
        // cannot read".
        error = e.what();
    } catch (const std::exception& e) {
        // Other exceptions know nothing of the field, so the message says at least what failed.
        error = std::string("cannot build: ") + e.what();
    }
    return false;
}

// Reads, parses, builds and writes, and stops at the first step that fails. The message starts
// with the name of the file concerned.
bool BuildFile(const fs::path& source, const fs::path& out, std::string& error) {
    std::string text;
    if (!zel_file::ReadWhole(source, text)) {
        error = source.string() + ": cannot read";
        return false;
    }
    Json j;
    try {
        j = Json::parse(text);
    } catch (const std::exception& e) {
        error = source.string() + ": not valid JSON: " + e.what();
        return false;
    }
    std::string bytes;
    // The folder of the source is the base for its media paths, so a build does not depend on the
    // current folder.
    if (!BuildBytes(j, source.parent_path(), bytes, error)) {
        error = source.string() + ": " + error;
        return false;
    }
    // Writing comes last, so a source with a mistake does not touch an existing file at out.
    if (zel_file::WriteAtomic(out, {bytes}) != zel_file::kWritten) {
        error = out.string() + ": cannot write";
        return false;
    }
    return true;
}

namespace {

// Null means an unknown kind. HeaderKind uses that as its test, and code that makes a std::string
// of the name has to be sure of the kind first.
const char* KindName(int kind) {
    switch (kind) {
    case kFileKindVs:
        return "VS";
    case kFileKindLs:
        return "LS";
    case kFileKindSs:
        return "SS";
    case kFileKindWs:
        return "WS";
    default:
        return nullptr;
    }
}

// Knows the four lesson kinds only and compares letter by letter: "vs" gives kFileKindNone, and so
// does "WS-result", which callers handle themselves.
int KindFromName(const std::string& name) {
    for (int k : {kFileKindVs, kFileKindLs, kFileKindSs, kFileKindWs})
        if (name == KindName(k)) return k;
    return kFileKindNone;
}

// The lesson kind the "LF" header names, kFileKindNone without a header, -1 for a header
// of a kind this tool does not know (its number in unknownKind).
int HeaderKind(const std::string& bytes, int& unknownKind) {
    // Read as unsigned, because a byte of 0x80 or more would otherwise be negative and spoil the
    // kind put together below.
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    // The size is tested before the first byte is read. The bytes that follow have to be the
    // letters LF and then 1, 0.
    const bool header =
        bytes.size() >= lesson_header::kMinSize && p[0] == 0x4C && p[1] == 0x46 && p[2] == 1 && p[3] == 0;
    if (!header) return kFileKindNone;
    // Low byte first: the bytes 02 01 give 0x0102, that is 258.
    const int kind = p[4] | (p[5] << 8);
    if (KindName(kind)) return kind;
    // Set only on this path, so the caller has to give it a starting value.
    unknownKind = kind;
    return -1;
}

// Loads the bytes into the record class File and hands the object to its dump function. out is
// assigned only after both have worked, so a failed load leaves it alone.
template <class File>
bool LoadAndDump(const std::string& bytes, const Dumper& d, Json& out, Json (*dump)(const File&, const Dumper&)) {
    File f;
    if (!f.LoadFromBuffer(bytes.data(), bytes.size())) return false;
    out = dump(f, d);
    return true;
}

// Joins each lesson kind to its record class and its Dump function; a new kind needs a case here
// as well as in KindName and KindFromName.
bool DumpLesson(int kind, const std::string& bytes, const Dumper& d, Json& out) {
    switch (kind) {
    case kFileKindVs: return LoadAndDump<CZeVsFile>(bytes, d, out, DumpVs);
    case kFileKindLs: return LoadAndDump<CZeLsFile>(bytes, d, out, DumpLs);
    case kFileKindSs: return LoadAndDump<CZeSsFile>(bytes, d, out, DumpSs);
    case kFileKindWs: return LoadAndDump<CZeWsFile>(bytes, d, out, DumpWs);
    default: return false;
    }
}

} // namespace

// Lets the command line refuse a kind before a file is read; it accepts the same names as
// DumpBytes.
bool IsDumpKind(const std::string& kind) {
    return kind == "WS-result" || KindFromName(kind) != kFileKindNone;
}

// Prints the bytes as the kind asked for or, with an empty kind, as what the header says. Bytes
// without a header are then tried as a result file.
bool DumpBytes(const std::string& bytes, const fs::path& extractDir, Json& out, std::string& error,
               const std::string& kind, std::string* note) {
    try {
        Dumper d(extractDir);
        int unknownKind = 0;
        const int header = HeaderKind(bytes, unknownKind);
        // Asking for WS-result goes straight to the result loader, whatever the header says.
        if (kind == "WS-result" || (kind.empty() && header == kFileKindNone)) {
            CZeWsUFile u;
            if (!u.LoadArchiveBuffer(bytes.data(), bytes.size())) {
                error = kind.empty() ? "not a valid lesson or result file" : "not a valid WS-result file";
                return false;
            }
            // Only a guess is worth a note, and only once loading has worked. A caller that does
            // not want it passes null.
            if (kind.empty() && note) *note = "no lesson header: read as a WS result file";
            out = DumpWsResult(u);
            return true;
        }
        const int wanted = kind.empty() ? header : KindFromName(kind);
        if (!kind.empty() && wanted == kFileKindNone) {
            error = "unknown kind \"" + kind + "\" (VS, LS, SS, WS or WS-result)";
            return false;
        }
        // An unknown header is final only when no kind was asked for. Otherwise the loader for the
        // wanted kind still gets its try, and the number goes into the error below.
        if (header == -1 && kind.empty()) {
            error = "unknown lesson kind " + std::to_string(unknownKind);
            return false;
        }
        // The loader decides. The header is looked at again only to explain a failure.
        if (DumpLesson(wanted, bytes, d, out)) return true;
        // Here a kind was asked for, since headerless bytes without one were handled as a result
        // above; so KindName has a name to give. For a VS file asked for as LS, the next branch
        // says that the header names VS.
        if (header == kFileKindNone)
            error = std::string("not a valid ") + KindName(wanted) + " lesson file (no lesson header)";
        else if (header != wanted)
            error = std::string("not a valid ") + KindName(wanted) + " lesson file (the header names " +
                    (header == -1 ? "kind " + std::to_string(unknownKind) : std::string(KindName(header))) +
                    ")";
        else
            error = kind.empty() ? "not a valid lesson or result file"
                                 : std::string("not a valid ") + KindName(wanted) + " lesson file";
        return false;
    } catch (const std::exception& e) {
        // Gets here, for example, when an extracted block could not be written.
        error = e.what();
        return false;
    }
}

// The error does not hold the file's name, so a caller that reports it has to add the name.
bool DumpFile(const fs::path& file, const fs::path& extractDir, Json& out, std::string& error,
              const std::string& kind, std::string* note) {
    std::string bytes;
    if (!zel_file::ReadWhole(file, bytes)) {
        error = "cannot read";
        return false;
    }
    return DumpBytes(bytes, extractDir, out, error, kind, note);
}

// Indents by two and keeps letters outside ASCII, such as Korean, readable instead of escaping
// them. Bytes that are not valid UTF-8 are printed as a replacement character, where the default
// would throw.
std::string ToText(const Json& j) { return j.dump(2, ' ', false, Json::error_handler_t::replace); }

}  // namespace zelpack
