/*
 * Checks the byte format of CArchive in both directions. Many of the tests build the expected
 * bytes by hand, compare them with the writer's buffer and read them back, so a mistake shared by
 * writer and reader still shows. The object tests depend on one index map per archive: classes and
 * objects draw their numbers from the same sequence, starting at 1, and later tags refer to those
 * numbers. Objects must therefore be read in the order they were written, through a single
 * archive.
 */
#include <gtest/gtest.h>

#include "data/archive.h"
#include "data/data_file.h"
#include "data/typed_arrays.h"
#include "data/ze_file.h"
#include "test_util.h"
#include "text/cp949.h"

namespace {

std::string Written(const std::string& text) {
    CArchive ar;
    ar.WriteString(text);
    return ar.Buffer();
}

std::string ReadStr(const std::string& bytes, size_t* left = nullptr) {
    CArchive ar(bytes.data(), bytes.size());
    std::string s = ar.ReadString();
    if (left) *left = ar.Remaining();
    return s;
}

// Turns a thrown archive error into a value that EXPECT_EQ can compare. A zero cause means that f
// returned normally; exceptions of other types are not caught here.
template <class F>
CArchiveException::Cause ErrorOf(F f) {
    try {
        f();
    } catch (const CArchiveException& e) {
        return e.GetCause();
    }
    return CArchiveException::Cause(0);
}

}  // namespace

TEST(ArchiveString, PrefixFormsByLength) {
    struct Case {
        size_t length;
        std::string prefix;
    };
    // The lengths sit on both sides of each change of form. 254 is the last one-byte length,
    // because 0xFF announces a 16-bit one. 65533 is the last 16-bit length: 65534 is 0xFFFE, and
    // FF FE FF marks wide text, so it moves on to the 32-bit form.
    const Case cases[] = {
        {0, Bytes({0x00})},
        {1, Bytes({0x01})},
        {254, Bytes({0xFE})},
        {255, Bytes({0xFF, 0xFF, 0x00})},
        {65533, Bytes({0xFF, 0xFD, 0xFF})},
        {65534, Bytes({0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00})},
        {70000, Bytes({0xFF, 0xFF, 0xFF}) + U32(70000)},
    };
    for (const Case& c : cases) {
        std::string text(c.length, 'x');
        if (c.length) text[c.length - 1] = 'y';
        std::string out = Written(text);
        ASSERT_EQ(out.size(), c.prefix.size() + c.length) << c.length;
        EXPECT_EQ(out.substr(0, c.prefix.size()), c.prefix) << c.length;
        EXPECT_EQ(out.substr(c.prefix.size()), text) << c.length;
        size_t left = 99;
        EXPECT_EQ(ReadStr(out, &left), text) << c.length;
        EXPECT_EQ(left, 0u);
    }
}

TEST(ArchiveString, KoreanBytesAreStoredUnchanged) {
    std::string ko = Utf8ToCp949("가나다 abc\r\nline");
    EXPECT_EQ(ReadStr(Written(ko)), ko);
    EXPECT_EQ(Written(ko).size(), ko.size() + 1);
}

TEST(ArchiveString, WideFormIsConvertedToCp949) {
    // "h", U+AC00 (가), U+1F600 as a surrogate pair (CP949 has no such character): "?".
    std::string wide = Bytes({0xFF, 0xFE, 0xFF, 0x04, 'h', 0x00, 0x00, 0xAC, 0x3D, 0xD8, 0x00, 0xDE});
    // The second length counts UTF-16 units, not characters or bytes. The surrogate pair uses two
    // of the four units and gives a single question mark.
    EXPECT_EQ(ReadStr(wide), "h" + Utf8ToCp949("가") + "?");

    // Three characters as in the format's own example.
    std::string three = Bytes({0xFF, 0xFE, 0xFF, 0x03, 'a', 0, 'b', 0, 'c', 0}) + "tail";
    size_t left = 0;
    EXPECT_EQ(ReadStr(three, &left), "abc");
    EXPECT_EQ(left, 4u);

    // Second prefix in its uint16 form, and an unpaired surrogate.
    std::string w16 = Bytes({0xFF, 0xFE, 0xFF, 0xFF, 0x02, 0x00, 0x00, 0xD8, 'z', 0});
    EXPECT_EQ(ReadStr(w16), "?z");
    // A character CP949 cannot hold does not cut the text.
    std::string w3 = Bytes({0xFF, 0xFE, 0xFF, 0x03, 'a', 0, 0x00, 0x0E, 'b', 0});  // U+0E00 (Thai block)
    EXPECT_EQ(ReadStr(w3), "a?b");
}

