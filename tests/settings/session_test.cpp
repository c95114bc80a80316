/*
 * Checks how PrepareSession turns the program's arguments into a CStudyInfo and flag changes in
 * CConfig. A single argument is split into key=value pairs at semicolons, and a missing required
 * value ends in one message and a false result. The config is both input and output: its flags
 * steer the call, deciding whether the raw text is shown or the sample session may stand in, and
 * pairs in the argument can then override them.
 */
#include "settings/config.h"
#include "settings/study_info.h"
#include "test_util.h"
#include "text/cp949.h"

namespace {
const std::string kBad = Utf8ToCp949("잘못된 실행입니다.");
// It has no volume, so a row must add one to succeed. As it comes first, its id and lect win over
// later duplicates.
const std::string kBase = "semester=ESL5;date=20080619;id=kim;lect=VS";
} // namespace

TEST(ModuleCodes, ConvertBothWays) {
    EXPECT_EQ(ModuleIndexFromCode("ws"), 4);
    EXPECT_EQ(ModuleIndexFromCode("LC"), 6);
    EXPECT_EQ(ModuleIndexFromCode("XX"), 0);
    // Starts with old text to show that an unknown index clears the string as well as returning 0.
    std::string code = "old";
    EXPECT_EQ(ModuleCodeFromIndex(0, code), 0);
    EXPECT_EQ(code, "");
    EXPECT_EQ(ModuleCodeFromIndex(5, code), 1);
    EXPECT_EQ(code, "RC");
}

// An empty volume falls back to the volumn key, but a filled one wins over it. Keys ignore letter
// case, values lose outer blanks, and a pair splits at its first equals sign, so ID=a=b gives a=b.
// Editable 399 is kept as it is, while 400 sets the reviewer flag and leaves 0. The number stops
// at the first non-digit, so 12x gives 12, and a piece without an equals sign is skipped.
TEST(Session, ArgumentTable) {
    struct Case {
        std::string arg;
        bool ok;
        std::string volume, id;
        int editable, reviewer, lect;
    } cases[] = {
        {kBase + ";volume=;volumn=Vol04;editable=1", true, "Vol04", "kim", 1, 0, 1},
        {kBase + ";volume=Vol05;volumn=Vol04", true, "Vol05", "kim", 0, 0, 1},
        {"SEMESTER=ESL5;Volume=V;date=d;ID=a=b;lect= ws ;editable=400", true, "V", "a=b", 0, 1, 4},
        {kBase + ";volume=V;editable=399;id=second", true, "V", "kim", 399, 0, 1},
        {kBase + ";volume=V;junk;editable=12x", true, "V", "kim", 12, 0, 1},
        {kBase + ";volume=V;lect=XX", true, "V", "kim", 0, 0, 1}, // first lect (VS) wins
        {"semester=ESL5;volume=V;date=d;id=kim;lect=XX", false, "", "", 0, 0, 0},
        {"semester=ESL5;volume=V;date=d;id=;lect=VS", false, "", "", 0, 0, 0},
        {"semester=ESL5;date=d;id=kim;lect=VS", false, "", "", 0, 0, 0},
    };
    for (const auto& c : cases) {
        MessageRecorder mb;
        CConfig config;
        CStudyInfo info;
        bool ok = PrepareSession({c.arg}, info, config);
        EXPECT_EQ(ok, c.ok) << c.arg;
        if (!c.ok) {
            EXPECT_EQ(mb.texts, std::vector<std::string>{kBad}) << c.arg;
            continue;
        }
        EXPECT_TRUE(mb.texts.empty());
        EXPECT_EQ(info.m_strSemester, "ESL5") << c.arg;
        EXPECT_EQ(info.m_strVolume, c.volume) << c.arg;
        EXPECT_EQ(info.m_strId, c.id) << c.arg;
        EXPECT_EQ(info.m_nEditable, c.editable) << c.arg;
        EXPECT_EQ(info.m_bReviewer, c.reviewer) << c.arg;
        EXPECT_EQ(info.m_nLect, c.lect) << c.arg;
    }
}

