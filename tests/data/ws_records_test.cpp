/*
 * Tests the WS lesson and the learner's WS result file, which holds study values, a draft in three
 * parts, check-up answers and two lists of checks. Both are compared byte by byte with hand-built
 * archives and then read back. The two differ in how they treat an older version: the lesson
 * refuses it, the result file accepts it. The later tests pin what a load, a reset, a copy or a
 * failed store may change and what it must leave alone.
 */
#include <gtest/gtest.h>

#include "data/ws_records.h"
#include "test_util.h"
#include "text/cp949.h"

namespace {

std::unique_ptr<CWsCheckInfo> Check(int kind, int start, int len, const std::string& code) {
    auto c = std::make_unique<CWsCheckInfo>();
    c->m_nKind = kind;
    c->m_nStart = start;
    c->m_nLength = len;
    c->m_strCode = code;
    c->m_strComment = "comment";
    c->m_strAnswer = "answer";
    return c;
}

// Has to follow Check(), including its fixed comment and answer texts: three int32 values, then
// three strings with a length byte each.
std::string CheckBody(int kind, int start, int len, const std::string& code) {
    return I32(kind) + I32(start) + I32(len) + Str(code) + Str("comment") + Str("answer");
}

CZeWsUFile SampleResult() {
    CZeWsUFile u;
    u.Study1 = 80;
    u.Study2 = 2;
    u.Study3 = -1;
    u.Recording = 1;
    u.m_strDraftPart[0] = Utf8ToCp949("My draft 초안");
    // Composed only after the first part is set, since the draft is built from the parts as they
    // are at the time of the call.
    u.m_strDraft = u.ComposeDraft();
    u.m_strFeedback = "good";
    u.m_strWsExtra = "x";
    u.m_checkupAnswers.Add("a1");
    u.m_teacherChecks.m_checks.Add(Check(1, 3, 5, "G12"));
    u.m_teacherChecks.m_checks.Add(Check(2, 10, 2, "S"));
    u.m_corrections.m_checks.Add(Check(1, 3, 5, "G12"));
    return u;
}

}  // namespace

TEST(WsLesson, ArchiveOrderAndRoundTrip) {
    CTempDir dir;
    CZeWsFile f;
    f.m_nParam = 3;
    f.m_bRecTextAllowed = 1;
    f.m_nTextPoint = 16;
    f.m_strWsText = "ws";
    f.m_nWsValue3 = 33;
    f.m_bCheckup = 1;
    f.m_strCheckup = "A <B>blank</B>.";
    f.m_strReading = "read";
    f.m_strTask = "task";
    f.m_strRecInstruction = "rec";
    f.m_strWsText5 = "five";
    f.m_checkupAudio.SetText("MP3");
    f.m_strTitle = "title";
    // The fourth number, 0, and the 8 after the text point are values this test never sets. The
    // audio has just a length and its bytes, and the title closes the body.
    std::string expect = I32(90428) + I32(3) + I32(1) + I32(0) + I32(16) + I32(8) + Str("ws") + I32(33) + I32(1) +
                         Str("A <B>blank</B>.") + Str("read") + Str("task") + Str("rec") + Str("five") + I32(3) +
                         "MP3" + Str("title");
    EXPECT_EQ(f.SerializeBody(), expect);
    ASSERT_EQ(f.Save(dir / "WS.zel"), 1);

    CZeWsFile g;
    ASSERT_NE(g.LoadFile(dir / "WS.zel"), 0);
    EXPECT_EQ(g.m_nWsValue3, 33);
    EXPECT_EQ(g.m_bCheckup, 1);
    EXPECT_TRUE(g.HasContent());
    EXPECT_EQ(g.SerializeBody(), expect);
    EXPECT_EQ(g.GetRuntimeClass(), CZeFile::ThisClass());

    // Version 90427 fails and leaves the lesson reset.
    std::string old = BuildLessonHeader(4) + I32(90427) + expect.substr(4);
    // Only the version number differs from the body that loaded above, so the refusal can come
    // from nothing else.
    EXPECT_EQ(g.LoadFromBuffer(old.data(), old.size()), 0);
    EXPECT_EQ(g.m_bCheckup, 0);
    EXPECT_EQ(g.m_strTask, "");
    EXPECT_FALSE(g.HasContent());
    // Loading had set this to 16, so 14 shows that the reset restores a start value and does not
    // simply zero the field.
    EXPECT_EQ(g.m_nTextPoint, 14);
    EXPECT_EQ(g.m_nAnswerPoint, 8);
}

