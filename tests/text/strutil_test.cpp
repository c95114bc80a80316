#include "text/cp949.h"
#include "text/strutil.h"

#include <gtest/gtest.h>

TEST(StrUtil, TrimRemovesBlanksOnly) {
    EXPECT_EQ(TrimWs(" \t\r\nab c\r\n "), "ab c");
    EXPECT_EQ(TrimWs("   "), "");
}

TEST(StrUtil, CompareNoCaseWalksDoubleByteCharacters) {
    std::string ga = Utf8ToCp949("가"); // B0 A1
    struct Case {
        std::string a, b;
        bool equal;
    } cases[] = {
        {"Apple", "aPPLE", true},
        {"apple", "apples", false},
        {ga + "a", ga + "A", true},
        // The trail byte 0x61 ('a') of a double-byte character is not a letter: a
        // character whose trail byte is 'a' must not equal one whose trail is 'A'.
        {std::string("\x81\x61"), std::string("\x81\x41"), false},
        {"", "", true},
    };
    for (const auto& c : cases) EXPECT_EQ(EqualsNoCase(c.a, c.b), c.equal) << c.a << " vs " << c.b;
}

TEST(StrUtil, ToUpperLeavesTrailBytes) {
    EXPECT_EQ(ToUpperCp949(std::string("a\x81\x61z")), std::string("A\x81\x61Z"));
}

TEST(StrUtil, AnswerMatchesTrimsBothSides) {
    EXPECT_TRUE(AnswerMatches("  Apple ", "apple "));
    EXPECT_FALSE(AnswerMatches("appl", "apple"));
}

TEST(StrUtil, AtoiLeadingTable) {
    struct {
        const char* in;
        int out;
    } cases[] = {{"12", 12}, {"  -7x", -7}, {"+3", 3}, {"abc", 0}, {"", 0}, {"99999999999", 2147483647},
                 {"-99999999", -99999999}};
    for (auto& c : cases) EXPECT_EQ(AtoiLeading(c.in), c.out) << c.in;
}
