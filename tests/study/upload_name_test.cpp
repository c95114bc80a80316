/*
 * Checks that an upload's name is split into its parts only when it fits one of four fixed
 * patterns, and that the stored path is built from such parts.
 */
#include <gtest/gtest.h>

#include "upload_name.h"

namespace {

TEST(UploadName, TheFourPatternsParse) {
    struct Case {
        const char* name;
        const char* module;
        UploadKind kind;
        int number;
        const char* id;
    };
    // The third row has an underscore inside the id: everything after the number's underscore
    // belongs to the id, so "3_kim_01" gives 3 and "kim_01".
    const Case cases[] = {
        {"ESL5_Vol04_20080619_VS_REC_1_kim01", "VS", UploadKind::Recording, 1, "kim01"},
        {"ESL5_Vol04_20080619_LS_REC_5_kim01", "LS", UploadKind::Recording, 5, "kim01"},
        {"ESL5_Vol04_20080619_LS_ANS_3_kim_01", "LS", UploadKind::LsAnswers, 3, "kim_01"},
        {"ESL5_Vol04_20080619_WS_TEST_4_a.b@c", "WS", UploadKind::WsResult, 4, "a.b@c"},
    };
    for (const Case& c : cases) {
        auto u = ParseUploadName(c.name);
        ASSERT_TRUE(u) << c.name;
        EXPECT_EQ(u->semester, "ESL5");
        EXPECT_EQ(u->volume, "Vol04");
        EXPECT_EQ(u->date, "20080619");
        EXPECT_EQ(u->module, c.module);
        EXPECT_EQ(u->kind, c.kind);
        EXPECT_EQ(u->number, c.number);
        EXPECT_EQ(u->id, c.id);
    }
}

TEST(UploadName, NamesOutsideThePatternsAreRefused) {
    // Refused here are a number with a leading zero, a number or module its pattern does not
    // allow, and parts holding dots, a backslash or a newline.
    const char* bad[] = {
        "", "ESL5_Vol04_20080619_VS_REC_1", "ESL5_Vol04_20080619_VS_REC_01_kim", "ESL5_Vol04_20080619_SS_REC_2_kim",
        "ESL5_Vol04_20080619_RC_REC_1_kim", "ESL5_Vol04_20080619_WS_TEST_6_kim", "ESL5_Vol04_20080619_LS_TEST_1_kim",
        "ESL5_Vol.04_20080619_VS_REC_1_kim", "ESL5_Vol04_20080619_VS_REC_1_..", "ESL5_Vol04_20080619_VS_REC_1_a\\b",
        "ESL5_Vol04_20080619_VS_REC_1_a\nb", "../x_Vol04_20080619_VS_REC_1_kim",
    };
    for (const char* name : bad) EXPECT_FALSE(ParseUploadName(name)) << name;
}

TEST(UploadName, StoredPathIsBuiltFromCheckedPartsOnly) {
    // The id goes in as hex bytes: "../x" is 2e 2e 2f 78, so it cannot climb out of its folder.
    auto p = UploadPath("/data", "ESL5", "Vol04", "20080619", "../x", "WS", UploadKind::WsResult, 2);
    EXPECT_EQ(p, std::filesystem::path("/data/uploads/ESL5/Vol04/20080619/2e2e2f78/WS_TEST_2"));
}

}  // namespace
