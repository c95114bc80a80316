// The study-site pages: RC reading page and its stored result, the SS lecture, the
// dictionary and the grammar-check explanations.
#include "study_fixture.h"

#include "html.h"

using namespace studytest;

namespace {

// The RC page stores its results in the progress store.
class StudyRcTest : public StudyStoresTest {};
// Because these cases run against both stores, what they save has to survive Restart in either
// kind of storage.
ZEL_BOTH_STORES(StudyRcTest);

bool Has(const std::string& page, const std::string& text) { return page.find(text) != std::string::npos; }

TEST_P(StudyRcTest, RcPageShowsThePassageAndStoresTheScoredChoices) {
    std::string url = "/onlinestudy_v2_proc/Rc_onlineStudy.asp?semester=ESL5&id=kim01&date=20080619";
    std::string page = Get(url);
    EXPECT_TRUE(Has(page, "Mina went to the library after school."));
    EXPECT_TRUE(Has(page, "Where did Mina go?"));
    // The heading for an earlier score must be missing before anything is posted; otherwise
    // finding it later would prove nothing about the stored result.
    EXPECT_FALSE(Has(page, "지난 점수"));
    auto c = Client();
    // The form carries the learner's id hex-encoded. Of the two choices sent, one is right, which
    // gives the "1 / 2" below.
    httplib::Params form = {{"semester", "ESL5"}, {"date", "20080619"}, {"learner", HexEncode("kim01")},
                            {"q1", "2"}, {"q2", "1"}};
    auto r = c.Post("/onlinestudy_v2_proc/Rc_result.asp", form);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_TRUE(Has(r->body, "1 / 2"));
    EXPECT_TRUE(Has(r->body, "결과가 저장되었습니다"));
    // The restart drops whatever the server held in memory, so the score and the ticked choice
    // that follow can only come from the store.
    Restart();
    page = Get(url);
    EXPECT_TRUE(Has(page, "지난 점수: <b>1 / 2</b>"));
    EXPECT_TRUE(Has(page, "value=\"2\" checked"));
    // Another learner starts clean.
    EXPECT_FALSE(Has(Get("/onlinestudy_v2_proc/Rc_onlineStudy.asp?semester=ESL5&id=lee02&date=20080619"), "지난 점수"));
}

TEST_P(StudyRcTest, RcResultWithAForgedLearnerIsRefused) {
    auto c = Client();
    // "zz" has an even length but no hex digits, so it cannot be decoded to a learner id.
    httplib::Params form = {{"semester", "ESL5"}, {"date", "20080619"}, {"learner", "zz"}, {"q1", "2"}};
    auto r = c.Post("/onlinestudy_v2_proc/Rc_result.asp", form);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 400);
}

TEST_F(StudyServerTest, LecturePageIsFoundBySemesterAndSIdxAtItsOwnCapitalisation) {
    std::string page = Get("/OnlineStudy_V2_Proc/SS_Lect_OnlineStudy.asp?sIdx=7&semester=ESL5");
    EXPECT_TRUE(Has(page, "Lecture: used to"));
    EXPECT_TRUE(Has(page, "I <span class=\"mark\">used to</span> walk to school."));
    int status = 0;
    // The same query that worked above fails under the lower-case folder, so only the spelling of
    // the path differs.
    Get("/onlinestudy_v2_proc/SS_Lect_OnlineStudy.asp?sIdx=7&semester=ESL5", &status);
    EXPECT_EQ(status, 404);
    Get("/OnlineStudy_V2_Proc/SS_Lect_OnlineStudy.asp?sIdx=8&semester=ESL5", &status);
    EXPECT_EQ(status, 404);  // that day offers no lecture
    // A valid sIdx with another semester is not found either: both values have to match.
    Get("/OnlineStudy_V2_Proc/SS_Lect_OnlineStudy.asp?sIdx=7&semester=ESL6", &status);
    EXPECT_EQ(status, 404);
}

