/*
 * Checks the download into a data block and the upload out of one against loopback servers with
 * scripted answers. A download replaces the block's content on success and leaves it alone on
 * failure, and dn.tmp in the work folder is gone in both cases. For uploads the HTTP status
 * decides and the reply text is ignored. The fixture points the global work folder at a folder of
 * its own, so the tests can look for dn.tmp there.
 */
#include "net/data_transfer.h"

#include <gtest/gtest.h>

#include <fstream>

#include "settings/config.h"
#include "settings/work_folder.h"
#include "data/data_file.h"
#include "loopback_server.h"
#include "net/study_api.h"

namespace fs = std::filesystem;

namespace {

class DataTransfer : public ::testing::Test {
protected:
    void SetUp() override {
        // The work folder is a setting of the whole process, so the old one is kept for TearDown.
        // The process id in the name keeps parallel runs apart.
        m_savedFolder = GetWorkFolder();
        m_dir = fs::temp_directory_path() / ("zel_dn_" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
        SetWorkFolder(m_dir);
    }
    void TearDown() override {
        SetWorkFolder(m_savedFolder);
        fs::remove_all(m_dir);
    }
    fs::path m_dir;
    fs::path m_savedFolder;
};

}  // namespace

TEST_F(DataTransfer, DownloadReplacesTheBlockAndDeletesTheTemporaryFile) {
    // The length 8 is given because the body has a zero byte at index 3, where a plain literal
    // would end.
    const std::string body("ID3\0\x01mp3", 8);
    CLoopbackServer server([&](CLoopbackServer&, int fd, const std::string&) {
        CLoopbackServer::SendAll(fd, CLoopbackServer::Answer(body));
    });
    CZeDataFile block;
    block.SetText("old content that is longer");
    ASSERT_TRUE(DownloadDataFile(server.Base() + "/onlinestudy_v2_proc/rec_download.asp?rec=1", block));
    EXPECT_EQ(block.View(), body);
    EXPECT_FALSE(fs::exists(m_dir / "dn.tmp"));
    ASSERT_EQ(server.RequestCount(), 1u);
    EXPECT_EQ(server.Requests()[0].rfind("GET /onlinestudy_v2_proc/rec_download.asp?rec=1 HTTP/1.0\r\n", 0), 0u);
}

TEST_F(DataTransfer, FailedDownloadKeepsTheOldContent) {
    CLoopbackServer notFound([](CLoopbackServer&, int fd, const std::string&) {
        CLoopbackServer::SendAll(fd, CLoopbackServer::Answer("gone", "404 Not Found"));
    });
    const std::string urls[] = {"127.0.0.1:" + std::to_string(CLoopbackServer::DeadPort()) + "/x",
                                notFound.Base() + "/x"};
    for (const std::string& url : urls) {
        CZeDataFile block;
        block.SetText("earlier answers");
        // A leftover temporary file is planted, so the check below means something even when the
        // connection is refused and no body arrives.
        std::ofstream(m_dir / "dn.tmp") << "stale";
        EXPECT_FALSE(DownloadDataFile(url, block)) << url;
        EXPECT_EQ(block.View(), "earlier answers") << url;
        EXPECT_FALSE(fs::exists(m_dir / "dn.tmp")) << url;
    }
}

TEST_F(DataTransfer, UploadSendsTheBlockAsFieldUpload) {
    // Captured by reference: changing these strings later changes the server's next answer.
    std::string answer = "TRUE";
    std::string status = "200 OK";
    CLoopbackServer server([&](CLoopbackServer&, int fd, const std::string&) {
        CLoopbackServer::SendAll(fd, CLoopbackServer::Answer(answer, status));
    });
    CZeDataFile block;
    // The literal is split because \x08b would be read as one escape, 0x8b.
    block.SetText("a\x08" "b\x08" "c");
    // The reply is not judged: any 2xx answer counts.
    answer = "FALSE";
    EXPECT_TRUE(UploadDataFile(server.Base() + "/onlinestudy_v2_proc/lns_upload.asp", "ESL5_Vol04_20080619_LS_ANS_1_kim",
                               block));
    ASSERT_EQ(server.RequestCount(), 1u);
    const std::string req = server.Requests()[0];
    EXPECT_NE(req.find("Content-Disposition: form-data; name=\"upload\"; filename=\"ESL5_Vol04_20080619_LS_ANS_1_kim\"\r\n"
                       "Content-Type: image/jpeg\r\n\r\na\x08" "b\x08" "c\r\n-----------------------------7d16d3Kesto--\r\n"),
              std::string::npos);
    // An error page is a failed upload.
    status = "500 Internal Server Error";
    EXPECT_FALSE(UploadDataFile(server.Base() + "/onlinestudy_v2_proc/lns_upload.asp", "f", block));
    // An empty block sends the head and the closing text only.
    status = "200 OK";
    CZeDataFile empty;
    EXPECT_TRUE(UploadDataFile(server.Base() + "/onlinestudy_v2_proc/rec_upload.asp", "f", empty));
    EXPECT_NE(server.Requests().back().find("\r\n\r\n\r\n-----------------------------7d16d3Kesto--\r\n"),
              std::string::npos);
}