TEST(WsResult, ArchiveOrderAndRoundTripThroughTheResultFile) {
    CTempDir dir;
    CZeWsUFile u = SampleResult();
    std::string draft = u.m_strDraft;
    // Empty parts still get their separators: two blank-line breaks between three parts make four
    // line ends after the only text.
    EXPECT_EQ(draft, Utf8ToCp949("My draft 초안") + "\r\n\r\n\r\n\r\n");
    // Both check lists share one archive, so the class is described once, at the first teacher
    // check. The second teacher check and also the first correction carry the short tag 0x8001. A
    // list written through an archive of its own would need the description again.
    std::string expect = I32(80428) + I32(80) + I32(2) + I32(-1) + I32(1) + Str(draft) + Str(u.m_strDraftPart[0]) +
                         Str("") + Str("") + Str("good") + Str("x") + U16(1) + Str("a1") + U16(2) +
                         NewClass("CWsCheckInfo") + CheckBody(1, 3, 5, "G12") + U16(0x8001) +
                         CheckBody(2, 10, 2, "S") + U16(1) + U16(0x8001) + CheckBody(1, 3, 5, "G12");
    EXPECT_EQ(u.SerializeBody(), expect);
    ASSERT_NE(u.StoreArchiveFile(dir / "ws"), 0);
    // The result file is the bare body, without the header that lesson files have.
    EXPECT_EQ(ReadAll(dir / "ws"), expect);
    EXPECT_FALSE(std::filesystem::exists(dir / "ws.tmp"));

    CZeWsUFile v;
    ASSERT_NE(v.LoadArchiveFile(dir / "ws"), 0);
    EXPECT_EQ(v.SerializeBody(), expect);
    ASSERT_EQ(v.m_teacherChecks.m_checks.GetSize(), 2);
    EXPECT_EQ(v.m_teacherChecks.m_checks[1]->m_strCode, "S");
}

TEST(WsResult, OldVersionAndEmptyRevisions) {
    // 80427: no extra text; the check-up answers follow the feedback directly.
    std::string old = I32(80427) + I32(1) + I32(2) + I32(3) + I32(4) + Str("d") + Str("p1") + Str("p2") + Str("p3") +
                      Str("fb") + U16(1) + Str("ans") + U16(0) + U16(0);
    CTempDir dir;
    WriteAll(dir / "WS1.zel", old);
    CZeWsUFile u;
    // This version does not store the extra text, so loading must leave the value already held.
    u.m_strWsExtra = "kept";
    ASSERT_NE(u.LoadArchiveFile(dir / "WS1.zel"), 0);
    EXPECT_EQ(u.m_nFileVersion, 80427);
    EXPECT_EQ(u.m_strFeedback, "fb");
    EXPECT_EQ(u.m_strWsExtra, "kept");
    ASSERT_EQ(u.m_checkupAnswers.GetSize(), 1);
    EXPECT_EQ(u.m_checkupAnswers.GetAt(0), "ans");
    EXPECT_TRUE(u.m_teacherChecks.m_checks.IsEmpty());

    CZeWsUFile none;
    std::string body = none.SerializeBody();
    // An empty check list is just its 16-bit count; no class description is written for it.
    EXPECT_EQ(body.substr(body.size() - 4), U16(0) + U16(0));
}