TEST_F(StudyServerTest, DictionaryLooksUpEnglishAndKoreanInEitherEncoding) {
    struct Case {
        std::string query;
        std::string expect;
        std::string absent;
    };
    // The third field keeps the test honest: a page that simply listed the whole dictionary would
    // contain the expected word too, but also the absent one. Korean queries are percent-encoded
    // here because the loop puts them into the URL as they stand.
    const Case cases[] = {
        {"borrow", "빌리다", "빌려주다"},
        {"BORROW", "빌리다", "빌려주다"},
        {Pct(Utf8ToCp949("빌리다")), "borrow", "library"},            // the player: CP949
        {Pct("빌리다") + "&ie=utf8", "borrow", "library"},              // the search box: UTF-8
        {Pct("도서관"), "library", "borrow"},                           // UTF-8 without the hint
        {"lib", "도서관", "빌리다"},                                     // a part of a word
        {"xylophone", "검색 결과가 없습니다", "빌리다"},
    };
    for (const Case& c : cases) {
        std::string page = Get("/small_index.nhn?query=" + c.query);
        EXPECT_TRUE(Has(page, c.expect)) << c.query;
        EXPECT_FALSE(Has(page, c.absent)) << c.query;
        EXPECT_TRUE(Has(page, "name=\"query\"")) << c.query;
    }
    EXPECT_TRUE(Has(Get("/small_index.nhn"), "name=\"query\""));
    // Markup in the query comes back escaped.
    std::string page = Get("/small_index.nhn?query=" + Pct("<script>x</script>"));
    // Looks for the tag together with the x after it, so a script element belonging to the page
    // itself would not fail the check.
    EXPECT_FALSE(Has(page, "<script>x"));
    EXPECT_TRUE(Has(page, "&lt;script&gt;"));
}

TEST_F(StudyServerTest, GCheckPopupExplainsAKnownCode) {
    std::string page = Get("/onlinestudy_v2_proc/gcheck_popup.asp?name=001");
    EXPECT_TRUE(Has(page, "To부정사"));
    EXPECT_TRUE(Has(page, "I want to go."));
    // A code without an entry still gets a page with a notice.
    EXPECT_TRUE(Has(Get("/onlinestudy_v2_proc/gcheck_popup.asp?name=999"), "설명이 아직 없습니다"));
}

TEST(StudyHtml, QueryValuesAreReadAsCp949UnlessTheyCanOnlyBeUtf8) {
    // The flag says whether the query declared UTF-8. Without it, bytes that form valid UTF-8 are
    // kept and others are converted from CP949, so both encodings end up as the same word.
    EXPECT_EQ(QueryValueToUtf8(Utf8ToCp949("사전"), false), "사전");
    EXPECT_EQ(QueryValueToUtf8("사전", false), "사전");
    EXPECT_EQ(QueryValueToUtf8("사전", true), "사전");
    EXPECT_EQ(QueryValueToUtf8("word", false), "word");
    EXPECT_FALSE(IsValidUtf8("\xC0\xAF"));       // overlong "/"
    EXPECT_FALSE(IsValidUtf8("\xED\xA0\x80"));   // surrogate
    EXPECT_FALSE(IsValidUtf8("\xE2\x82"));       // cut short
    // The cut-short sequence above with its third byte added, which makes the valid character
    // U+20AC.
    EXPECT_TRUE(IsValidUtf8("\xE2\x82\xAC"));
}

TEST(StudyHtml, HexRoundTripAndRejects) {
    std::string out;
    // The length is given explicitly because the text holds a zero byte, at which a plain literal
    // would end. The bytes 61, 00 and FF cover a letter, a zero and a value above 127.
    ASSERT_TRUE(HexDecode(HexEncode(std::string("a\0\xff", 3)), out));
    EXPECT_EQ(out, std::string("a\0\xff", 3));
    // Three digits do not make whole bytes, so an odd length is refused.
    EXPECT_FALSE(HexDecode("abc", out));
    EXPECT_FALSE(HexDecode("zz", out));
}

}  // namespace
