#include "text/cp949.h"

#include <gtest/gtest.h>

TEST(Cp949, RoundTripsKoreanAndAscii) {
    const std::string utf8 = "학습 English 123";
    bool ok = false;
    std::string cp = Utf8ToCp949(utf8, &ok);
    EXPECT_TRUE(ok);
    // The 2 Korean syllables are two bytes each in CP949.
    EXPECT_EQ(cp.size(), utf8.size() - 2 * 3 + 2 * 2);
    EXPECT_EQ(Cp949ToUtf8(cp), utf8);
}

TEST(Cp949, InvalidBytesAreReplacedAndTheRestKept) {
    // 0xFF is never valid; a lead byte at the very end is cut.
    std::string bad = std::string("ab\xFF") + "cd" + "\xB0";
    std::string u = Cp949ToUtf8(bad);
    EXPECT_EQ(u, "ab\xEF\xBF\xBD" "cd\xEF\xBF\xBD");
}

TEST(Cp949, UnconvertibleCharactersBecomeQuestionMarks) {
    bool ok = true;
    // An emoji has no CP949 form; invalid UTF-8 neither.
    std::string cp = Utf8ToCp949("a\xF0\x9F\x98\x80z\xC3", &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(cp, "a?z?");
    std::string out = "keep";
    EXPECT_FALSE(Utf8ToCp949Strict("x\xF0\x9F\x98\x80", out));
    EXPECT_EQ(out, "keep");
}

TEST(Cp949, ArbitraryBytesNeverCrash) {
    std::string all;
    for (int i = 0; i < 256; ++i)
        for (int j = 0; j < 256; j += 7) {
            all.push_back(static_cast<char>(i));
            all.push_back(static_cast<char>(j));
        }
    std::string u = Cp949ToUtf8(all);
    EXPECT_FALSE(u.empty());
    std::string back = Utf8ToCp949(u);
    EXPECT_FALSE(back.empty());
}