TEST(ArchiveString, LongLengthEscapes) {
    // Narrow 64-bit length form.
    std::string n64 = Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}) + U32(3) + U32(0) + "abc";
    // A length field filled with ones passes on to a wider one: 8, 16, 32 and then 64 bits. The
    // 64-bit value is stored low half first, here 3 and 0.
    EXPECT_EQ(ReadStr(n64), "abc");
    // 64-bit length above 0x7FFFFFFF.
    std::string big = Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}) + U32(0x80000000u) + U32(0);
    EXPECT_EQ(ErrorOf([&] { ReadStr(big); }), CArchiveException::badLength);
    // 32-bit length above 0x7FFFFFFF.
    std::string big32 = Bytes({0xFF, 0xFF, 0xFF}) + U32(0x90000000u);
    EXPECT_EQ(ErrorOf([&] { ReadStr(big32); }), CArchiveException::badLength);
}

TEST(ArchiveString, ForgedLengthsFailWithoutReadingPastTheData) {
    // The entries promise more than they hold: for example 5 bytes with 2 present, 256 with 5, or
    // 2 wide units with 3 bytes instead of 4. One ends inside its 16-bit length, and the last has
    // no length byte.
    const std::string cases[] = {
        Bytes({0x05, 'a', 'b'}),
        Bytes({0xFF, 0x00, 0x01}) + "short",
        Bytes({0xFF, 0xFF, 0xFF}) + U32(0x7FFFFFFF),
        Bytes({0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF}) + U32(0x40000000),  // wide: 2 GiB of characters
        Bytes({0xFF, 0xFE, 0xFF, 0x02, 'a', 0, 'b'}),
        Bytes({0xFF, 0xFF}),
        std::string(),
    };
    for (const std::string& c : cases) {
        auto cause = ErrorOf([&] { ReadStr(c); });
        EXPECT_TRUE(cause == CArchiveException::badLength || cause == CArchiveException::endOfFile)
            << "case of " << c.size() << " bytes";
    }
}

TEST(ArchiveCount, Forms) {
    struct Case {
        uint32_t n;
        std::string bytes;
    };
    // A count uses 16 bits up to 0xFFFE. 0xFFFF is the escape for a 32-bit count, so the value
    // 0xFFFF itself needs the long form.
    const Case cases[] = {
        {0, Bytes({0, 0})},
        {0xFFFE, Bytes({0xFE, 0xFF})},
        {0xFFFF, Bytes({0xFF, 0xFF}) + U32(0xFFFF)},
        {0x12345, Bytes({0xFF, 0xFF}) + U32(0x12345)},
    };
    for (const Case& c : cases) {
        CArchive w;
        w.WriteCount(c.n);
        EXPECT_EQ(w.Buffer(), c.bytes);
        CArchive r(c.bytes.data(), c.bytes.size());
        // No elements follow the count in these bytes. With the argument 0 it is accepted all the
        // same; the argument 2 below has it compared with the data left.
        EXPECT_EQ(r.ReadCount(0), c.n);
    }
    // A count the data left cannot hold is refused before any element is read.
    std::string forged = Bytes({0xFF, 0xFF}) + U32(0xFFFFFFF0u) + std::string(10, '\0');
    CArchive r(forged.data(), forged.size());
    EXPECT_EQ(ErrorOf([&] { r.ReadCount(2); }), CArchiveException::badCount);
}

