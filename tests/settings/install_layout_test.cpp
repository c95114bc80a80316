#include "settings/config.h"
#include "settings/screen_fit.h"
#include "settings/work_folder.h"
#include "test_util.h"

#include <cstdlib>

namespace fs = std::filesystem;

namespace {
// Sets an environment variable for one test and puts the old value back.
struct EnvVar {
    std::string name;
    std::string old;
    bool had;
    EnvVar(const char* n, const std::string& value) : name(n) {
        const char* o = std::getenv(n);
        had = o != nullptr;
        if (had) old = o;
        ::setenv(n, value.c_str(), 1);
    }
    ~EnvVar() {
        if (had)
            ::setenv(name.c_str(), old.c_str(), 1);
        else
            ::unsetenv(name.c_str());
    }
};

// A prefix with bin/ and, when installed, share/zelstudy/.
fs::path MakePrefix(const std::string& name, bool installed) {
    fs::path root = FreshDir(name);
    fs::create_directories(root / "prefix" / "bin");
    if (installed) fs::create_directories(root / "prefix" / "share" / "zelstudy");
    return root;
}
} // namespace

TEST(InstallLayout, InstalledWhenShareZelstudySitsBesideTheProgramFolder) {
    fs::path root = MakePrefix("inst_detect", false);
    EXPECT_FALSE(IsInstalledLayout(root / "prefix" / "bin"));
    WriteFile(root / "prefix" / "share", ""); // a file named share is not the layout
    EXPECT_FALSE(IsInstalledLayout(root / "prefix" / "bin"));
    fs::remove(root / "prefix" / "share");
    fs::create_directories(root / "prefix" / "share" / "zelstudy");
    EXPECT_TRUE(IsInstalledLayout(root / "prefix" / "bin"));
    EXPECT_EQ(InstalledDataFolder(root / "prefix" / "bin"), root / "prefix" / "share" / "zelstudy");
}

TEST(InstallLayout, ConfigDirsSplitWithDefault) {
    using V = std::vector<fs::path>;
    EXPECT_EQ(SplitConfigDirs(nullptr), V{"/etc/xdg"});
    EXPECT_EQ(SplitConfigDirs(""), V{"/etc/xdg"});
    EXPECT_EQ(SplitConfigDirs("/a:relative::/b"), (V{"/a", "/b"}));
}

TEST(InstallLayout, ReadOrderOfInstalledAndCheckoutPrograms) {
    const std::vector<fs::path> sys = {"/site", "/vendor"}; // /site matters most
    const fs::path user = "/home/u/.config/zelstudy";
    EXPECT_EQ(SettingsReadOrder("/usr/bin", true, sys, user),
              (std::vector<fs::path>{"/usr/share/zelstudy/ZelStudy.ini", "/vendor/zelstudy/ZelStudy.ini",
                                     "/site/zelstudy/ZelStudy.ini", user / "ZelStudy.ini"}));
    EXPECT_EQ(SettingsReadOrder("/src/build/bin", false, sys, user),
              (std::vector<fs::path>{"/vendor/zelstudy/ZelStudy.ini", "/site/zelstudy/ZelStudy.ini",
                                     "/src/build/bin/ZelStudy.ini", user / "ZelStudy.ini"}));
}

// Each file sets the key of its own row and every key of the rows after it: the last
// file that has a key wins, and an installed program never reads beside itself.
TEST(InstallLayout, LaterSettingsFileWinsPerKey) {
    for (bool installed : {true, false}) {
        fs::path root = MakePrefix(installed ? "order_inst" : "order_dev", installed);
        const fs::path bin = root / "prefix" / "bin";
        const fs::path shared = root / "prefix" / "share" / "zelstudy";
        fs::create_directories(root / "sys1" / "zelstudy");
        fs::create_directories(root / "sys2" / "zelstudy");
        fs::create_directories(root / "home" / "zelstudy");
        WriteFile(root / "sys2" / "zelstudy" / "ZelStudy.ini",
                  "[Settings]\nMoveTime=2\nStudyServer=sys2:1\nWebHost=sys2:1\nNetwork=no\n");
        WriteFile(root / "sys1" / "zelstudy" / "ZelStudy.ini", "[Settings]\nStudyServer=sys1:1\nWebHost=sys1:1\n");
        WriteFile(bin / "ZelStudy.ini", "[Settings]\nWebHost=beside:1\nTtsServer=beside\nFirstTwinkleTime=8\n");
        WriteFile(root / "home" / "zelstudy" / "ZelStudy.ini",
                  "[Settings]\nFirstTwinkleTime=9\nNetwork=yes\nShowArgs=YES\n");
        if (installed) WriteFile(shared / "ZelStudy.ini", "[Settings]\nMoveTime=1\nConnectTimeout=7\nStudyServer=share:1\n");
        EnvVar dirs("XDG_CONFIG_DIRS", (root / "sys1").string() + ":" + (root / "sys2").string());
        EnvVar home("XDG_CONFIG_HOME", (root / "home").string());
        SetProgramFolder(bin);
        CConfig c;
        c.Load();
        SetProgramFolder({});
        EXPECT_EQ(c.m_nConnectTimeout, installed ? 7 : 10) << installed;
        EXPECT_EQ(c.m_nMoveTime, 2) << installed;               // sys2 over share
        EXPECT_EQ(c.m_strStudyServer, "sys1:1") << installed;   // sys1 (first in the list) over sys2
        EXPECT_EQ(c.m_strWebHost, installed ? "sys1:1" : "beside:1") << installed;
        EXPECT_EQ(c.m_strTtsServer, installed ? "127.0.0.1" : "beside") << installed;
        EXPECT_EQ(c.m_nFirstTwinkleTime, 9) << installed;       // the user's file last
        EXPECT_EQ(c.m_bNetwork, 1) << installed;                // the user's yes undoes sys2's no
        EXPECT_EQ(c.m_bShowArgs, 1) << installed;
    }
}