TEST(WsResult, AFileThatDoesNotLoadLeavesTheHolderAlone) {
    CTempDir dir;
    CZeWsUFile good = SampleResult();
    std::string bytes = good.SerializeBody();
    // Cutting three bytes damages only the answer text of the last correction. Every field before
    // it can still be read, so the checks below fail if values are put into the holder while the
    // file is being read.
    WriteAll(dir / "half", bytes.substr(0, bytes.size() - 3));

    CZeWsUFile u;
    // The indexes, the loaded flag and the recording are not in the file. They are set here to
    // show that a successful load keeps them too.
    u.m_nTIdx = 1;
    u.m_nSIdx = 2;
    u.m_nPIdx = 3;
    u.m_bLoaded = 1;
    u.Study1 = 55;
    u.m_strDraft = "mine";
    u.m_recording.SetText("REC");
    u.m_teacherChecks.m_checks.Add(Check(1, 0, 1, "G1"));
    EXPECT_EQ(u.LoadArchiveFile(dir / "half"), 0);
    EXPECT_EQ(u.Study1, 55);
    EXPECT_EQ(u.m_strDraft, "mine");
    EXPECT_EQ(u.m_teacherChecks.m_checks.GetSize(), 1);

    // A whole file replaces the stored fields only.
    WriteAll(dir / "whole", bytes);
    ASSERT_NE(u.LoadArchiveFile(dir / "whole"), 0);
    EXPECT_EQ(u.Study1, 80);
    EXPECT_EQ(u.m_strDraft, good.m_strDraft);
    // Two and not three: the loaded checks replace the one added above instead of joining it.
    EXPECT_EQ(u.m_teacherChecks.m_checks.GetSize(), 2);
    EXPECT_EQ(u.BuildIndexQuery(), "tIdx=1&sIdx=2&pIdx=3");
    EXPECT_EQ(u.m_bLoaded, 1);
    EXPECT_EQ(u.m_recording.View(), "REC");
}

TEST(WsResult, ResetComposeAndCopy) {
    CZeWsUFile u = SampleResult();
    u.m_bLoaded = 1;
    u.m_nTIdx = 4;
    u.Reset();
    EXPECT_EQ(u.Study1, -1);
    EXPECT_EQ(u.Study2, 0);
    EXPECT_EQ(u.Study3, -1);
    // Unlike the VS results, a reset here also clears the loaded flag, while the index stays.
    EXPECT_EQ(u.m_bLoaded, 0);
    EXPECT_EQ(u.m_nTIdx, 4);
    EXPECT_EQ(u.m_strDraftPart[0], "");
    EXPECT_EQ(u.m_strFeedback, "good");  // not part of a reset
    u.m_strDraftPart = {"a", "b", "c"};
    EXPECT_EQ(u.ComposeDraft(), "a\r\n\r\nb\r\n\r\nc");

    CWsRevision r;
    r.m_checks.Add(Check(1, 1, 1, "G1"));
    r.m_checks.Add(nullptr);
    r.m_checks.Add(Check(2, 5, 6, "S"));
    CWsRevision copy;
    // An entry already in the target shows that Copy replaces the list: three checks afterwards,
    // not four.
    copy.m_checks.Add(Check(1, 9, 9, "old"));
    copy.Copy(r);
    ASSERT_EQ(copy.m_checks.GetSize(), 3);
    EXPECT_EQ(copy.m_checks[1], nullptr);
    // The copy must own separate objects, so that editing one revision does not change the other.
    // Null entries stay null and keep their place.
    EXPECT_NE(copy.m_checks[0], r.m_checks[0]);
    EXPECT_EQ(copy.m_checks[2]->m_nLength, 6);
    EXPECT_EQ(copy.m_checks[2]->m_strAnswer, "answer");
}

TEST(WsResult, AFailedStoreLeavesThePreviousFile) {
    CTempDir dir;
    CZeWsUFile u = SampleResult();
    // The parent folder does not exist, so there is nowhere to write and the call must report 0.
    EXPECT_EQ(u.StoreArchiveFile(dir / "missing" / "ws"), 0);
    // A target that cannot be replaced: the old one stays and no temporary file is left.
    std::filesystem::create_directories(dir / "ws" / "keep");
    // The target is a folder with an entry in it, which a file cannot replace whatever rights the
    // test runs with.
    EXPECT_EQ(u.StoreArchiveFile(dir / "ws"), 0);
    EXPECT_TRUE(std::filesystem::exists(dir / "ws" / "keep"));
    EXPECT_FALSE(std::filesystem::exists(dir / "ws.tmp"));
    // Replacing an earlier result file works.
    WriteAll(dir / "ws2", "old");
    ASSERT_NE(u.StoreArchiveFile(dir / "ws2"), 0);
    EXPECT_EQ(ReadAll(dir / "ws2"), u.SerializeBody());
}
