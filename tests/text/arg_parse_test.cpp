/*
 * Covers cutting a text at a delimiter and reading "key=value" pairs from such pieces.
 */
#include "text/arg_parse.h"
#include "text/token_splitter.h"

#include <gtest/gtest.h>

TEST(TokenSplitter, EmptyTokensCountAndTrailingRestOnlyWhenNotEmpty) {
    CTokenSplitter s;
    EXPECT_EQ(s.Split(std::string("a;;b;"), ';'), 3);
    EXPECT_STREQ(s.GetToken(0), "a");
    EXPECT_STREQ(s.GetToken(1), "");
    EXPECT_STREQ(s.GetToken(2), "b");
    EXPECT_EQ(s.GetToken(3), nullptr);
    EXPECT_EQ(s.Split(std::string("x"), ';'), 1);
    EXPECT_EQ(s.Split(std::string(""), ';'), 0);
}

TEST(TokenSplitter, MoreThan1024TokensGivesNone) {
    std::string exact, over;
    for (int i = 0; i < 1024; ++i) exact += "a;";
    over = exact + "b";
    CTokenSplitter s;
    // The text ends with a delimiter, whose empty rest is not counted, so this is exactly 1024
    // tokens; the added "b" makes 1025.
    EXPECT_EQ(s.Split(exact, ';'), 1024);
    EXPECT_EQ(s.Split(over, ';'), -1);
    EXPECT_EQ(s.GetCount(), 0);
}

TEST(TokenSplitter, CutsTheTextItselfWithoutCopy) {
    char text[] = "ab,cd";
    CTokenSplitter s;
    EXPECT_EQ(s.Split(text, -1, ',', 0), 2);
    // The token points into the caller's buffer, and the comma is overwritten with a NUL, so the
    // buffer must be writable and outlive the tokens.
    EXPECT_EQ(s.GetToken(0), text);
    EXPECT_EQ(text[2], '\0');
}

TEST(ArgParse, PairsTrimmedFirstDuplicateWinsCaseIgnored) {
    CArgParse p;
    p.Parse(" semester = ESL5 ;junk; id=a=b;SEMESTER=other;\tn = 42x\r\n", ';');
    ASSERT_NE(p.GetValue("Semester"), nullptr);
    EXPECT_EQ(*p.GetValue("Semester"), "ESL5");
    EXPECT_EQ(*p.GetValue("id"), "a=b");
    EXPECT_EQ(p.GetValue("junk"), nullptr);
    EXPECT_EQ(p.GetInt("n"), 42);
    int v = 5;
    EXPECT_FALSE(p.GetInt("missing", v));
    // A failed lookup sets the output to 0 instead of leaving the 5.
    EXPECT_EQ(v, 0);
    // Five pieces between semicolons give four entries.
    EXPECT_EQ(p.GetCount(), 4);
}

TEST(ArgParse, ReparseDropsOldPairs) {
    CArgParse p;
    p.Parse("a=1", ';');
    p.Parse("b=2", ';');
    EXPECT_EQ(p.Find("a"), nullptr);
    EXPECT_EQ(p.GetInt("b"), 2);
}
