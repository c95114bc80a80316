// CRecPage against the real recorder: SDL's disk driver plays a known PCM file as the
// microphone; the page is driven through its commands as the learner would.
#include "ui/rec_page.h"
#include "../test_support.h"

#include "../modules/test_main_window.h"
#include "audio/audio_output.h"
#include "text/cp949.h"
#include "text/message_box.h"
#include "ui/sheet.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

namespace fs = std::filesystem;

namespace {

void WriteAll(const fs::path& path, const std::string& bytes) {
    // Binary mode keeps each byte as given, and trunc drops an earlier file's content, so SetTake
    // can reuse the one file name for take after take.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

// Two seconds of a 440 Hz tone, stereo 16-bit at 44100 Hz.
void WriteMicrophone(const fs::path& path) {
    // Each of the 88200 frames holds the same 16-bit sample twice, left then right, so the file is
    // 88200 * 4 = 352800 bytes, two seconds at 176400 bytes a second.
    std::string pcm;
    for (int i = 0; i < 44100 * 2; ++i) {
        int16_t v = int16_t(8000 * std::sin(2 * M_PI * 440.0 * i / 44100.0));
        pcm.append(reinterpret_cast<const char*>(&v), 2);
        pcm.append(reinterpret_cast<const char*>(&v), 2);
    }
    WriteAll(path, pcm);
}

// The page with its hooks replaced by records of the calls. SelectItem also moves m_nCurItem, so a
// run of Next and Previous commands walks through the items as it would on a real page.
class CProbeRecPage : public CRecPage {
public:
    void SelectItem(int index, int) override {
        m_nCurItem = index;
        selected.push_back(index);
    }
    void UpdateButtons() override { ++updates; }
    bool StoreJoinedRecording(const fs::path& path, long long size) override {
        // The joined file is read during the call, so a test compares the bytes that were on disk
        // when the page handed them over.
        stored = ReadAll(path);
        storedSize = size;
        return storeOk;
    }
    void ReadItem() override { reads.push_back(m_nCurItem); }
    int GetTemplateId() override { return 0; }

    std::vector<int> selected, reads;
    std::vector<char> stored;
    // Stays at -1 until StoreJoinedRecording is called, which tells "never called" from a join of
    // 0 bytes.
    long long storedSize = -1;
    bool storeOk = true;
    int updates = 0;
};

// Gives each test its own folder holding the microphone input, the recorder's files and the joined
// result. Message boxes are answered by a handler that keeps their text in shown, so no test waits
// for a person.
class RecPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("recpage_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Clears what an earlier run of the same test may have left, since the folder name depends
        // on the test name alone.
        fs::remove_all(dir);
        fs::create_directories(dir);
        main.m_recorder.SetWorkFolder(dir);
        main.m_player.SetWorkFolder(dir);
        main.m_player2.SetWorkFolder(dir);
        page.m_pSheet = &sheet;  // the page reaches the window's services through it
        WriteMicrophone(dir / "in.raw");
        UseDisk();
        // A box whose type is exactly MB_YESNO gets the answer the test has chosen, and one of
        // another type gets IDOK. The former handler is kept in old because this one captures the
        // fixture and must not outlive it.
        old = SetMessageBoxHandler([this](const std::string& text, unsigned type) {
            shown.push_back(text);
            return type == MB_YESNO ? answer : IDOK;
        });
    }
    void TearDown() override {
        // A test may end while still recording, so the take is dropped and the player closed
        // before the audio layer under them is shut down.
        page.AbandonRecording();
        main.m_player.Close();
        CAudioOutput::Instance().Shutdown();
        SetMessageBoxHandler(std::move(old));
    }
    void UseDisk() {
        // SDL reads these variables when its audio starts, so audio that is already running has to
        // be shut down before the change can take effect.
        CAudioOutput::Instance().Shutdown();
        ::setenv("SDL_AUDIODRIVER", "disk", 1);
        ::setenv("SDL_DISKAUDIOFILE", (dir / "out.raw").c_str(), 1);
        ::setenv("SDL_DISKAUDIOFILEIN", (dir / "in.raw").c_str(), 1);
    }
    void Items(int count) {
        page.m_recBuffers.SetCount(count);
        page.m_nItemCount = count;
        // With no items the current index is -1, the same "no item" value ResetRecording leaves.
        page.m_nCurItem = count > 0 ? 0 : -1;
    }
    // Records the current item with the Rec button: about 150 ms of the microphone.
    void RecordCurrent() {
        // The same button starts and stops. The ASSERT macros leave only this helper when they
        // fail, not the test that called it.
        page.SendCommand(CRecPage::IDC_REC);
        ASSERT_EQ(page.m_bRecording, 1);
        ASSERT_TRUE(WaitUntil([&] {
            CRecordWave* w = main.m_recorder.m_pWave;
            // 176400 / 6 = 29400 bytes, about 166 ms of 16-bit stereo at 44100 Hz. The total is
            // atomic and is polled here while capture goes on.
            return w && w->m_dwTotalBytes.load() >= 176400 / 6;
        }));
        page.SendCommand(CRecPage::IDC_REC);
        ASSERT_EQ(page.m_bRecording, 0);
    }
    // Gives an item a take without recording. The bytes need not be MP3, as LoadFromFile accepts
    // plain text here, and the length is set by hand.
    void SetTake(int item, const std::string& bytes, int ms) {
        WriteAll(dir / "take", bytes);
        ASSERT_EQ(page.m_recBuffers.GetAt(item)->LoadFromFile(dir / "take"), 1);
        page.m_recBuffers.GetAt(item)->m_nDurationMs = ms;
    }

    // The order matters: sheet is built from main, and page points at sheet. Members are destroyed
    // in reverse, so page goes first and main last.
    CTestMainWindow main;
    CZeSheet sheet{main};
    CProbeRecPage page;
    fs::path dir;
    std::vector<std::string> shown;
    int answer = IDYES;
    MessageBoxHandler old;
};

} // namespace

