#include <gtest/gtest.h>

#include "data/ze_file.h"
#include "modules/ws/gcheck_code_rules.h"
#include "test_util.h"
#include "text/cp949.h"

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {
std::string K(const char* utf8) {
    return Utf8ToCp949(utf8);
}
std::string Describe(const CWsGCheckCodeArray& codes) {
    std::string s;
    for (const auto& c : codes)
        s += "[" + c.m_strCode + "|" + c.m_strLabel + "]";
    return s;
}
} // namespace

TEST(GCheckCodes, LinesThatCount) {
    struct Case {
        std::string text, expect;
    } cases[] = {
        {K(" 002 = 관계대명사 \r\n"), K("[002|관계대명사]")},
        {K("=관계대명사\n"), ""},
        {"no equals sign\n", ""},
        {"001=\n", ""},  // the empty last part is dropped: one part
        {"a=b=c\n", ""}, // three parts
        {"a= \n", ""},   // description empty after trimming
        {" \t\r\n\n", ""},
        {"001=To\r\n\r\n002=Tense", "[001|To][002|Tense]"}, // no line end after the last
        {"\t003\t=\tArticle\t\n", "[003|Article]"},
    };
    for (const Case& c : cases) {
        CWsGCheckCodeArray codes;
        ParseCodes(c.text, codes);
        EXPECT_EQ(Describe(codes), c.expect) << c.text;
    }
}

TEST(GCheckCodes, LoadFileAndRoundTrip) {
    CTempDir dir;
    CWsGCheckCodeArray codes{{"stale", "x"}};
    LoadCodes(dir.Path() / "missing.ini", codes);
    EXPECT_TRUE(codes.empty());
    const CWsGCheckCodeArray want{{"001", K("To부정사")}, {"002", K("시제")}};
    const std::string text = FormatCodes(want);
    EXPECT_EQ(text, "001=" + K("To부정사") + "\r\n002=" + K("시제") + "\r\n");
    ASSERT_EQ(zel_file::WriteAtomic(dir.Path() / kGCheckFileName, {text}), zel_file::kWritten);
    LoadCodes(dir.Path() / kGCheckFileName, codes);
    EXPECT_EQ(Describe(codes), Describe(want));
}

TEST(GCheckCodes, UserCopyIsReadFirstAndWritesFallBack) {
    CTempDir dir;
    const fs::path program = dir.Path() / "bin", user = dir.Path() / "config";
    fs::create_directories(program);
    EXPECT_EQ(GCheckReadPath(program, user), program / kGCheckFileName);

    // The program folder is writable: the file goes there, whole, exactly as typed.
    EXPECT_EQ(SaveGCheckText("001=A\n", program, user), program / kGCheckFileName);
    std::string back;
    ASSERT_TRUE(zel_file::ReadWhole(program / kGCheckFileName, back));
    EXPECT_EQ(back, "001=A\n");
    EXPECT_FALSE(fs::exists(user / kGCheckFileName));

    if (::geteuid() != 0) { // root writes anywhere
        ::chmod(program.c_str(), 0555);
        EXPECT_EQ(SaveGCheckText("002=B\n", program, user), user / kGCheckFileName);
        ::chmod(program.c_str(), 0755);
        EXPECT_EQ(GCheckReadPath(program, user), user / kGCheckFileName);
    } else {
        // Stand in for a user copy written when the program folder was read-only.
        fs::create_directories(user);
        ASSERT_EQ(zel_file::WriteAtomic(user / kGCheckFileName, {"002=B\n"}), zel_file::kWritten);
        EXPECT_EQ(GCheckReadPath(program, user), user / kGCheckFileName);
    }
    // Once the user's copy exists it is the one read, so an edit goes to it.
    EXPECT_EQ(SaveGCheckText("003=C\n", program, user), user / kGCheckFileName);
    ASSERT_TRUE(zel_file::ReadWhole(user / kGCheckFileName, back));
    EXPECT_EQ(back, "003=C\n");

    // Neither folder can be written: nothing is claimed.
    fs::path file = dir.Path() / "plain";
    ASSERT_EQ(zel_file::WriteAtomic(file, {"x"}), zel_file::kWritten);
    EXPECT_TRUE(SaveGCheckText("x", file / "a", file / "b").empty());
}

// An installed program's shipped copy is read until the teacher edits the list; the edit
// goes to the user's copy, never into share/zelstudy, writable or not.
TEST(GCheckCodes, InstalledProgramEditsOnlyTheUsersCopy) {
    CTempDir dir;
    const fs::path shared = dir.Path() / "share" / "zelstudy", user = dir.Path() / "config";
    fs::create_directories(shared);
    ASSERT_EQ(zel_file::WriteAtomic(shared / kGCheckFileName, {"001=A\n"}), zel_file::kWritten);
    EXPECT_EQ(GCheckReadPath(shared, user), shared / kGCheckFileName);
    EXPECT_EQ(SaveGCheckText("002=B\n", shared, user, true), user / kGCheckFileName);
    std::string back;
    ASSERT_TRUE(zel_file::ReadWhole(shared / kGCheckFileName, back));
    EXPECT_EQ(back, "001=A\n");
    EXPECT_EQ(GCheckReadPath(shared, user), user / kGCheckFileName);
    ASSERT_TRUE(zel_file::ReadWhole(user / kGCheckFileName, back));
    EXPECT_EQ(back, "002=B\n");
}

#ifdef ZEL_GCHECK_TOOL
// The build installs the sample course's codes beside the player, and never over a
// teacher's own file.
TEST(GCheckCodes, SampleCodesAreInstalledOnlyWhenMissing) {
    CTempDir dir;
    const fs::path ini = dir.Path() / "bin" / kGCheckFileName;
    const std::string run = std::string(ZEL_GCHECK_TOOL) + " " + ZEL_SAMPLE_GCHECK_JSON + " " + ini.string();
    ASSERT_EQ(std::system(run.c_str()), 0);
    CWsGCheckCodeArray codes;
    LoadCodes(ini, codes);
    ASSERT_GE(codes.size(), 5u);
    EXPECT_EQ(codes[0].m_strCode, "001");
    EXPECT_EQ(codes[0].m_strLabel, K("To부정사"));
    ASSERT_EQ(zel_file::WriteAtomic(ini, {"900=mine\r\n"}), zel_file::kWritten);
    ASSERT_EQ(std::system(run.c_str()), 0);
    LoadCodes(ini, codes);
    EXPECT_EQ(Describe(codes), "[900|mine]");
}
#endif
