/*
 * Checks the work-folder functions against real folders on disk: which files a clean-up removes,
 * where the folder goes when the program folder can't be used, and how the program folder is found
 * by default. The program folder and XDG_CACHE_HOME outlive a test, so the test that changes them
 * clears both at its end.
 */
#include "settings/work_folder.h"
#include "test_util.h"

#include <cstdlib>
#include <unistd.h>

namespace fs = std::filesystem;

TEST(WorkFolder, CleanDeletesFilesAndLinksOnlyInsideAndOnlyWhenBothFlagsAreOn) {
    auto root = FreshDir("clean");
    fs::path work = root / "temp";
    fs::create_directories(work / "sub");
    WriteFile(work / "VS.zel", "x");
    WriteFile(work / "sub" / "inner", "x");
    WriteFile(root / "outside", "keep");
    fs::create_symlink(root / "outside", work / "link");
    SetWorkFolder(work);

    CleanTempFolder(1, 0);
    CleanTempFolder(0, 1);
    EXPECT_TRUE(fs::exists(work / "VS.zel"));

    CleanTempFolder(1, 1);
    EXPECT_FALSE(fs::exists(work / "VS.zel"));
    // symlink_status looks at the link itself; a check that follows links would see the target, a
    // plain file.
    EXPECT_FALSE(fs::is_symlink(fs::symlink_status(work / "link")));
    EXPECT_EQ(ReadFile(root / "outside"), "keep"); // the link's target stays
    EXPECT_TRUE(fs::exists(work / "sub" / "inner"));  // no recursion
}

TEST(WorkFolder, UnwritableProgramFolderFallsBackToTheCache) {
    auto root = FreshDir("fallback");
    // A program "folder" that is a file: temp beside it can never be created.
    WriteFile(root / "prog", "");
    SetProgramFolder(root / "prog");
    setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
    std::string failed;
    ASSERT_TRUE(InitWorkFolder(&failed));
    EXPECT_EQ(GetWorkFolder(), root / "cache" / "zelstudy" / "temp");
    EXPECT_TRUE(fs::is_directory(GetWorkFolder()));

    // Neither usable: the failure names the folder.
    WriteFile(root / "cachefile", "");
    // A plain file stands where the cache folder should be, so no folder can be created under it
    // either.
    setenv("XDG_CACHE_HOME", (root / "cachefile").c_str(), 1);
    EXPECT_FALSE(InitWorkFolder(&failed));
    EXPECT_NE(failed.find("cachefile"), std::string::npos);
    unsetenv("XDG_CACHE_HOME");
    SetProgramFolder({});
}

TEST(WorkFolder, ProgramFolderIsTheExecutablesFolder) {
    SetProgramFolder({});
    EXPECT_EQ(GetProgramFolder(), fs::read_symlink("/proc/self/exe").parent_path());
}
