/*
 * Follows a zelstudy: link from the command line into a session. ReadSessionArgument sorts an
 * argument into plain, link or invalid and gives its text in CP949; PrepareSession fills
 * CStudyInfo from the pairs. A link may choose the session but not change CConfig, while a plain
 * argument may do both. Refusals are checked through the messages that MessageRecorder collects.
 */
#include "settings/config.h"
#include "settings/session_link.h"
#include "settings/study_info.h"
#include "test_util.h"
#include "text/cp949.h"

namespace {
const std::string kBad = Utf8ToCp949("잘못된 실행입니다.");
const std::string kSession = "semester=ESL5;volumn=Vol04;date=20080619;id=kim01;editable=1;lect=VS";

// A link of exactly n bytes: the session, then a harmless pair padded to the length.
std::string LinkOfLength(size_t n) {
    // The fixed part takes 9 + 68 + 5 = 82 bytes, so n must be at least 82; below that the
    // unsigned subtraction wraps to a huge count. For 8192 it adds 8110 letters.
    std::string link = "zelstudy:" + kSession + ";pad=";
    link.append(n - link.size(), 'x');
    return link;
}
} // namespace

// The scheme matches in any letter case, and escapes are decoded before the text is used, except
// that a plus sign stays a plus. Control characters are refused both raw and escaped. The length
// limit counts the whole link, scheme included: 8192 bytes pass and 8193 fail. Text without the
// exact scheme, such as "zelstud:", is plain and comes back unchanged.
TEST(SessionLink, ArgumentTable) {
    struct Case {
        std::string arg;
        SessionArgKind kind;
        std::string text; // CP949 session text when not Invalid
    } cases[] = {
        {kSession, SessionArgKind::Plain, kSession},
        {"zelstudy:" + kSession, SessionArgKind::Link, kSession},
        {"ZelStudy:" + kSession, SessionArgKind::Link, kSession},
        {"ZELSTUDY:semester%3DESL5%3Bid%3Dkim01", SessionArgKind::Link, "semester=ESL5;id=kim01"},
        {"zelstudy:id=a+b%2Bc%20d", SessionArgKind::Link, "id=a+b+c d"},
        // A Korean id in UTF-8 escapes arrives as its CP949 bytes.
        {"zelstudy:id=%EA%B9%80%EC%B2%A0%EC%88%98", SessionArgKind::Link, Utf8ToCp949("id=김철수")},
        {"zelstudy:", SessionArgKind::Link, ""},
        {"zelstudy://semester=ESL5", SessionArgKind::Invalid, ""},
        {"zelstudy:id=%4", SessionArgKind::Invalid, ""},
        {"zelstudy:id=%G1", SessionArgKind::Invalid, ""},
        {"zelstudy:id=%", SessionArgKind::Invalid, ""},
        {"zelstudy:id=a%00b", SessionArgKind::Invalid, ""},
        {"zelstudy:id=a%0Ab", SessionArgKind::Invalid, ""},
        {"zelstudy:id=a\tb", SessionArgKind::Invalid, ""},
        {"zelstudy:id=%C3%28", SessionArgKind::Invalid, ""},         // not UTF-8
        {"zelstudy:id=%C0%AF", SessionArgKind::Invalid, ""},         // overlong
        {"zelstudy:id=%ED%A0%80", SessionArgKind::Invalid, ""},      // a surrogate
        {"zelstudy:id=%F0%9F%98%80", SessionArgKind::Invalid, ""},   // an emoji: no CP949 form
        {"zelstudy:id=%E4%B8", SessionArgKind::Invalid, ""},         // cut short
        {LinkOfLength(8192), SessionArgKind::Link, kSession + ";pad=" + std::string(8192 - 9 - kSession.size() - 5, 'x')},
        {LinkOfLength(8193), SessionArgKind::Invalid, ""},
        {"zelstud:" + kSession, SessionArgKind::Plain, "zelstud:" + kSession},
    };
    for (const auto& c : cases) {
        const CSessionArgument got = ReadSessionArgument(c.arg);
        // Compared as integers so that a failure prints the number, with the argument cut to 80
        // characters because two rows are about 8 KB long.
        EXPECT_EQ(static_cast<int>(got.m_kind), static_cast<int>(c.kind)) << c.arg.substr(0, 80);
        EXPECT_EQ(got.m_strText, c.text) << c.arg.substr(0, 80);
    }
}

TEST(SessionLink, LinkStartsTheSessionButNeverChangesSettings) {
    MessageRecorder mb;
    CConfig config;
    CStudyInfo info;
    // The escaped %3B and %3D become a real separator and equals sign, so Network=NO is a pair of
    // its own like the three after it. All four must leave the config at its defaults, while the
    // session pairs before them still count.
    ASSERT_TRUE(PrepareSession({"zelstudy:" + kSession + "%3BNetwork%3DNO;ShowArgs=YES;NoStudy=YES;AutoDelete=NO"},
                               info, config));
    EXPECT_EQ(info.m_strVolume, "Vol04");
    EXPECT_EQ(info.m_strId, "kim01");
    EXPECT_EQ(info.m_nEditable, 1);
    EXPECT_EQ(info.m_nLect, MODULE_VS);
    EXPECT_EQ(config.m_bNetwork, 1);
    EXPECT_EQ(config.m_bShowArgs, 0);
    EXPECT_EQ(config.m_bNoStudy, 0);
    EXPECT_EQ(config.m_bAutoDelete, 1);
    EXPECT_TRUE(mb.texts.empty());

    // The same pairs as a plain argument still override, as the desktop's own start may.
    CConfig plain;
    ASSERT_TRUE(PrepareSession({kSession + ";Network=NO;ShowArgs=YES"}, info, plain));
    EXPECT_EQ(plain.m_bNetwork, 0);
    EXPECT_EQ(plain.m_bShowArgs, 1);

    // A teacher's review still starts from a link.
    CConfig review;
    // The value 400 marks the reviewer and is not kept as the editable number, which becomes 0.
    ASSERT_TRUE(PrepareSession({"zelstudy:semester=ESL5;volume=V;date=d;id=kim;editable=400;lect=WS"}, info, review));
    EXPECT_EQ(info.m_bReviewer, 1);
    EXPECT_EQ(info.m_nEditable, 0);
}

TEST(SessionLink, InvalidLinkFailsLikeABadArgument) {
    // One argument for each kind of refusal: slashes after the scheme, an escaped zero byte, and
    // one byte over the limit.
    for (const std::string& arg : {std::string("zelstudy://x"), std::string("zelstudy:id=%00"), LinkOfLength(8193)}) {
        MessageRecorder mb;
        CConfig config;
        CStudyInfo info;
        EXPECT_FALSE(PrepareSession({arg}, info, config));
        // Exactly one message is expected, and the study info must still be empty.
        EXPECT_EQ(mb.texts, std::vector<std::string>{kBad});
        EXPECT_TRUE(info.m_strId.empty());
    }
}
