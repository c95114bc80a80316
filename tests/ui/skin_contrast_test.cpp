// Every text the pages draw in a fixed colour stays legible: each pixel of the artwork under
// the text's box reaches a contrast of at least 4.5:1 with each colour drawn there. The
// table names the boxes (picture coordinates, right and bottom exclusive) and the colours;
// the pictures are the ones the program loads.
#include "resources/contrast.h"
#include "resources/skin_bitmaps.h"
#include "ui/rec_page.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QRect>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kPureRed = 0xFF0000;
constexpr uint32_t kPureBlue = 0x0000FF;

uint32_t CompletedGrey() {
    return CRecPage::kCompletedGrey.rgb() & 0xFFFFFFu;
}

struct TextArea {
    const char* what;
    int bitmap;
    int left, top, right, bottom;
    std::vector<uint32_t> colours;
};

const std::vector<TextArea>& Areas() {
    static const std::vector<TextArea> areas = {
        // Main window: the title, black on the caption strip.
        {"main window title", 133, 40, 0, 400, 25, {kBlack}},
        // The VS word list's rows: number and word, white, or red for a known word.
        {"word list number", 193, 0, 0, 27, 29, {kWhite, kPureRed}},
        {"word list word", 193, 27, 0, 131, 29, {kWhite, kPureRed}},
        // VS study page.
        {"VS study blink pass label", 132, 508, 10, 708, 50, {kWhite}},
        {"VS study value box", 132, 51, 700, 143, 721, {kWhite}},
        {"VS study status box", 132, 188, 679, 301, 700, {kPureBlue}},
        // VS test page.
        {"VS test question box", 227, 14, 34, 722, 242, {kWhite}},
        {"VS test choice 1 number", 227, 24, 265, 74, 361, {kWhite}},
        {"VS test choice 1 text", 227, 74, 265, 722, 361, {kWhite}},
        {"VS test choice 2 number", 227, 24, 364, 74, 460, {kWhite}},
        {"VS test choice 2 text", 227, 74, 364, 722, 460, {kWhite}},
        {"VS test choice 3 number", 227, 24, 463, 74, 559, {kWhite}},
        {"VS test choice 3 text", 227, 74, 463, 722, 559, {kWhite}},
        {"VS test choice 4 number", 227, 24, 562, 74, 658, {kWhite}},
        {"VS test choice 4 text", 227, 74, 562, 722, 658, {kWhite}},
        {"VS test time box", 227, 741, 28, 863, 65, {kWhite}},
        {"VS test question counter", 227, 82, 686, 140, 714, {kWhite}},
        {"VS test right count", 227, 226, 686, 292, 714, {kWhite}},
        {"VS test wrong count", 227, 384, 686, 445, 714, {kWhite}},
        {"VS test repeat value", 227, 772, 687, 817, 708, {kWhite}},
        // VS recording page.
        {"VS recording counter box", 175, 102, 690, 194, 710, {kWhite}},
        {"VS recording time box", 175, 740, 138, 862, 171, {kWhite}},
        {"VS recording word area", 175, 20, 10, 723, 656, {kWhite, CompletedGrey()}},
        // LS study page: the passage (white sentences, red corrections above the blanks),
        // the blank, right and wrong counts, the vocabulary.
        // The passage's well reaches above the first line, where its corrections are drawn.
        {"LS study passage", 198, 18, 28, 722, 657, {kWhite, kPureRed}},
        {"LS study blank count", 198, 181, 700, 234, 720, {kWhite}},
        {"LS study right count", 198, 253, 700, 302, 720, {kWhite}},
        {"LS study wrong count", 198, 353, 700, 398, 720, {kWhite}},
        {"LS study vocabulary", 198, 741, 230, 859, 659, {kWhite}},
        {"LS study repeat value", 198, 773, 702, 809, 723, {kWhite}},
        // The recording pages: the item being recorded in white, a completed unit's items in grey.
        {"LS recording sentence area", 235, 15, 35, 848, 655, {kWhite}},
        {"LS recording completed list", 235, 15, 62, 848, 655, {kWhite, CompletedGrey()}},
        {"SS recording sentence area", 261, 15, 80, 848, 655, {kWhite, CompletedGrey()}},
        // WS check-up: the text in white, corrections in red above the blanks of the first line.
        {"WS check-up text", 293, 22, 3, 842, 648, {kWhite, kPureRed}},
    };
    return areas;
}

// The lowest contrast of colour against any pixel of box in image.
double WorstContrast(const QImage& image, const QRect& box, uint32_t colour) {
    double worst = 21;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            worst = std::min(worst, ContrastRatio(colour, image.pixel(x, y) & 0xFFFFFFu));
    return worst;
}

} // namespace

TEST(Contrast, KnownRatios) {
    EXPECT_NEAR(ContrastRatio(kWhite, kBlack), 21.0, 1e-9);
    EXPECT_NEAR(ContrastRatio(kBlack, kWhite), 21.0, 1e-9);
    EXPECT_NEAR(ContrastRatio(0x777777, 0x777777), 1.0, 1e-9);
    EXPECT_NEAR(ContrastRatio(kPureBlue, kWhite), 8.59, 0.01);
    EXPECT_NEAR(ContrastRatio(kPureRed, kWhite), 4.00, 0.01);
    EXPECT_NEAR(ContrastRatio(0x767676, kWhite), 4.54, 0.01); // the lightest grey that passes on white
    EXPECT_LT(ContrastRatio(0x777777, kWhite), kMinTextContrast);
}

TEST(SkinContrast, EveryColouredTextStandsOutFromEveryPixelBehindIt) {
    std::string report;
    for (const TextArea& a : Areas()) {
        const QImage image = LoadSkinImage(a.bitmap);
        ASSERT_FALSE(image.isNull()) << a.bitmap;
        const QRect box(QPoint(a.left, a.top), QPoint(a.right - 1, a.bottom - 1));
        ASSERT_TRUE(image.rect().contains(box)) << a.what;
        for (uint32_t colour : a.colours) {
            const double worst = WorstContrast(image, box, colour);
            char line[160];
            std::snprintf(line, sizeof line, "%-28s bitmap %3d  #%06X  %5.2f\n", a.what, a.bitmap, colour,
                          worst);
            report += line;
            EXPECT_GE(worst, kMinTextContrast) << a.what << " in #" << std::hex << colour;
        }
    }
    // The ratios, for the record.
    std::printf("%s", report.c_str());
}