TEST_F(RecPageTest, OnlyTheLastItemSetsAllRecordedAndEachTakeIsAnMp3OfItsLength) {
    Items(3);
    RecordCurrent();
    CZeRecBuffer* first = page.m_recBuffers.GetAt(0);
    ASSERT_TRUE(first->HasData());
    EXPECT_EQ(uint8_t(first->m_pData[0]), 0xFF); // an MP3 frame starts the take
    // RecordCurrent waits for at least 166 ms of input, so 160 leaves a little room for rounding.
    EXPECT_GE(first->m_nDurationMs, 160);
    EXPECT_EQ(page.m_bAllRecorded, 0);
    page.m_nCurItem = 1;
    RecordCurrent();
    EXPECT_EQ(page.m_bAllRecorded, 0);
    page.m_nCurItem = 2;
    RecordCurrent();
    EXPECT_EQ(page.m_bAllRecorded, 1);
    EXPECT_TRUE(shown.empty());
    // Three takes with two presses each, one to start and one to stop, give six button updates.
    EXPECT_EQ(page.updates, 6);
}

TEST_F(RecPageTest, RecordingAgainReplacesTheTake) {
    Items(2);
    SetTake(0, "old take", 9999);
    RecordCurrent();
    CZeRecBuffer* take = page.m_recBuffers.GetAt(0);
    EXPECT_NE(std::string(reinterpret_cast<char*>(take->m_pData), size_t(take->m_nSize)), "old take");
    EXPECT_LT(take->m_nDurationMs, 9999);
    // The take in memory must match the recorder's own file byte for byte, which shows that
    // nothing of the old take is left in front or behind.
    EXPECT_EQ(std::vector<char>(take->m_pData, take->m_pData + take->m_nSize),
              ReadAll(main.m_recorder.RecordingPath()));
}

