// The outbox on disk: whole entries in the order made, one folder per learner and server,
// nothing half written even when a write stops part of the way, refused entries aside.
#include "net/outbox.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

class OutboxTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() /
               ("outbox_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
    }
    void TearDown() override {
        COutbox::WriteFault() = nullptr;
        fs::remove_all(root);
    }
    fs::path root;
};

std::string Text(const std::vector<char>& bytes) { return std::string(bytes.begin(), bytes.end()); }

}  // namespace

TEST_F(OutboxTest, EntriesComeBackWholeInTheOrderMade) {
    COutbox box;
    ASSERT_TRUE(box.Open(root, "127.0.0.1:8080", "kim01"));
    std::string body(10000, '\0');
    for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i * 7);
    const std::string a = box.AddReport("h/study_upload.asp?test=1");
    const std::string b = box.AddUpload("h/rec_upload.asp", "ESL5_Vol04_20080619_VS_REC_1_kim01", body.data(), body.size());
    const std::string c = box.AddReport("h/study_complete.asp?lect=VS", b);
    ASSERT_FALSE(a.empty());
    ASSERT_FALSE(b.empty());
    ASSERT_FALSE(c.empty());
    EXPECT_EQ(box.List(), (std::vector<std::string>{a, b, c}));
    COutboxEntry e;
    ASSERT_TRUE(box.Read(b, e));
    EXPECT_EQ(e.m_strKind, "upload");
    EXPECT_EQ(e.m_strUrl, "h/rec_upload.asp");
    EXPECT_EQ(e.m_strFileName, "ESL5_Vol04_20080619_VS_REC_1_kim01");
    EXPECT_EQ(Text(e.m_body), body);  // byte for byte, zero bytes included
    ASSERT_TRUE(box.Read(c, e));
    EXPECT_EQ(e.m_strKind, "report");
    EXPECT_EQ(e.m_strAfter, b);
    // A later run sees the same entries; removing keeps the order of the rest and a new
    // entry still sorts last.
    COutbox again;
    ASSERT_TRUE(again.Open(root, "127.0.0.1:8080", "kim01"));
    EXPECT_EQ(again.Count(), 3);
    EXPECT_TRUE(again.Remove(a));
    const std::string d = again.AddReport("h/x");
    EXPECT_EQ(again.List(), (std::vector<std::string>{b, c, d}));
}

TEST_F(OutboxTest, EachLearnerAndServerHasItsOwn) {
    COutbox kim, lee, other;
    ASSERT_TRUE(kim.Open(root, "127.0.0.1:8080", "kim01"));
    ASSERT_TRUE(lee.Open(root, "127.0.0.1:8080", "lee02"));
    ASSERT_TRUE(other.Open(root, "study.example:80", "kim01"));
    kim.AddReport("h/a");
    EXPECT_EQ(kim.Count(), 1);
    EXPECT_EQ(lee.Count(), 0);
    EXPECT_EQ(other.Count(), 0);
    // An id that looks like a path stays one folder inside the root.
    COutbox odd;
    ASSERT_TRUE(odd.Open(root, "127.0.0.1:8080", "../../x"));
    EXPECT_EQ(odd.Folder().parent_path(), root);
    COutbox none;
    EXPECT_FALSE(none.Open(root, "127.0.0.1:8080", ""));
    EXPECT_TRUE(none.AddReport("h/a").empty());
}

// A write that stops part of the way (as when the player is killed) leaves no entry; the
// next start removes what was left and later entries are whole.
TEST_F(OutboxTest, AWriteStoppedHalfWayLeavesNoEntry) {
    const std::string body(20000, 'r');
    for (size_t stopAt : {size_t(0), size_t(10), size_t(8192), size_t(16000)}) {
        SCOPED_TRACE(stopAt);
        COutbox box;
        ASSERT_TRUE(box.Open(root, "127.0.0.1:8080", "kim01"));
        const int before = box.Count();
        COutbox::WriteFault() = [stopAt](size_t written) { return written < stopAt; };
        EXPECT_TRUE(box.AddUpload("h/rec_upload.asp", "f", body.data(), body.size()).empty());
        COutbox::WriteFault() = nullptr;
        EXPECT_EQ(box.Count(), before);
        const std::string ok = box.AddUpload("h/rec_upload.asp", "f", body.data(), body.size());
        ASSERT_FALSE(ok.empty());
        COutboxEntry e;
        ASSERT_TRUE(box.Read(ok, e));
        EXPECT_EQ(e.m_body.size(), body.size());
    }
    // A crash leaves the temporary folder behind: it is not an entry and goes at the next open.
    COutbox box;
    ASSERT_TRUE(box.Open(root, "127.0.0.1:8080", "kim01"));
    fs::create_directories(box.Folder() / ".tmp-000000000099");
    std::ofstream(box.Folder() / ".tmp-000000000099" / "request") << "kind=report\nurl=h/half";
    EXPECT_EQ(box.Count(), 4);
    COutbox reopened;
    ASSERT_TRUE(reopened.Open(root, "127.0.0.1:8080", "kim01"));
    EXPECT_FALSE(fs::exists(box.Folder() / ".tmp-000000000099"));
    EXPECT_EQ(reopened.Count(), 4);
}

TEST_F(OutboxTest, AnEntryMovedAsideLeavesTheListAndIsLogged) {
    COutbox box;
    ASSERT_TRUE(box.Open(root, "127.0.0.1:8080", "kim01"));
    const std::string a = box.AddReport("h/study_upload.asp?test=1");
    const std::string b = box.AddReport("h/study_upload.asp?test=2");
    ASSERT_TRUE(box.MoveAside(a, "answer FALSE\r\n"));
    EXPECT_EQ(box.List(), std::vector<std::string>{b});
    EXPECT_TRUE(box.IsAside(a));
    EXPECT_FALSE(box.IsAside(b));
    std::ifstream in(box.Folder() / "outbox.log");
    std::string log((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(log.find("moved aside " + a + " (answer FALSE  ): h/study_upload.asp?test=1\n"), std::string::npos) << log;
    // Numbers are never reused, even for entries moved aside.
    const std::string c = box.AddReport("h/c");
    EXPECT_GT(c, b);
    COutboxEntry e;
    EXPECT_FALSE(box.Read("../" + a, e));
    EXPECT_FALSE(box.Remove("nonsense"));
}
