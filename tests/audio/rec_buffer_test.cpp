/*
 * Checks how a recording buffer loads from and saves to disk, and how an array of such buffers
 * owns them. Fill puts a known take with a known duration into a buffer, and Text reads it back,
 * so each test can tell whether an operation replaced the take or left it alone. The rule
 * throughout is that a failed load keeps the earlier take, while a successful one replaces it,
 * even with nothing.
 */
#include "audio/rec_buffer.h"

#include "audio_test_util.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace audiotest;
namespace fs = std::filesystem;

namespace {
// Free comes first so that a buffer can be refilled without losing its old array. No closing zero
// is stored, so m_nSize is the only length. The duration 1234 is a marker: LoadFromFile resets it
// to 0 on success and leaves it on failure.
void Fill(CZeRecBuffer& b, const char* text) {
    b.Free();
    b.m_nSize = int(std::strlen(text));
    b.m_pData = new unsigned char[size_t(b.m_nSize)];
    std::memcpy(b.m_pData, text, size_t(b.m_nSize));
    b.m_nDurationMs = 1234;
}
std::string Text(const CZeRecBuffer& b) { return std::string(reinterpret_cast<char*>(b.m_pData), size_t(b.m_nSize)); }
} // namespace

TEST(RecBuffer, LoadsWholeFileWithTrailingZero) {
    fs::path dir = TempFolder("recbuf_load");
    // Nine bytes exclude the literal's own closing zero, so the zero found at index 9 below was
    // added by the load.
    WriteFile(dir / "rec", "\xFF\xF3 frames", 9);
    CZeRecBuffer b;
    Fill(b, "old take");
    ASSERT_EQ(b.LoadFromFile(dir / "rec"), 1);
    ASSERT_EQ(b.m_nSize, 9);
    EXPECT_EQ(std::memcmp(b.m_pData, "\xFF\xF3 frames", 9), 0);
    EXPECT_EQ(b.m_pData[9], 0); // one byte past the data
    EXPECT_EQ(b.m_nDurationMs, 0);
}

TEST(RecBuffer, MissingFileKeepsTheEarlierTake) {
    fs::path dir = TempFolder("recbuf_missing");
    CZeRecBuffer b;
    Fill(b, "earlier");
    EXPECT_EQ(b.LoadFromFile(dir / "none"), 0);
    EXPECT_EQ(Text(b), "earlier");
    EXPECT_EQ(b.m_nDurationMs, 1234);
}

TEST(RecBuffer, EmptyFileCountsAsLoadedAndEmptiesTheBuffer) {
    fs::path dir = TempFolder("recbuf_empty");
    WriteFile(dir / "rec", "", 0);
    CZeRecBuffer b;
    Fill(b, "earlier");
    EXPECT_EQ(b.LoadFromFile(dir / "rec"), 1);
    EXPECT_EQ(b.m_pData, nullptr);
    EXPECT_EQ(b.m_nSize, 0);
    EXPECT_FALSE(b.HasData());
}

TEST(RecBuffer, UnreadableFileKeepsTheEarlierTake) {
    // A directory opens but cannot be read as a file.
    fs::path dir = TempFolder("recbuf_dir");
    fs::create_directories(dir / "rec");
    CZeRecBuffer b;
    Fill(b, "earlier");
    EXPECT_EQ(b.LoadFromFile(dir / "rec"), 0);
    EXPECT_EQ(Text(b), "earlier");
}

TEST(RecBuffer, SaveWritesExactlyTheDataAndRefusesAnEmptyBuffer) {
    fs::path dir = TempFolder("recbuf_save");
    CZeRecBuffer b;
    EXPECT_EQ(b.SaveToFile(dir / "empty"), 0);
    EXPECT_FALSE(fs::exists(dir / "empty"));
    Fill(b, "mp3 bytes");
    // The old content is 25 bytes and the new 9. A save that did not truncate would leave 16 old
    // bytes at the end.
    WriteFile(dir / "out", "a much longer old content", 25);
    ASSERT_EQ(b.SaveToFile(dir / "out"), 1);
    std::vector<char> back = ReadFile(dir / "out");
    EXPECT_EQ(std::string(back.begin(), back.end()), "mp3 bytes");
    EXPECT_EQ(b.SaveToFile(dir / "no_such_folder" / "out"), 0);
}

TEST(RecBufferArray, OwnsItsBuffersAndChecksIndexes) {
    CZeRecBufferArray a;
    a.SetCount(3);
    ASSERT_EQ(a.GetSize(), 3);
    ASSERT_NE(a.GetAt(2), nullptr);
    EXPECT_FALSE(a[1]->HasData());
    EXPECT_EQ(a.GetAt(-1), nullptr);
    EXPECT_EQ(a.GetAt(3), nullptr);
    Fill(*a[0], "take");
    // Add returns the index of the new element, here 3 after three existing ones, and the array
    // takes over the object.
    EXPECT_EQ(a.Add(new CZeRecBuffer), 3);
    a.SetCount(1); // the old buffers and their data are freed
    EXPECT_EQ(a.GetSize(), 1);
    EXPECT_FALSE(a[0]->HasData());
    a.RemoveAll();
    EXPECT_EQ(a.GetSize(), 0);
}