TEST_F(RecPageTest, RecPressAfterCaptureVanishedStillStopsAndLoadsTheTake) {
    Items(1);
    ASSERT_EQ(page.ToggleRecording(), 1);
    ASSERT_TRUE(WaitUntil([&] { return main.m_recorder.m_pWave->m_dwTotalBytes.load() >= 176400 / 10; }));
    // Stops the capture behind the page's back: m_bRecording is still 1, so the next toggle has to
    // take the stopping path although nothing is being captured.
    main.m_recorder.m_pWave->StopCapture(); // the device went away underneath
    ASSERT_FALSE(main.m_recorder.m_pWave->m_bCapturing.load());
    EXPECT_EQ(page.ToggleRecording(), 1);
    EXPECT_EQ(page.m_bRecording, 0);
    EXPECT_EQ(main.m_recorder.m_pWave, nullptr);
    EXPECT_TRUE(page.m_recBuffers.GetAt(0)->HasData());
    // With one item, item 0 is also the last, so its take sets the flag.
    EXPECT_EQ(page.m_bAllRecorded, 1);
    EXPECT_TRUE(shown.empty());
}

TEST_F(RecPageTest, ATakeThatCannotBeReadBackKeepsTheEarlierOneAndSaysSo) {
    Items(2);
    SetTake(1, "earlier", 1234);
    page.m_nCurItem = 1;
    ASSERT_EQ(page.ToggleRecording(), 1);
    ASSERT_TRUE(WaitUntil([&] { return main.m_recorder.m_pWave->m_dwTotalBytes.load() >= 176400 / 10; }));
    main.m_recorder.m_pWave->StopCapture();
    fs::remove(main.m_recorder.RecordingPath()); // the file is gone before it is read back
    // Stopping counts as done and returns 1 even though loading failed; the failure shows only in
    // the message and the untouched take.
    EXPECT_EQ(page.ToggleRecording(), 1);
    EXPECT_EQ(page.m_bRecording, 0);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], Utf8ToCp949("녹음데이터를 불러오지 못했습니다."));
    CZeRecBuffer* take = page.m_recBuffers.GetAt(1);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(take->m_pData), size_t(take->m_nSize)), "earlier");
    EXPECT_EQ(take->m_nDurationMs, 1234);
    // Item 1 is the last of two, so a take that had loaded would have set this flag.
    EXPECT_EQ(page.m_bAllRecorded, 0);
}

TEST_F(RecPageTest, StartFailuresLeaveThePageNotRecording) {
    Items(1);
    struct Case {
        const char* name;
        std::function<void()> setup;
        const char* message;
    };
    // Opening fails because in.raw is a plain file and cannot hold a folder. Starting fails
    // because audio is shut down and then pointed at a driver SDL does not have.
    const Case cases[] = {
        {"open", [&] { main.m_recorder.SetWorkFolder(dir / "in.raw" / "sub"); }, "녹음파일을 열지 못했습니다."},
        {"start",
         [&] {
             CAudioOutput::Instance().Shutdown();
             ::setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
         },
         "녹음을 시작 하지 못했습니다."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shown.clear();
        c.setup();
        EXPECT_EQ(page.ToggleRecording(), 0);
        EXPECT_EQ(page.m_bRecording, 0);
        EXPECT_EQ(main.m_recorder.m_pWave, nullptr);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0], Utf8ToCp949(c.message));
        // Undoes the first case's folder so that the second gets past opening the file and fails
        // at the start of recording.
        main.m_recorder.SetWorkFolder(dir);
    }
    // With nothing recording there is nothing to stop either.
    page.m_bRecording = 1;
    // The flag is forced on while the recorder has no wave: the toggle takes the stopping path,
    // returns 1 and clears the flag.
    EXPECT_EQ(page.ToggleRecording(), 1);
    EXPECT_EQ(page.m_bRecording, 0);
}