TEST(ArchiveObjects, ArrayOfThreeUsesOneClassDescription) {
    CZeDataFileArray a;
    for (const char* t : {"one", "", "three"}) {
        auto d = std::make_unique<CZeDataFile>();
        d->SetText(t);
        a.Add(std::move(d));
    }
    CArchive w;
    a.Serialize(w);
    // The first element describes its class, which takes index 1, and the object takes 2. The next
    // two tags are 0x8001, the class bit 0x8000 plus index 1, so the name is stored once. The
    // empty element still has a tag and a size.
    std::string expect = U16(3) + NewClass("CZeDataFile") + I32(3) + "one" + U16(0x8001) + I32(0) + U16(0x8001) +
                         I32(5) + "three";
    EXPECT_EQ(w.Buffer(), expect);

    CZeDataFileArray b;
    CArchive r(expect.data(), expect.size());
    b.Serialize(r);
    ASSERT_EQ(b.GetSize(), 3);
    EXPECT_EQ(b[0]->View(), "one");
    EXPECT_TRUE(b[1]->IsEmpty());
    EXPECT_EQ(b[2]->View(), "three");
    EXPECT_EQ(r.Remaining(), 0u);
}

TEST(ArchiveObjects, SecondArrayOfTheSameClassRefersBackToIt) {
    CZeDataFileArray a1, a2;
    a1.Add(std::make_unique<CZeDataFile>());
    a2.Add(std::make_unique<CZeDataFile>());
    a2.Add(nullptr);
    CArchive w;
    a1.Serialize(w);
    a2.Serialize(w);
    // class index 1, object indexes 2 and 3; the null element is tag 0.
    std::string expect = U16(1) + NewClass("CZeDataFile") + I32(0) + U16(2) + U16(0x8001) + I32(0) + U16(0);
    EXPECT_EQ(w.Buffer(), expect);

    CArchive r(expect.data(), expect.size());
    CZeDataFileArray b1, b2;
    // b1 has to be read first: the tag 0x8001 in the second array has no meaning until the first
    // array has put the class into the index map.
    b1.Serialize(r);
    b2.Serialize(r);
    ASSERT_EQ(b2.GetSize(), 2);
    EXPECT_NE(b2[0], nullptr);
    EXPECT_EQ(b2[1], nullptr);
}

TEST(ArchiveObjects, EmptyAndLargeArrays) {
    CZeDataFileArray empty;
    CArchive w0;
    empty.Serialize(w0);
    EXPECT_EQ(w0.Buffer(), Bytes({0, 0}));

    CZeDataFileArray big;
    // 65535 is the smallest count that needs the long form. Each null element is a two-byte zero
    // tag, which gives 6 + 131070 = 131076 bytes.
    for (int i = 0; i < 65535; ++i) big.Add(nullptr);
    CArchive w;
    big.Serialize(w);
    ASSERT_EQ(w.Buffer().size(), 6u + 2u * 65535u);
    EXPECT_EQ(w.Buffer().substr(0, 6), Bytes({0xFF, 0xFF}) + U32(65535));
    CArchive r(w.Buffer().data(), w.Buffer().size());
    CZeDataFileArray back;
    back.Serialize(r);
    EXPECT_EQ(back.GetSize(), 65535);
}

