/*
 * Checks how CConfig turns ini text into its fields and writes them back. Apart from the
 * unwritable-file case, the tests go through LoadFrom, which writes the files, names both paths
 * with SetFiles and only then calls Load. The save tests then compare the text on disk or load it
 * into a second object, so they see what really reached the file.
 */
#include "settings/config.h"
#include "test_util.h"

namespace {
// The program file is rewritten on each call, but user.ini only when the text is not empty. A
// user.ini already in the folder therefore stays and is read, which the last test depends on.
CConfig LoadFrom(const std::filesystem::path& dir, const std::string& ini, const std::string& user = "") {
    WriteFile(dir / "ZelStudy.ini", ini);
    if (!user.empty()) WriteFile(dir / "user.ini", user);
    CConfig c;
    c.SetFiles(dir / "ZelStudy.ini", dir / "user.ini");
    c.Load();
    return c;
}
} // namespace

TEST(Config, OnlyFirstTwinkleTimeKeepsEveryOtherDefault) {
    auto dir = FreshDir("cfg_defaults");
    CConfig c = LoadFrom(dir, "[Settings]\nFirstTwinkleTime=7\n");
    EXPECT_EQ(c.m_nFirstTwinkleTime, 7);
    EXPECT_EQ(c.m_nSecondTwinkleTime, 2);
    EXPECT_EQ(c.m_nTwinkleRepeatCount, 4);
    EXPECT_EQ(c.m_nMoveTime, 2000);
    EXPECT_EQ(c.m_bNetwork, 1);
    EXPECT_EQ(c.m_bAutoDelete, 1);
    EXPECT_EQ(c.m_bKestoHome, 0);
    EXPECT_EQ(c.m_bShowArgs, 0);
    EXPECT_EQ(c.m_bNoStudy, 0);
    EXPECT_EQ(c.m_bResendUnsent, 1);
    EXPECT_EQ(c.m_strStudyServer, "127.0.0.1:8080");
}

// Flags that default to 1 drop only on "no", and flags that default to 0 rise only on "yes", in
// either letter case. Network=OFF still gives 1, and ShowArgs=TRUE still gives 0.
TEST(Config, FlagsReadNoAndYesAsymmetrically) {
    struct Case {
        const char* ini;
        int network, autoDelete, kesto, showArgs, noStudy;
        // Rows that list only five numbers expect this flag to be on.
        int resend = 1;
    } cases[] = {
        {"Network=no\nAutoDelete=No", 0, 0, 0, 0, 0},
        {"Network=OFF\nAutoDelete=0", 1, 1, 0, 0, 0},
        {"KestoHome=yes\nShowArgs=YES\nNoStudy=Yes", 1, 1, 1, 1, 1},
        {"KestoHome=1\nShowArgs=TRUE\nNoStudy=on", 1, 1, 0, 0, 0},
        {"ResendUnsent=No", 1, 1, 0, 0, 0, 0},
        {"ResendUnsent=off", 1, 1, 0, 0, 0, 1},
    };
    auto dir = FreshDir("cfg_flags");
    for (const auto& k : cases) {
        CConfig c = LoadFrom(dir, std::string("[Settings]\n") + k.ini + "\n");
        EXPECT_EQ(c.m_bNetwork, k.network) << k.ini;
        EXPECT_EQ(c.m_bAutoDelete, k.autoDelete) << k.ini;
        EXPECT_EQ(c.m_bKestoHome, k.kesto) << k.ini;
        EXPECT_EQ(c.m_bShowArgs, k.showArgs) << k.ini;
        EXPECT_EQ(c.m_bNoStudy, k.noStudy) << k.ini;
        EXPECT_EQ(c.m_bResendUnsent, k.resend) << k.ini;
    }
}

// The integer -99999999 counts as no value, so MoveTime stays at 2000, while StallTimeout after it
// is still taken as 5.
TEST(Config, MoveTimeSentinelIsIgnoredAndHostsAreRead) {
    auto dir = FreshDir("cfg_sentinel");
    CConfig c = LoadFrom(dir, "[Settings]\nMoveTime=-99999999\nStudyServer=study.example:81\nStallTimeout=5\n");
    EXPECT_EQ(c.m_nMoveTime, 2000);
    EXPECT_EQ(c.m_strStudyServer, "study.example:81");
    EXPECT_EQ(c.m_nStallTimeout, 5);
}

TEST(Config, SaveWritesTheFourIntegersAndNoFlags) {
    auto dir = FreshDir("cfg_save");
    CConfig c = LoadFrom(dir, "[Settings]\nNetwork=no\n");
    c.m_nFirstTwinkleTime = 5;
    c.m_nMoveTime = 1500;
    EXPECT_TRUE(c.Save());
    // The existing Network line stays in place and the four integers follow in a fixed order. The
    // two left untouched are written too, with their defaults 2 and 4.
    EXPECT_EQ(ReadFile(dir / "ZelStudy.ini"), "[Settings]\nNetwork=no\nMoveTime=1500\nFirstTwinkleTime=5\n"
                                              "SecondTwinkleTime=2\nTwinkleRepeatCount=4\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "user.ini"));
}

TEST(Config, UnwritableProgramFileSavesToTheUserFileWhichLoadReadsLast) {
    auto dir = FreshDir("cfg_user");
    CConfig c;
    // The program folder's file sits in a folder that does not exist: it cannot be written.
    c.SetFiles(dir / "ro" / "ZelStudy.ini", dir / "cfg" / "ZelStudy.ini");
    // No Load comes first, so the other values are the built-in ones.
    c.m_nMoveTime = 900;
    c.m_nTwinkleRepeatCount = 9;
    EXPECT_TRUE(c.Save());
    // The append below works only while [Settings] is the last section and the saved text ends
    // with a line feed.
    ASSERT_TRUE(std::filesystem::exists(dir / "cfg" / "ZelStudy.ini"));
    // The user's file may set every key, flags and hosts included.
    WriteFile(dir / "cfg" / "ZelStudy.ini",
              ReadFile(dir / "cfg" / "ZelStudy.ini") + "Network=no\nStudyServer=mine:9\n");
    CConfig back;
    back.SetFiles(dir / "ro" / "ZelStudy.ini", dir / "cfg" / "ZelStudy.ini");
    back.Load();
    EXPECT_EQ(back.m_nMoveTime, 900);
    EXPECT_EQ(back.m_nTwinkleRepeatCount, 9);
    EXPECT_EQ(back.m_bNetwork, 0);
    EXPECT_EQ(back.m_strStudyServer, "mine:9");
}

// The program file could be written here, yet the save must go to user.ini. Load reads that file
// last, so a 4 saved to the program file would be covered by the old 9.
TEST(Config, AnExistingUserFileTakesTheSaveSoItIsNotHiddenBehindIt) {
    auto dir = FreshDir("cfg_user_first");
    WriteFile(dir / "user.ini", "[Settings]\nFirstTwinkleTime=9\n");
    CConfig c = LoadFrom(dir, "[Settings]\n");
    EXPECT_EQ(c.m_nFirstTwinkleTime, 9);
    c.m_nFirstTwinkleTime = 4;
    c.Save();
    // This puts the bare program file back and leaves user.ini alone, so the 4 can only come from
    // user.ini.
    CConfig back = LoadFrom(dir, "[Settings]\n");
    EXPECT_EQ(back.m_nFirstTwinkleTime, 4);
}
