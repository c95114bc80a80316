#include <gtest/gtest.h>

#include "data/ws_records.h"
#include "modules/ws/ws_rules.h"
#include "modules/ws/ws_segment_rules.h"
#include "text/cp949.h"

namespace {
std::string K(const char* utf8) {
    return Utf8ToCp949(utf8);
}

CWsCheckInfo* Mark(int kind, int start, int len, const std::string& answer = "") {
    auto* c = new CWsCheckInfo;
    c->m_nKind = kind;
    c->m_nStart = start;
    c->m_nLength = len;
    c->m_strCode = kind == 2 ? "S" : "001";
    c->m_strAnswer = answer;
    return c;
}
} // namespace

TEST(WsRules, ResultUploadPermissionReadsTheStageAtCallTime) {
    struct Case {
        int network, editable, reviewer, stage;
        bool upload;
    } cases[] = {
        // The learner's stages need an editable session.
        {1, 1, 0, 0, true},
        {1, 1, 0, 1, true},
        {1, 1, 0, 3, true},
        {1, 0, 0, 1, false},
        {1, 0, 1, 1, false},
        // The reviewer's stages need the reviewer flag; editable does not stand in for it.
        {1, 1, 0, 2, false},
        {1, 1, 0, 4, false},
        {1, 0, 1, 2, true},
        {1, 0, 1, 4, true},
        {1, 1, 1, 4, true},
        // Network off refuses every stage.
        {0, 1, 1, 0, false},
        {0, 1, 1, 2, false},
        {0, 1, 1, 3, false},
        {0, 1, 1, 4, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WsMayUploadResult(c.network, c.editable, c.reviewer, c.stage), c.upload)
            << "network " << c.network << " editable " << c.editable << " reviewer " << c.reviewer
            << " stage " << c.stage;
}

TEST(WsRules, CompletionNeedsRecordingStageFourAndNetwork) {
    EXPECT_TRUE(WsMayReportComplete(1, 4, 1));
    EXPECT_FALSE(WsMayReportComplete(1, 3, 1));
    EXPECT_FALSE(WsMayReportComplete(0, 4, 1));
    EXPECT_FALSE(WsMayReportComplete(1, 4, 0));
}

TEST(WsRules, PageLocksFollowCheckupAndStage) {
    struct Case {
        int page, study1, stage, offers;
        bool open;
    } cases[] = {
        {kWsCheckupPage, -1, 0, 1, true},
        {kWsDraftPage, -1, 0, 1, false},
        {kWsDraftPage, 0, 0, 1, true},
        {kWsRevisionPage, 5, 0, 1, false},
        {kWsRevisionPage, -1, 1, 1, false},
        {kWsRevisionPage, 5, 1, 1, true},
        {kWsRecPage, 5, 2, 1, false},
        {kWsRecPage, 5, 3, 1, true},
        {kWsRecPage, -1, 4, 1, false},
        // A day without a check-up counts it as done.
        {kWsDraftPage, -1, 0, 0, true},
        {kWsRevisionPage, -1, 1, 0, true},
        {kWsRecPage, -1, 3, 0, true},
        {kWsRecPage, -1, 2, 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WsPageReachable(c.page, c.study1, c.stage, c.offers), c.open)
            << "page " << c.page << " study1 " << c.study1 << " stage " << c.stage << " offers " << c.offers;
}

TEST(WsRules, CheckupTextAndPassage) {
    struct Case {
        const char *checkup, *reading, *expect;
    } cases[] = {
        {"Q <B>a</B>.", "", "Q <B>a</B>."},
        {"Q <B>a</B>.", "Text.", "Q <B>a</B>.\r\n<<Reading Passage>>\r\nText."},
        {"Q.\n", "Text.", "Q.\n<<Reading Passage>>\r\nText."},
        {"Q.\r\n", "Text.", "Q.\r\n<<Reading Passage>>\r\nText."},
        {"", "Text.", "\r\n<<Reading Passage>>\r\nText."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BuildCheckupText(c.checkup, c.reading), c.expect) << c.checkup;
}

TEST(WsRules, AnswersKeepEverythingButOuterSpaces) {
    EXPECT_EQ(TrimSpaces("  apple  "), "apple");
    EXPECT_EQ(TrimSpaces("\tapple\t"), "\tapple\t"); // only spaces go
    EXPECT_EQ(TrimSpaces("   "), "");
    EXPECT_EQ(TrimSpaces("two words"), "two words");
}

TEST(WsRules, CheckupScoreIgnoresCaseAndWalksKoreanAsUnits) {
    EXPECT_EQ(ScoreCheckup({"Apple", "BUS", "two"}, {"apple", "bus", "three"}), 2);
    EXPECT_EQ(ScoreCheckup({K("학교"), K("학생")}, {K("학교"), K("학교")}), 1);
    // A tab kept by the answer box makes the answer wrong: it is compared as stored.
    EXPECT_EQ(ScoreCheckup({"\tapple"}, {"apple"}), 0);
    EXPECT_EQ(ScoreCheckup({"a"}, {"a", "b"}), 1);
    EXPECT_EQ(FirstEmptyAnswer({"a", "", "c"}), 1);
    EXPECT_EQ(FirstEmptyAnswer({"a", "b"}), -1);
}

TEST(WsRules, DraftIsTrimmedAndStoredWithCrLf) {
    struct Case {
        std::string typed, stored;
    } cases[] = {
        {" \t\r\n ", ""},
        {"\n  One.\nTwo.  \n\n", "One.\r\nTwo."},
        {"One.\r\nTwo.", "One.\r\nTwo."},
        {"One.\rTwo.", "One.\r\nTwo."},
        {"A\n\nB", "A\r\n\r\nB"},
        {K("\n나는 학교에 갔다.\n"), K("나는 학교에 갔다.")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DraftForStorage(c.typed), c.stored) << c.typed;
    CZeWsUFile u;
    u.m_strDraftPart[0] = DraftForStorage("  Hi.\n");
    EXPECT_EQ(u.ComposeDraft(), "Hi.\r\n\r\n\r\n\r\n");
}

TEST(WsRules, ConfirmAsksForTheFirstUnchangedStretch) {
    const std::string draft = "I go to school yesterday.";
    CWsRevision teacher;
    teacher.m_checks.Add(Mark(1, 2, 2, "went"));     // "go"
    teacher.m_checks.Add(Mark(2, 15, 9, "the day")); // "yesterday"
    // The working copy starts with each stretch's source text, as the page builds it.
    CWsRevision sources, working;
    sources.Copy(teacher);
    for (CWsCheckInfo* c : sources.m_checks)
        c->m_strAnswer = draft.substr(c->m_nStart, c->m_nLength);
    working.Copy(sources);
    const std::vector<bool> counted = CountedChecks(draft, teacher);

    EXPECT_EQ(FirstUnchangedCheck(working, sources, counted), 0);
    working.m_checks[0]->m_strAnswer = "GO"; // case only: unchanged
    EXPECT_EQ(FirstUnchangedCheck(working, sources, counted), 0);
    working.m_checks[0]->m_strAnswer = "went";
    EXPECT_EQ(FirstUnchangedCheck(working, sources, counted), 1);
    working.m_checks[1]->m_strAnswer = ""; // an empty correction counts as a change
    EXPECT_EQ(FirstUnchangedCheck(working, sources, counted), -1);

    CWsRevision none;
    EXPECT_EQ(FirstUnchangedCheck(none, none, {}), -1); // no marks: can be confirmed

    // A mark that does not fit the draft is not asked for.
    CWsRevision bad;
    bad.m_checks.Add(Mark(1, 20, 50));
    CWsRevision badSources;
    badSources.Copy(bad);
    EXPECT_EQ(FirstUnchangedCheck(bad, badSources, CountedChecks(draft, bad)), -1);
}

TEST(WsRules, FeedbackQuestion) {
    EXPECT_EQ(FeedbackQuestion("Good work", -1), WsFeedbackAsk::kNothing);
    EXPECT_EQ(FeedbackQuestion("", 0), WsFeedbackAsk::kEmptyText);
    EXPECT_EQ(FeedbackQuestion("Good work", 90), WsFeedbackAsk::kConfirmText);
}

TEST(WsRevisionTexts, WhatThePageSaysWhileItWaitsAndAboveTheFeedback) {
    const std::string marking = Utf8ToCp949("선생님이 첨삭 중입니다. 첨삭이 끝나면 이 페이지에서 수정할 수 있습니다.");
    const std::string noDraft = Utf8ToCp949("학생이 아직 초안을 제출하지 않았습니다.");
    const struct {
        int stage;
        bool reviewer;
        std::string note;
    } cases[] = {
        {0, false, marking}, {1, false, marking}, {2, false, ""}, {4, false, ""},
        {0, true, noDraft},  {1, true, ""},       {3, true, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WsRevisionWaitingNote(c.stage, c.reviewer), c.note) << c.stage << " " << c.reviewer;
    EXPECT_EQ(WsFeedbackCaption(), Utf8ToCp949("선생님 Feedback"));
    EXPECT_EQ(WsFeedbackScoreCaption(87), Utf8ToCp949("점수: 87"));
    EXPECT_EQ(WsFeedbackScoreCaption(0), Utf8ToCp949("점수: 0"));
}

TEST(WsViewerPlace, BesideTheWindowItServesWhereThereIsRoom) {
    const CZeRect window{448, 156, 1472, 924}; // a 1024 x 768 window centred on 1920 x 1080
    const struct {
        CZeRect screen, served;
        int width;
        CZeRect want;
    } cases[] = {
        // Room on the right.
        {{0, 0, 2560, 1080}, {0, 156, 1024, 924}, 600, {1024, 156, 1624, 606}},
        // None on the right, room on the left.
        {{0, 0, 1920, 1080}, {1300, 156, 1900, 924}, 600, {700, 156, 1300, 606}},
        // Neither side holds 600: the wider side, narrowed (448 both: the right one).
        {{0, 0, 1920, 1080}, window, 600, {1472, 156, 1920, 606}},
        // Less than the least width on both sides: the desktop chooses.
        {{0, 0, 1280, 1024}, {0, 0, 1024, 768}, 600, {}},
        // The top kept on a short screen.
        {{0, 0, 2560, 500}, {0, 156, 1024, 924}, 600, {1024, 50, 1624, 500}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WsViewerBeside(c.screen, c.served, c.width, 450, 320), c.want) << c.served.left;
}

TEST(WsViewerPlace, ACommentOpensJustBelowItsStretchOrAboveIt) {
    const CZeRect screen{0, 0, 1280, 800};
    EXPECT_EQ(WsViewerNear(screen, {300, 200, 360, 220}, 320, 80), (CZeRect{300, 224, 620, 304}));
    // No room below: above.
    EXPECT_EQ(WsViewerNear(screen, {300, 740, 360, 760}, 320, 80), (CZeRect{300, 656, 620, 736}));
    // Near the right edge: moved left to stay on the screen.
    EXPECT_EQ(WsViewerNear(screen, {1200, 200, 1260, 220}, 320, 80), (CZeRect{960, 224, 1280, 304}));
}