TEST_F(RecPageTest, CompletionJoinsTheRecordedItemsInOrderAndSkipsEmptyOnes) {
    Items(4);
    SetTake(0, "AAAA", 10);
    SetTake(2, "BB", 20);
    SetTake(3, "C", 30);
    page.m_bAllRecorded = 1;
    page.m_bMustRecord = 1;
    page.m_nRecMs = 30;
    EXPECT_EQ(page.CompleteRecording(), 1);
    EXPECT_EQ(std::string(page.stored.begin(), page.stored.end()), "AAAABBC");
    // 4 + 0 + 2 + 1 = 7 bytes; item 1 has no take and adds nothing.
    EXPECT_EQ(page.storedSize, 7);
    EXPECT_EQ(page.m_recBuffers.GetSize(), 0);
    EXPECT_EQ(page.m_bCompleted, 1);
    EXPECT_EQ(page.m_bAllRecorded, 0);
    EXPECT_EQ(page.m_bMustRecord, 0);
    EXPECT_EQ(page.m_nRecMs, 0);
    EXPECT_EQ(page.JoinedRecordingPath(), dir / "rec.mp3");
}

TEST_F(RecPageTest, AFailedCompletionChangesNothing) {
    const std::vector<std::pair<const char*, std::function<void()>>> failures = {
        {"cannot create", [&] { main.m_recorder.SetWorkFolder(dir / "missing"); }},
        {"not stored", [&] { page.storeOk = false; }},
    };
    for (const auto& [name, fail] : failures) {
        SCOPED_TRACE(name);
        Items(2);
        SetTake(0, "AAAA", 10);
        SetTake(1, "BB", 20);
        page.m_bAllRecorded = 1;
        page.m_bMustRecord = 1;
        page.m_bCompleted = 0;
        page.storeOk = true;
        main.m_recorder.SetWorkFolder(dir);
        // Called after the reset above, which would otherwise undo the failure it sets up. SetTake
        // is unaffected by the recorder's folder, as it writes straight to dir.
        fail();
        EXPECT_EQ(page.CompleteRecording(), 0);
        EXPECT_EQ(page.m_bCompleted, 0);
        EXPECT_EQ(page.m_bAllRecorded, 1);
        EXPECT_EQ(page.m_bMustRecord, 1);
        ASSERT_EQ(page.m_recBuffers.GetSize(), 2);
        // Both takes keep their full sizes, so the learner can complete again without recording
        // anew.
        EXPECT_EQ(page.m_recBuffers.GetAt(0)->m_nSize, 4);
        EXPECT_EQ(page.m_recBuffers.GetAt(1)->m_nSize, 2);
    }
}

TEST_F(RecPageTest, NothingRecordedIsNotCompleted) {
    // Every take empty (an empty recording file reads back as an empty take): a join of
    // 0 bytes is not completed, stored or reported.
    Items(2);
    page.m_bAllRecorded = 1;
    page.m_bMustRecord = 1;
    EXPECT_EQ(page.CompleteRecording(), 0);
    EXPECT_EQ(page.m_bCompleted, 0);
    EXPECT_EQ(page.m_bAllRecorded, 1);
    EXPECT_EQ(page.m_bMustRecord, 1);
    EXPECT_EQ(page.m_recBuffers.GetSize(), 2);
    EXPECT_TRUE(page.stored.empty());
    // No joined file is left behind when there was nothing to join.
    EXPECT_FALSE(std::filesystem::exists(dir / "rec.mp3"));
}

