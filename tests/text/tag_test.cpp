// The "<tag>" marks of lesson texts and server pages: taking the marked text out and
// removing the marks.
#include "text/tag.h"

#include <gtest/gtest.h>

#include <string>

TEST(ExtractTag, FirstElementOnly) {
    struct {
        std::string text, tag;
        bool ok;
        std::string out;
    } cases[] = {
        {"<B>one</B> and <B>two</B>", "B", true, "one"},
        {"x</B>y<B>z", "B", false, ""},
        {"<b>lower</b>", "B", false, ""},
        {"<B></B>", "B", true, ""},
        {"<B>a<B>b</B>", "B", true, "a<B>b"},
        {"no tags", "B", false, ""},
        {"<TITLE>\xB1\xE8</TITLE>", "TITLE", true, "\xB1\xE8"},
    };
    for (const auto& c : cases) {
        std::string out = "previous";
        EXPECT_EQ(ExtractTag(c.text, c.tag, out), c.ok) << c.text;
        EXPECT_EQ(out, c.out) << c.text;
    }
}

TEST(StripTag, RemovesExactMarksOnly) {
    struct {
        std::string text, out;
    } cases[] = {
        {"I <B>like</B> it", "I like it"},
        {"<b>lower</b> stays", "<b>lower</b> stays"},
        {" <B> spaced </B> ", "  spaced  "},
        {"<B>a</B><B>b</B>", "ab"},
        {"no marks", "no marks"},
        {"", ""},
        {"<B", "<B"},
        {"</B", "</B"},
        {"<<B>B>", "<B>"}, // one pass: what the removal leaves is not looked at again
        {"x<B>y</B>z.", "xyz."},
        // Korean around and inside the marks stays whole.
        {"\xB1\xE8<B>\xC4\xA1</B>\xB0\xA1", "\xB1\xE8\xC4\xA1\xB0\xA1"},
        // A lead byte takes the next byte with it: "<" after it is not a mark's start.
        {"\x81<B>x", "\x81<B>x"},
        // A lone lead byte at the end is copied as it is.
        {"a\xB1", "a\xB1"},
    };
    for (const auto& c : cases) {
        std::string out = "previous";
        StripTag(c.text, "B", out);
        EXPECT_EQ(out, c.out) << c.text;
    }
}

TEST(StripTag, OtherTagsAndSameBuffer) {
    std::string out;
    StripTag("<TITLE>t</TITLE><B>b</B>", "TITLE", out);
    EXPECT_EQ(out, "t<B>b</B>");
    std::string same = "I <B>like</B> it";
    StripTag(same, "B", same);
    EXPECT_EQ(same, "I like it");
}
