/*
 * Tests lesson records kept in a file as a ten-byte header, zero filling and a serialized body,
 * and the owning containers used inside them. CTestLesson is a small record whose body is known
 * byte for byte from SampleBody, so files can be put together with Header and compared with what
 * Save writes. The tests then damage the header or body, or block the target path, and check the
 * return value, the state of the record and the files left behind. Separate tests cover data
 * blocks, typed arrays and lists, and the index query.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "data/data_file.h"
#include "data/typed_arrays.h"
#include "data/ze_file.h"
#include "test_util.h"
#include "text/cp949.h"
#include "text/message_box.h"

namespace {

// A small lesson record of kind 1: an integer, a text and an array of blocks.
class CTestLesson : public CZeFile {
public:
    int32_t m_nValue = 0;
    CZeDataFileArray m_blocks;
    bool m_bFailStore = false;

    int GetFileKind() const override { return kFileKindVs; }
    // A failed load must leave no half-read values behind, so each field that Serialize reads has
    // to be cleared here. m_bFailStore is a test switch and is not part of the stored data.
    void Reset() override {
        m_nValue = 0;
        m_strTitle.clear();
        m_blocks.RemoveAll();
    }
    // The same calls store and load, so their order is the file format and must match SampleBody.
    // The forced error comes before the first field and only while storing, so loading is not
    // affected.
    void Serialize(CArchive& ar) override {
        if (ar.IsStoring() && m_bFailStore) throw CArchiveException(CArchiveException::writeError, "test");
        ar.Int(m_nValue);
        ar.String(m_strTitle);
        m_blocks.Serialize(ar);
    }
};

// The body is 36 bytes: 4 for the integer, 6 for the title, 2 for the count, 17 for the class
// description and 7 for the block.
std::string SampleBody() { return I32(7) + Str("title") + U16(1) + NewClass("CZeDataFile") + I32(3) + "abc"; }

std::string Header(int kind, uint32_t offset = 1024, uint16_t version = 1, uint16_t magic = 0x464C) {
    std::string h = U16(magic) + U16(version) + U16(static_cast<uint16_t>(kind)) + U32(offset);
    // The four fields take 10 bytes, so Header(1, 10) has no filling. Tests that need a false
    // offset keep the first 6 bytes of such a header and append their own value, which avoids
    // building a huge string.
    if (offset > h.size()) h += std::string(offset - h.size(), '\0');
    return h;
}

class MessageRecorder {
public:
    MessageRecorder() {
        // The handler captures this, so the recorder must outlive its use; the destructor puts the
        // previous handler back. Texts arrive in CP949 and are converted to compare with the UTF-8
        // literals below.
        m_prev = SetMessageBoxHandler([this](const std::string& text, unsigned) {
            m_texts.push_back(Cp949ToUtf8(text));
            return IDOK;
        });
    }
    ~MessageRecorder() { SetMessageBoxHandler(m_prev); }
    std::vector<std::string> m_texts;

private:
    MessageBoxHandler m_prev;
};

}  // namespace

TEST(LessonContainer, SaveWritesHeaderAndBodyAndLoadsBack) {
    CTempDir dir;
    CTestLesson a;
    a.m_nValue = 7;
    a.m_strTitle = "title";
    auto d = std::make_unique<CZeDataFile>();
    d->SetText("abc");
    a.m_blocks.Add(std::move(d));
    ASSERT_EQ(a.Save(dir / "VS.zel"), 1);
    EXPECT_FALSE(std::filesystem::exists(dir / "VS.zel.tmp"));

    std::string file = ReadAll(dir / "VS.zel");
    ASSERT_EQ(file.size(), 1024 + SampleBody().size());
    // The fields are little-endian: magic 0x464C, version 1, kind 1 and body offset 0x400, which
    // is 1024. The 1014 bytes up to that offset are zero.
    EXPECT_EQ(file.substr(0, 10), Bytes({0x4C, 0x46, 0x01, 0x00, 0x01, 0x00, 0x00, 0x04, 0x00, 0x00}));
    EXPECT_EQ(file.substr(10, 1014), std::string(1014, '\0'));
    EXPECT_EQ(file.substr(1024), SampleBody());

    CTestLesson b;
    ASSERT_NE(b.LoadFile(dir / "VS.zel"), 0);
    EXPECT_EQ(b.m_nValue, 7);
    EXPECT_EQ(b.m_strTitle, "title");
    ASSERT_EQ(b.m_blocks.GetSize(), 1);
    EXPECT_EQ(b.m_blocks[0]->View(), "abc");
    EXPECT_EQ(b.SerializeBody(), a.SerializeBody());
}

TEST(LessonContainer, HeaderChecks) {
    struct Case {
        const char* name;
        std::string file;
        bool loads;
    };
    const std::string body = SampleBody();
    // The body may start anywhere from offset 10 on, as long as data follows. The file with offset
    // 2000 is only 10 + 1014 + 36 = 1060 bytes long, and offset 4 would point into the fields
    // themselves. A header alone fails because its offset equals the file size.
    const Case cases[] = {
        {"valid", Header(1) + body, true},
        {"body at offset 10", Header(1, 10) + body, true},
        {"other kind", Header(2) + body, false},
        {"header version 2", Header(1, 1024, 2) + body, false},
        {"wrong magic", Header(1, 1024, 1, 0x4C46) + body, false},
        {"offset past the end", Header(1, 10).substr(0, 6) + U32(2000) + std::string(1014, 0) + body, false},
        {"offset beyond the file", Header(1, 10).substr(0, 6) + U32(0x7FFFFFFF) + body, false},
        {"offset inside the header fields", Header(1, 10).substr(0, 6) + U32(4) + body, false},
        {"shorter than the header fields", Bytes({0x4C, 0x46, 0x01, 0x00, 0x01, 0x00, 0x00, 0x04, 0x00}), false},
        {"header only", Header(1), false},
        {"truncated body", Header(1) + body.substr(0, body.size() - 1), false},
    };
    for (const Case& c : cases) {
        CTestLesson l;
        EXPECT_EQ(l.LoadFromBuffer(c.file.data(), c.file.size()) != 0, c.loads) << c.name;
        if (c.loads) {
            EXPECT_EQ(l.m_blocks.GetSize(), 1) << c.name;
        }
    }
    CTestLesson l;
    EXPECT_EQ(l.LoadFromBuffer(nullptr, 100), 0);
}

TEST(LessonContainer, EveryTruncationOfAValidFileFailsAndLeavesTheRecordReset) {
    std::string file = Header(1) + SampleBody();
    for (size_t n = 0; n < file.size(); ++n) {
        CTestLesson l;
        // The record starts with contents, otherwise the checks for zero and an empty array would
        // pass even if nothing had been cleared.
        l.m_nValue = 99;
        l.m_blocks.Add(std::make_unique<CZeDataFile>());
        int r = l.LoadFromBuffer(file.data(), n);
        EXPECT_EQ(r, 0) << n;
        if (n >= 1024) {  // the header passed: the half-read body was discarded
            EXPECT_EQ(l.m_nValue, 0) << n;
            EXPECT_EQ(l.m_blocks.GetSize(), 0) << n;
        }
    }
}

TEST(LessonContainer, LoadFileRejectsMissingAndEmptyFiles) {
    CTempDir dir;
    CTestLesson l;
    EXPECT_EQ(l.LoadFile(dir / "none.zel"), 0);
    WriteAll(dir / "empty.zel", "");
    EXPECT_EQ(l.LoadFile(dir / "empty.zel"), 0);
    EXPECT_EQ(l.LoadFile(dir.Path()), 0);  // a folder
}

TEST(LessonContainer, SaveFailuresLeaveTheOldFileAndNoTemporaryFile) {
    CTempDir dir;
    MessageRecorder rec;
    WriteAll(dir / "VS.zel", "old");

    CTestLesson bad;
    bad.m_bFailStore = true;
    // The error is thrown while the record is being stored, and the old file must survive it. The
    // next Save fails earlier, when opening a file in a folder that does not exist and must not be
    // created.
    EXPECT_EQ(bad.Save(dir / "VS.zel"), 0);
    EXPECT_EQ(ReadAll(dir / "VS.zel"), "old");
    EXPECT_FALSE(std::filesystem::exists(dir / "VS.zel.tmp"));
    ASSERT_EQ(rec.m_texts.size(), 1u);
    EXPECT_EQ(rec.m_texts[0], "임시파일저장 실패");

    CTestLesson good;
    EXPECT_EQ(good.Save(dir / "missing" / "VS.zel"), 0);
    ASSERT_EQ(rec.m_texts.size(), 2u);
    EXPECT_EQ(rec.m_texts[1], "파일열기에러");
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));

    // A target that cannot be replaced (a non-empty folder of that name): no message, 0,
    // the folder stays and no temporary file is left.
    std::filesystem::create_directories(dir / "taken.zel" / "x");
    EXPECT_EQ(good.Save(dir / "taken.zel"), 0);
    EXPECT_TRUE(std::filesystem::is_directory(dir / "taken.zel"));
    EXPECT_FALSE(std::filesystem::exists(dir / "taken.zel.tmp"));
    EXPECT_EQ(rec.m_texts.size(), 2u);
}

TEST(LessonContainer, ArchiveFilesHaveNoHeader) {
    CTempDir dir;
    CTestLesson a;
    a.m_nValue = 7;
    a.m_strTitle = "title";
    a.m_blocks.Add(std::make_unique<CZeDataFile>());
    a.m_blocks[0]->SetText("abc");
    ASSERT_NE(a.StoreArchiveFile(dir / "ws"), 0);
    EXPECT_EQ(ReadAll(dir / "ws"), SampleBody());
    ASSERT_NE(a.StoreBody(dir / "body"), 0);
    EXPECT_EQ(ReadAll(dir / "body"), SampleBody());

    CTestLesson b;
    ASSERT_NE(b.LoadArchiveFile(dir / "ws"), 0);
    EXPECT_EQ(b.m_nValue, 7);
    // Ten bytes hold just the integer and the title, so the read fails at the block count, after
    // m_nValue has already been read as 7.
    WriteAll(dir / "bad", SampleBody().substr(0, 10));
    EXPECT_EQ(b.LoadArchiveFile(dir / "bad"), 0);
    EXPECT_EQ(b.m_nValue, 0);
    EXPECT_EQ(b.LoadArchiveFile(dir / "none"), 0);
}

TEST(DataFile, ArchiveFormAndTextAndFiles) {
    CZeDataFile empty;
    CArchive w;
    empty.Serialize(w);
    EXPECT_EQ(w.Buffer(), Bytes({0, 0, 0, 0}));

    CZeDataFile t;
    EXPECT_EQ(t.SetText(nullptr), 0);
    EXPECT_EQ(t.SetText("hi"), 1);
    EXPECT_EQ(t.GetSize(), 2);
    EXPECT_EQ(t.GetData()[2], 0);  // a terminator follows in memory

    // A negative stored size reads as an empty block.
    std::string neg = I32(-5) + "rest";
    CArchive r(neg.data(), neg.size());
    t.Serialize(r);
    EXPECT_TRUE(t.IsEmpty());
    EXPECT_EQ(r.Remaining(), 4u);

    // A size larger than the data left is an error, not an allocation.
    std::string forged = I32(0x7FFFFFFF) + "abc";
    CArchive r2(forged.data(), forged.size());
    EXPECT_THROW(t.Serialize(r2), CArchiveException);

    CTempDir dir;
    WriteAll(dir / "empty", "");
    t.SetText("x");
    t.m_strPath = "p";
    // An empty file is a successful load: it replaces the old text and also clears the stored
    // path.
    EXPECT_TRUE(t.LoadFromPath(dir / "empty"));
    EXPECT_TRUE(t.IsEmpty());
    EXPECT_TRUE(t.m_strPath.empty());
    EXPECT_FALSE(t.LoadFromPath(dir / "missing"));
    // An empty block is not written: the result is 0 and no file appears.
    EXPECT_EQ(t.SaveToPath(dir / "out"), 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "out"));

    WriteAll(dir / "pic", std::string("\x89PNG\0\x01", 6));
    ASSERT_TRUE(t.LoadFromPath(dir / "pic"));
    EXPECT_EQ(t.GetSize(), 6);
    EXPECT_EQ(t.SaveToPath(dir / "out"), 1);
    EXPECT_EQ(ReadAll(dir / "out"), std::string("\x89PNG\0\x01", 6));
    EXPECT_EQ(t.SaveToPath(dir / "no" / "out"), 0);
}

namespace {
// Counts living objects to show who deletes them. A copy would not be counted when made but would
// be when destroyed, so the containers must hold pointers.
struct Counted {
    static int alive;
    Counted() { ++alive; }
    ~Counted() { --alive; }
};
int Counted::alive = 0;
}  // namespace

TEST(TypedArrays, OwnAndCheckTheirElements) {
    {
        CKsSafeTypedPtrArray<Counted> a;
        a.Add(std::make_unique<Counted>());
        a.Add(std::make_unique<Counted>());
        a.Add(nullptr);
        EXPECT_EQ(Counted::alive, 2);
        // The null element takes a slot of its own, so 0 to 2 are valid and 3 is the first index
        // past the end.
        EXPECT_THROW(a.GetAt(3), std::invalid_argument);
        EXPECT_THROW(a.GetAt(-1), std::invalid_argument);
        EXPECT_EQ(a.GetAt(2), nullptr);
        a.RemoveAt(0);
        EXPECT_EQ(Counted::alive, 1);
        // Two objects are alive again when the scope ends, so the zero below proves that the
        // destructor frees what is left.
        a.Add(std::make_unique<Counted>());
    }
    EXPECT_EQ(Counted::alive, 0);
    {
        CKsSafeTypedPtrList<Counted> l;
        l.AddTail(std::make_unique<Counted>());
        l.AddHead(std::make_unique<Counted>());
        EXPECT_EQ(l.GetCount(), 2);
        EXPECT_THROW(l.GetAt(2), std::invalid_argument);
        l.RemoveAll();
        EXPECT_EQ(Counted::alive, 0);
        EXPECT_THROW(l.GetHead(), std::invalid_argument);
        l.AddTail(std::make_unique<Counted>());
    }
    EXPECT_EQ(Counted::alive, 0);
    CKsStringArray s;
    EXPECT_THROW(s.GetAt(0), std::invalid_argument);
}

TEST(ResultHolderBase, IndexQuery) {
    CZeUFile u;
    EXPECT_EQ(u.BuildIndexQuery(), "tIdx=0&sIdx=0&pIdx=0");
    u.m_nTIdx = 12;
    u.m_nSIdx = -3;
    u.m_nPIdx = 4000;
    std::string q;
    u.BuildIndexQuery(q);
    EXPECT_EQ(q, "tIdx=12&sIdx=-3&pIdx=4000");
}