TEST(ArchiveObjects, ManyObjectsUseTheBigIndexFormForBackReferences) {
    // 0x8000 objects of one class: the writer's index map grows past 0x7FFF.
    std::vector<std::unique_ptr<CZeDataFile>> objs;
    CArchive w;
    // The class takes index 1 and the objects 2 to 0x8001. objs keeps them alive because the
    // writer recognises objects it has met, and a freed address could be given to a new one.
    for (int i = 0; i < 0x8000; ++i) {
        objs.push_back(std::make_unique<CZeDataFile>());
        w.WriteObject(objs.back().get());
    }
    size_t before = w.Buffer().size();
    w.WriteObject(objs.back().get());  // index 0x8001: big form
    // 0x7FFF announces a 32-bit index, since 0x8001 as a 16-bit tag would mean a new object of
    // class 1. The reference takes 6 bytes, hence the offset in the next check.
    EXPECT_EQ(w.Buffer().substr(before), U16(0x7FFF) + U32(0x8001));
    w.WriteObject(objs[0].get());  // index 2: short form
    EXPECT_EQ(w.Buffer().substr(before + 6), U16(2));

    std::string bytes = w.Buffer();
    CArchive r(bytes.data(), bytes.size());
    std::vector<std::unique_ptr<CObject>> owned;
    for (int i = 0; i < 0x8000; ++i) {
        std::unique_ptr<CObject> c;
        r.ReadObject(c);
        ASSERT_TRUE(c);
        owned.push_back(std::move(c));
    }
    std::unique_ptr<CObject> none;
    // A back-reference creates nothing: it returns the existing object and leaves none empty,
    // because owned already holds that object.
    EXPECT_EQ(r.ReadObject(none), owned.back().get());
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(r.ReadObject(none), owned.front().get());
}

TEST(ArchiveObjects, BigClassFormCreatesAnObject) {
    // In the 32-bit form the top bit marks a class, so 0x80000001 is class 1. The writer uses the
    // short tag for so small an index, so the bytes are built by hand.
    std::string bytes = U16(2) + NewClass("CZeDataFile") + I32(1) + "A" + U16(0x7FFF) + U32(0x80000001u) + I32(1) + "B";
    CArchive r(bytes.data(), bytes.size());
    CZeDataFileArray a;
    a.Serialize(r);
    ASSERT_EQ(a.GetSize(), 2);
    EXPECT_EQ(a[1]->View(), "B");
}

TEST(ArchiveObjects, MalformedReferencesAreArchiveErrors) {
    struct Case {
        const char* name;
        std::string bytes;
        CArchiveException::Cause cause;
    };
    const std::string lower = "czedatafile";
    // The first description makes the class 1 and its object 2. So 0x8002 names an object where a
    // class is required, and a plain 2 asks for an element the array already owns, which two
    // owners would delete twice. CZeFile is registered but is not an element class of this array.
    // The truncated name promises 11 bytes and has 7.
    const Case cases[] = {
        {"schema 2", U16(1) + NewClass("CZeDataFile", 2) + I32(0), CArchiveException::badSchema},
        {"wrong case", U16(1) + NewClass(lower) + I32(0), CArchiveException::badClass},
        {"unknown class", U16(1) + NewClass("CNoSuchClass") + I32(0), CArchiveException::badClass},
        {"name of 64 bytes", U16(1) + U16(0xFFFF) + U16(1) + U16(64) + std::string(64, 'C'), CArchiveException::badClass},
        {"class not assigned", U16(1) + U16(0x8001) + I32(0), CArchiveException::badIndex},
        {"object not assigned", U16(1) + U16(0x0005), CArchiveException::badIndex},
        {"class index names an object",
         U16(2) + NewClass("CZeDataFile") + I32(0) + U16(0x8002) + I32(0), CArchiveException::badIndex},
        {"back-reference to an owned element",
         U16(2) + NewClass("CZeDataFile") + I32(0) + U16(0x0002), CArchiveException::doubleOwner},
        {"big back-reference to an owned element",
         U16(2) + NewClass("CZeDataFile") + I32(0) + U16(0x7FFF) + U32(2), CArchiveException::doubleOwner},
        {"element of another class", U16(1) + NewClass("CZeFile"), CArchiveException::badClass},
        {"truncated class name", U16(1) + U16(0xFFFF) + U16(1) + U16(11) + "CZeData", CArchiveException::endOfFile},
        {"truncated element", U16(1) + NewClass("CZeDataFile") + I32(4) + "ab", CArchiveException::endOfFile},
    };
    for (const Case& c : cases) {
        CArchive r(c.bytes.data(), c.bytes.size());
        CZeDataFileArray a;
        EXPECT_EQ(ErrorOf([&] { a.Serialize(r); }), c.cause) << c.name;
    }
}