// The rule differs from the settings file: a flag named in the argument becomes 1 only for "yes"
// and 0 for the other values here, even "1", "TRUE" or nothing. Network=1 thus turns the network
// off. A flag that is not named keeps its config value.
TEST(Session, OnlyYesTurnsAFlagOn) {
    struct Case {
        const char* extra;
        int network, autoDelete, showArgs, noStudy;
    } cases[] = {
        {"", 1, 1, 0, 0},
        {";Network=yes;NoStudy=YES", 1, 1, 0, 1},
        {";Network=1;AutoDelete=TRUE;ShowArgs=yes", 0, 0, 1, 0},
        {";network=;noStudy=no", 0, 1, 0, 0},
    };
    for (const auto& c : cases) {
        MessageRecorder mb;
        CConfig config;
        CStudyInfo info;
        ASSERT_TRUE(PrepareSession({kBase + ";volume=V" + c.extra}, info, config)) << c.extra;
        EXPECT_EQ(config.m_bNetwork, c.network) << c.extra;
        EXPECT_EQ(config.m_bAutoDelete, c.autoDelete) << c.extra;
        EXPECT_EQ(config.m_bShowArgs, c.showArgs) << c.extra;
        EXPECT_EQ(config.m_bNoStudy, c.noStudy) << c.extra;
        // ShowArgs from the argument itself comes too late to show the text.
        EXPECT_TRUE(mb.texts.empty()) << c.extra;
    }
}

TEST(Session, ShowArgsFromTheSettingsShowsTheRawText) {
    MessageRecorder mb;
    CConfig config;
    // Set before the call, as a loaded settings file would do; the text is then shown whole and
    // the session still starts.
    config.m_bShowArgs = 1;
    CStudyInfo info;
    std::string arg = kBase + ";volume=V";
    ASSERT_TRUE(PrepareSession({arg}, info, config));
    EXPECT_EQ(mb.texts, std::vector<std::string>{arg});
}

// The sample needs an argument count other than one, plus KestoHome on or Network off. With
// neither, the call fails. The sample is editable when only Network is off, and read-only under
// KestoHome.
TEST(Session, WithoutOneArgumentOnlyKestoHomeOrNetworkOffUseTheSample) {
    struct Case {
        int kesto, network;
        size_t argc;
        bool ok;
        int editable;
    } cases[] = {
        {0, 1, 0, false, 0}, {1, 1, 0, true, 0}, {0, 0, 0, true, 1}, {0, 1, 2, false, 0}, {1, 1, 2, true, 0},
    };
    for (const auto& c : cases) {
        MessageRecorder mb;
        CConfig config;
        config.m_bKestoHome = c.kesto;
        config.m_bNetwork = c.network;
        CStudyInfo info;
        // Each copy would be valid alone, so the row with two arguments and default flags fails
        // because of the count.
        std::vector<std::string> args(c.argc, kBase + ";volume=V");
        EXPECT_EQ(PrepareSession(args, info, config), c.ok) << c.kesto << c.network << c.argc;
        if (c.ok) {
            EXPECT_EQ(info.m_strSemester, "ESL5");
            EXPECT_EQ(info.m_strVolume, "Vol04");
            EXPECT_EQ(info.m_strDate, "20080619");
            EXPECT_EQ(info.m_strId, kSampleLearnerId);
            EXPECT_EQ(info.m_nEditable, c.editable); // KestoHome forces 0
        }
    }
}

TEST(Session, MoreThan1024TokensGiveNoPairs) {
    std::string arg = kBase + ";volume=V";
    // Five real pairs and 1100 fillers make 1105, over the limit. The required pairs stand at the
    // front, so the failure shows that the whole text is dropped and not just cut at the limit.
    for (int i = 0; i < 1100; ++i) arg += ";x=1";
    MessageRecorder mb;
    CConfig config;
    CStudyInfo info;
    EXPECT_FALSE(PrepareSession({arg}, info, config));
    EXPECT_EQ(mb.texts, std::vector<std::string>{kBad});
}

TEST(Session, ArgumentInUtf8ArrivesAsCp949AndBadBytesFail) {
    MessageRecorder mb;
    CConfig config;
    CStudyInfo info;
    ASSERT_TRUE(PrepareSession({"semester=ESL5;volume=V;date=d;id=김철수;lect=LS"}, info, config));
    EXPECT_EQ(info.m_strId, Utf8ToCp949("김철수"));
    // Arbitrary bytes: not UTF-8, so nothing is parsed and the learner is told.
    std::string junk;
    // Starts at 1 to keep a zero byte out. Byte 0x80 follows 0x7F with no lead byte, which already
    // makes the text invalid UTF-8.
    for (int i = 1; i < 256; ++i) junk.push_back(static_cast<char>(i));
    EXPECT_FALSE(PrepareSession({junk}, info, config));
    EXPECT_EQ(mb.texts.back(), kBad);
}