TEST_F(RecPageTest, CompleteButtonAsksAndOnlyWhenAllRecordedAndNotRecording) {
    Items(2);
    SetTake(0, "AA", 1);
    SetTake(1, "BB", 1);
    page.SendCommand(CRecPage::IDC_COMPLETE); // not all recorded: no question
    EXPECT_TRUE(shown.empty());
    page.m_bAllRecorded = 1;
    page.m_bRecording = 1;
    page.SendCommand(CRecPage::IDC_COMPLETE); // recording: no question
    EXPECT_TRUE(shown.empty());
    page.m_bRecording = 0;
    answer = IDNO;
    page.SendCommand(CRecPage::IDC_COMPLETE);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], Utf8ToCp949("녹음을 완료 하시겠습니까?\n녹음이 완료되면 더이상의 녹음 수정은 불가능하니, 녹음된 "
                                    "내용을 수정을 하실려면 녹음완료 버턴을 누르기 전에 해 주세요"));
    // Answering no leaves the takes in place, and the same command can then be given again with
    // yes.
    EXPECT_EQ(page.m_bCompleted, 0);
    EXPECT_EQ(page.m_recBuffers.GetSize(), 2);
    answer = IDYES;
    page.SendCommand(CRecPage::IDC_COMPLETE);
    EXPECT_EQ(page.m_bCompleted, 1);
    EXPECT_EQ(std::string(page.stored.begin(), page.stored.end()), "AABB");
}

TEST_F(RecPageTest, NextStopsAtCompletionWhilePreviousStillMoves) {
    Items(3);
    page.SendCommand(CRecPage::IDC_NEXT);
    page.SendCommand(CRecPage::IDC_NEXT);
    page.SendCommand(CRecPage::IDC_NEXT); // no item 3
    // From item 0 the three presses select 1 and 2, and the third selects nothing.
    EXPECT_EQ(page.selected, (std::vector<int>{1, 2}));
    page.m_bCompleted = 1;
    page.SendCommand(CRecPage::IDC_NEXT);
    page.m_nCurItem = 1;
    page.SendCommand(CRecPage::IDC_PREV);
    page.SendCommand(CRecPage::IDC_PREV); // no item -1
    EXPECT_EQ(page.selected, (std::vector<int>{1, 2, 0}));
    page.SendCommand(CRecPage::IDC_READ);
    page.m_nCurItem = 3;
    page.SendCommand(CRecPage::IDC_READ); // out of range: nothing
    // Items run from 0 to 2, so the read at 0 is passed on and the one at 3 is not.
    EXPECT_EQ(page.reads, (std::vector<int>{0}));
}

TEST_F(RecPageTest, TimerShowsTheLiveLengthThenTheTakesLength) {
    Items(2);
    SetTake(1, "BB", 4321);
    page.OnTimer(CRecPage::kTimerRec);
    EXPECT_EQ(page.m_nRecMs, 0); // item 0 has no take
    page.m_nCurItem = 1;
    page.OnTimer(CRecPage::kTimerRec);
    EXPECT_EQ(page.m_nRecMs, 4321);
    page.m_nCurItem = 0;
    ASSERT_EQ(page.ToggleRecording(), 1);
    ASSERT_TRUE(WaitUntil([&] { return main.m_recorder.m_pWave->m_dwTotalBytes.load() >= 176400 / 10; }));
    page.OnTimer(CRecPage::kTimerRec);
    // 17640 bytes at 176400 a second are 100 ms, so the live length is at least that. The
    // recording is left running and TearDown abandons it.
    EXPECT_GE(page.m_nRecMs, 100);
    EXPECT_NE(page.m_nRecMs, 4321);
}

TEST_F(RecPageTest, DeactivationAbandonsATakeInProgress) {
    Items(2);
    SetTake(0, "earlier", 77);
    ASSERT_EQ(page.ToggleRecording(), 1);
    page.AbandonRecording();
    EXPECT_EQ(page.m_bRecording, 0);
    EXPECT_EQ(main.m_recorder.m_pWave, nullptr);
    // The seven bytes of "earlier" survive, because an abandoned take is not loaded into the
    // item's buffer.
    EXPECT_EQ(page.m_recBuffers.GetAt(0)->m_nSize, 7);
    page.ResetRecording();
    EXPECT_EQ(page.m_nCurItem, -1);
    EXPECT_EQ(page.m_recBuffers.GetSize(), 0);
}
