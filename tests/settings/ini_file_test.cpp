#include "settings/ini_file.h"
#include "test_util.h"

TEST(IniFile, ReadsWithTheProfileRules) {
    auto dir = FreshDir("ini_read");
    WriteFile(dir / "a.ini", "; comment\r\n[other]\r\nKey=wrong\r\n[ SETTINGS ]\r\n  movetime =  -12abc \r\n"
                             "Name = \"quoted value\" \r\nEmpty=\r\nMissingInt=-99999999\r\n"
                             "Sentinel=@@CKsIniFile::GetString@@\r\n");
    CKsIniFile ini;
    ini.SetFile((dir / "a.ini").string());
    int v = 77;
    EXPECT_TRUE(ini.GetInt(v, "Settings", "MoveTime"));
    EXPECT_EQ(v, -12);
    EXPECT_TRUE(ini.GetInt(v, "settings", "Empty"));
    EXPECT_EQ(v, 0);
    v = 77;
    EXPECT_FALSE(ini.GetInt(v, "Settings", "MissingInt"));
    EXPECT_FALSE(ini.GetInt(v, "Settings", "Key")); // only in [other]
    EXPECT_EQ(v, 77);
    std::string s = "x";
    EXPECT_TRUE(ini.GetString(s, "Settings", "NAME"));
    EXPECT_EQ(s, "quoted value");
    EXPECT_FALSE(ini.GetString(s, "Settings", "Sentinel"));
    EXPECT_EQ(s, "");
    EXPECT_FALSE(ini.GetString(s, "Settings", "Nothing"));
    ini.SetFile((dir / "missing.ini").string());
    EXPECT_FALSE(ini.GetString(s, "Settings", "Name"));
}

TEST(IniFile, WriteKeepsEveryOtherLineAndTheLineEnds) {
    auto dir = FreshDir("ini_write");
    const std::string before = "; keep me\r\n[Settings]\r\nmovetime=1\r\nNetwork=no\r\n\r\n[Other]\r\nX=1\r\n";
    WriteFile(dir / "a.ini", before);
    CKsIniFile ini;
    ini.SetFile((dir / "a.ini").string());
    EXPECT_TRUE(ini.WriteInt(2500, "settings", "MoveTime"));
    EXPECT_TRUE(ini.WriteInt(7, "Settings", "FirstTwinkleTime"));
    EXPECT_TRUE(ini.WriteString("v", "New", "K"));
    EXPECT_EQ(ReadFile(dir / "a.ini"), "; keep me\r\n[Settings]\r\nmovetime=2500\r\nNetwork=no\r\n"
                                        "FirstTwinkleTime=7\r\n\r\n[Other]\r\nX=1\r\n[New]\r\nK=v\r\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "a.ini.tmp"));

    // A missing file is created, with plain line feeds.
    ini.SetFile((dir / "new.ini").string());
    EXPECT_TRUE(ini.WriteInt(-3, "Settings", "MoveTime"));
    EXPECT_EQ(ReadFile(dir / "new.ini"), "[Settings]\nMoveTime=-3\n");
    // A file that cannot be written reports failure.
    ini.SetFile((dir / "no" / "such" / "dir.ini").string());
    EXPECT_FALSE(ini.WriteInt(1, "Settings", "MoveTime"));
}

// A snapshot reads the file once: what changes on disk afterwards is not seen, what is
// written through the same object is; a missing file answers nothing.
TEST(IniFile, ASnapshotReadsTheFileOnce) {
    auto dir = FreshDir("ini_snapshot");
    WriteFile(dir / "a.ini", "[Settings]\r\nMoveTime=5\r\nNetwork=NO\r\n");
    CKsIniFile ini;
    ini.SetFile((dir / "a.ini").string());
    EXPECT_TRUE(ini.Snapshot());
    std::filesystem::remove(dir / "a.ini");
    int v = 0;
    std::string s;
    EXPECT_TRUE(ini.GetInt(v, "settings", "movetime"));
    EXPECT_EQ(v, 5);
    EXPECT_TRUE(ini.GetString(s, "Settings", "Network"));
    EXPECT_EQ(s, "NO");
    EXPECT_FALSE(ini.GetString(s, "Settings", "Nothing"));

    // A write goes to the file and the snapshot follows it.
    WriteFile(dir / "a.ini", "[Settings]\r\nMoveTime=6\r\n");
    EXPECT_TRUE(ini.WriteInt(9, "Settings", "FirstTwinkleTime"));
    EXPECT_EQ(ReadFile(dir / "a.ini"), "[Settings]\r\nMoveTime=6\r\nFirstTwinkleTime=9\r\n");
    EXPECT_TRUE(ini.GetInt(v, "Settings", "FirstTwinkleTime"));
    EXPECT_EQ(v, 9);
    EXPECT_TRUE(ini.GetInt(v, "Settings", "MoveTime"));
    EXPECT_EQ(v, 6);

    // Another file forgets the snapshot; a missing one answers nothing, even once created.
    ini.SetFile((dir / "missing.ini").string());
    EXPECT_FALSE(ini.Snapshot());
    WriteFile(dir / "missing.ini", "[Settings]\r\nMoveTime=1\r\n");
    v = 77;
    EXPECT_FALSE(ini.GetInt(v, "Settings", "MoveTime"));
    EXPECT_EQ(v, 77);
    // Without a snapshot every look-up reads the file as it is.
    ini.SetFile((dir / "missing.ini").string());
    EXPECT_TRUE(ini.GetInt(v, "Settings", "MoveTime"));
    EXPECT_EQ(v, 1);
}

TEST(IniFile, GarbageAndLongLinesNeverCrash) {
    auto dir = FreshDir("ini_garbage");
    std::string junk;
    for (int i = 0; i < 70000; ++i) junk.push_back(static_cast<char>((i * 131) & 0xFF));
    junk += "\n[Settings]\nMoveTime=" + std::string(100000, '9') + "\nNetwork=" + std::string(5000, 'N') + "\n";
    WriteFile(dir / "g.ini", junk);
    CKsIniFile ini;
    ini.SetFile((dir / "g.ini").string());
    int v = 0;
    EXPECT_TRUE(ini.GetInt(v, "Settings", "MoveTime"));
    EXPECT_EQ(v, 2147483647); // saturates instead of overflowing
    std::string s;
    EXPECT_TRUE(ini.GetString(s, "Settings", "Network"));
    EXPECT_EQ(s.size(), 5000u); // no fixed-size buffer cuts it
    EXPECT_TRUE(ini.WriteInt(5, "Settings", "MoveTime"));
    EXPECT_TRUE(ini.GetInt(v, "Settings", "MoveTime"));
    EXPECT_EQ(v, 5);
}