TEST(InstallLayout, InstalledProgramSavesAndWorksInTheUsersFolders) {
    fs::path root = MakePrefix("inst_write", true);
    const fs::path bin = root / "prefix" / "bin";
    EnvVar cfg("XDG_CONFIG_HOME", (root / "home").string());
    EnvVar cache("XDG_CACHE_HOME", (root / "cache").string());
    EnvVar dirs("XDG_CONFIG_DIRS", (root / "nosys").string());
    SetProgramFolder(bin);
    ASSERT_TRUE(InitWorkFolder());
    EXPECT_EQ(GetWorkFolder(), root / "cache" / "zelstudy" / "temp");
    CConfig c;
    c.Load();
    c.m_nSecondTwinkleTime = 6;
    c.Save();
    CConfig back;
    back.Load();
    SetProgramFolder({});
    EXPECT_EQ(back.m_nSecondTwinkleTime, 6);
    EXPECT_TRUE(fs::exists(root / "home" / "zelstudy" / "ZelStudy.ini"));
    // Nothing was written beside the installed program, though it is writable here.
    EXPECT_TRUE(fs::is_empty(bin));

    // The same folder, not installed: the working folder and the settings go beside it.
    fs::remove_all(root / "prefix" / "share");
    fs::remove_all(root / "home");
    SetProgramFolder(bin);
    ASSERT_TRUE(InitWorkFolder());
    EXPECT_EQ(GetWorkFolder(), bin / "temp");
    c.Save();
    SetProgramFolder({});
    EXPECT_TRUE(fs::exists(bin / "ZelStudy.ini"));
    SetWorkFolder({});
}

TEST(ScreenFit, CentredInTheAvailableArea) {
    // 1280 x 720 with a 24-pixel panel on top: the window starts below it, inside.
    CWindowPlace at = CentreInArea(0, 24, 1280, 696, 1024, 768);
    EXPECT_EQ(at.x, 128);
    EXPECT_EQ(at.y, 24);
    at = CentreInArea(100, 0, 1820, 1080, 1024, 768);
    EXPECT_EQ(at.x, 498);
    EXPECT_EQ(at.y, 156);
}

// The ZelStudy.ini an installed program ships lists the built-in values: reading it over
// settings that differ everywhere gives back exactly the defaults.
TEST(InstallLayout, ShippedSettingsFileHoldsTheBuiltInValues) {
    const fs::path dir = FreshDir("shipped_ini");
    CConfig odd;
    odd.SetFiles(dir / "odd.ini", fs::path(ZEL_SOURCE_DIR) / "packaging" / "ZelStudy.ini");
    WriteFile(dir / "odd.ini", "[Settings]\nFirstTwinkleTime=9\nSecondTwinkleTime=9\nTwinkleRepeatCount=9\n"
                               "MoveTime=9\nNetwork=NO\nAutoDelete=NO\nKestoHome=YES\nShowArgs=YES\nNoStudy=YES\n"
                               "ResendUnsent=NO\nStudyServer=x:1\nWebHost=x:1\nTtsServer=x\nDictionaryHost=x:1\n"
                               "ConnectTimeout=9\nStallTimeout=9\nTtsTimeout=9\n");
    odd.Load();
    const CConfig def;
    EXPECT_EQ(odd.m_nFirstTwinkleTime, def.m_nFirstTwinkleTime);
    EXPECT_EQ(odd.m_nSecondTwinkleTime, def.m_nSecondTwinkleTime);
    EXPECT_EQ(odd.m_nTwinkleRepeatCount, def.m_nTwinkleRepeatCount);
    EXPECT_EQ(odd.m_nMoveTime, def.m_nMoveTime);
    EXPECT_EQ(odd.m_bNetwork, def.m_bNetwork);
    EXPECT_EQ(odd.m_bAutoDelete, def.m_bAutoDelete);
    EXPECT_EQ(odd.m_bKestoHome, def.m_bKestoHome);
    EXPECT_EQ(odd.m_bShowArgs, def.m_bShowArgs);
    EXPECT_EQ(odd.m_bNoStudy, def.m_bNoStudy);
    EXPECT_EQ(odd.m_bResendUnsent, def.m_bResendUnsent);
    EXPECT_EQ(odd.m_strStudyServer, def.m_strStudyServer);
    EXPECT_EQ(odd.m_strWebHost, def.m_strWebHost);
    EXPECT_EQ(odd.m_strTtsServer, def.m_strTtsServer);
    EXPECT_EQ(odd.m_strDictionaryHost, def.m_strDictionaryHost);
    EXPECT_EQ(odd.m_nConnectTimeout, def.m_nConnectTimeout);
    EXPECT_EQ(odd.m_nStallTimeout, def.m_nStallTimeout);
    EXPECT_EQ(odd.m_nTtsTimeout, def.m_nTtsTimeout);
}