TEST(ArchiveObjects, TooManyIndicesIsAnError) {
    // The real limit (0x3FFFFFFE) needs gigabytes of input; the same check runs against a
    // lowered limit. Class 1 and objects 2 and 3 fit in 3 indices, the fourth does not.
    std::string bytes = U16(3) + NewClass("CZeDataFile") + I32(0) + U16(0x8001) + I32(0) + U16(0x8001) + I32(0);
    CArchive r(bytes.data(), bytes.size());
    r.SetMaxIndex(3);
    CZeDataFileArray a;
    EXPECT_EQ(ErrorOf([&] { a.Serialize(r); }), CArchiveException::tooManyIndices);

    CArchive ok(bytes.data(), bytes.size());
    // Class 1 and objects 2 to 4 need exactly four indices. The array is used again and must hold
    // 3 elements whatever the failed read left in it.
    ok.SetMaxIndex(4);
    EXPECT_NO_THROW(a.Serialize(ok));
    EXPECT_EQ(a.GetSize(), 3);

    CArchive w;
    // One index is enough for the class but not for the object after it, so the limit holds for
    // writing too.
    w.SetMaxIndex(1);
    CZeDataFile d;
    EXPECT_EQ(ErrorOf([&] { w.WriteObject(&d); }), CArchiveException::tooManyIndices);
}

TEST(ArchiveObjects, StringAndIntegerArrays) {
    CKsStringArray s;
    s.Add("a");
    s.Add("");
    s.Add(std::string(300, 'z'));
    std::vector<int32_t> ints = {1, -1, 0x7FFFFFFF};
    CArchive w;
    s.Serialize(w);
    SerializeIntArray(w, ints);
    std::string expect = U16(3) + Str("a") + Str("") + Bytes({0xFF, 0x2C, 0x01}) + std::string(300, 'z') + U16(3) +
                         I32(1) + I32(-1) + I32(0x7FFFFFFF);
    EXPECT_EQ(w.Buffer(), expect);

    CArchive r(expect.data(), expect.size());
    CKsStringArray s2;
    // The old element 9 shows that loading replaces the contents and does not append.
    std::vector<int32_t> i2 = {9};
    s2.Serialize(r);
    SerializeIntArray(r, i2);
    EXPECT_EQ(s2, s);
    EXPECT_EQ(i2, ints);
}

TEST(ArchiveObjects, RegistryHasExactNamesAndSchemas) {
    const std::pair<const char*, int> expected[] = {
        {"CVcWord", 1},     {"CLsTopic", 1}, {"CZeExam", 1},   {"CLsSentence", 1}, {"CSsSentence", 1},
        {"CWsCheckInfo", 1}, {"CZeDataFile", 1}, {"CWsRevision", 1}, {"CZeFile", 1}, {"CZeVsFile", 1},
        {"CZeLsFile", 2},   {"CZeSsFile", 1}, {"CZeWsUFile", 1},
    };
    // Class names are part of the stored data, so files written under an old name could not be
    // read after a renaming. The size check also reports a registered class that is not listed
    // here.
    ASSERT_EQ(RegisteredClasses().size(), std::size(expected));
    for (const auto& [name, schema] : expected) {
        const CRuntimeClass* rc = FindRegisteredClass(name);
        ASSERT_NE(rc, nullptr) << name;
        EXPECT_EQ(rc->m_wSchema, schema) << name;
        EXPECT_STREQ(rc->m_lpszClassName, name);
        EXPECT_EQ(rc->m_pfnCreateObject()->GetRuntimeClass(), rc) << name;
    }
    EXPECT_EQ(FindRegisteredClass("CZEDATAFILE"), nullptr);
    EXPECT_EQ(FindRegisteredClass("CZeWsFile"), nullptr);
    EXPECT_EQ(FindRegisteredClass(""), nullptr);
}
