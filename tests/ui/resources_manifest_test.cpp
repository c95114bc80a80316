// The artwork: every bitmap resource the program uses exists at its size, strips show four
// distinct states, and the pieces fit together on a page.
#include "resources/art_manifest.h"
#include "resources/skin_bitmaps.h"
#include "ui/bitmap.h"
#include "ui/bitmap_slider.h"
#include "ui/image_button.h"

#include <QSet>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

// Resource numbers by size, as the program's pages and windows use them.
struct SizeGroup {
    int width, height;
    std::vector<int> ids;
};

const std::vector<SizeGroup>& ExpectedSizes() {
    static const std::vector<SizeGroup> groups = {
        {1024, 768, {133}},
        {864, 732, {132, 175, 198, 227, 235, 236, 261, 262, 263, 290, 291, 292, 293, 307, 316}},
        {126, 148, {140, 141, 142, 285, 286, 287, 288}},
        {126, 144, {134, 135, 136, 137, 138, 139}},
        {41, 168, {146, 154, 156, 157, 161, 173, 174, 183, 186, 187, 225, 226, 239, 240, 241, 248, 250,
                   252, 253, 260, 264, 267, 269, 270, 272, 277, 278, 297, 301, 302, 303, 304, 305}},
        {41, 164, {184, 185, 188, 189, 190, 203, 204, 205, 206, 211, 249, 251, 254, 255, 256, 268, 271}},
        {76, 100, {176, 177, 178, 179, 180, 212, 213, 214, 215, 216, 237, 243, 244, 245, 246}},
        {66, 144, {242, 257, 273, 276, 281, 289, 295, 306}},
        {42, 168, {147, 162, 171, 238, 266, 279}},
        {38, 84, {151, 164, 170, 172, 201, 208}},
        {34, 84, {150, 152, 159, 160, 191}},
        {47, 84, {148, 153, 158, 163}},
        {38, 96, {200, 202, 207, 210}},
        {131, 152, {294, 299}},
        {137, 152, {296, 300}},
        {128, 152, {298}},
        {135, 152, {322}},
        {120, 132, {196, 197}},
        {19, 76, {143, 144}},
        {17, 68, {149, 169}},
        {12, 12, {218, 221}},
        {91, 12, {219, 220}},
        {11, 16, {231, 234}},
        {397, 16, {232, 233}},
        {44, 56, {166}},
        {131, 29, {193}},
        {40, 40, {194}},
        {51, 188, {199}},
        {121, 660, {259}},
        {88, 144, {274}},
        {40, 156, {283}},
        {72, 168, {330}},
    };
    return groups;
}

TEST(ArtManifest, EveryResourceExistsAtItsSize) {
    int count = 0;
    for (const SizeGroup& g : ExpectedSizes())
        for (int id : g.ids) {
            ++count;
            const ArtEntry* e = FindArt(id);
            ASSERT_NE(e, nullptr) << "bitmap " << id << " is missing from the manifest";
            EXPECT_EQ(e->width, g.width) << "bitmap " << id;
            EXPECT_EQ(e->height, g.height) << "bitmap " << id;
            const QImage img = LoadSkinImage(id);
            ASSERT_FALSE(img.isNull()) << "bitmap " << id << " was not drawn";
            EXPECT_EQ(img.size(), QSize(g.width, g.height)) << "bitmap " << id;
            EXPECT_FALSE(img.hasAlphaChannel()) << "bitmap " << id;
        }
    // nothing beyond what the program uses
    EXPECT_EQ(static_cast<int>(ArtManifest().size()), count);
}

// Every picture is drawn for scaled screens too: at ratio 2 (and 1.5 where each face comes
// out in whole pixels) with that many times the pixels, painting at the manifest's size.
TEST(ArtManifest, EveryResourceHasItsOwnDetailAtScaledRatios) {
    int at15 = 0;
    for (const ArtEntry& e : ArtManifest()) {
        for (const double ratio : {1.5, 2.0}) {
            const QImage img = LoadSkinImage(e.id, ratio);
            ASSERT_FALSE(img.isNull()) << e.id;
            const double expected = HasArtAtRatio(e, ratio) ? ratio : 2.0;
            at15 += ratio == 1.5 && expected == 1.5;
            EXPECT_DOUBLE_EQ(img.devicePixelRatio(), expected) << e.id << " at " << ratio;
            EXPECT_EQ(img.deviceIndependentSize().toSize(), QSize(e.width, e.height)) << e.id << " at " << ratio;
        }
        EXPECT_DOUBLE_EQ(LoadSkinImage(e.id, 1.0).devicePixelRatio(), 1.0) << e.id;
    }
    EXPECT_GT(at15, 0);
    // A 1x screen never pays for the larger pictures.
    EXPECT_EQ(LoadSkinImage(139, 1.0).size(), QSize(126, 144));
}

TEST(ArtManifest, NumbersAreUniqueAndStripsSplitEvenly) {
    QSet<int> seen;
    for (const ArtEntry& e : ArtManifest()) {
        EXPECT_FALSE(seen.contains(e.id)) << "bitmap " << e.id << " listed twice";
        seen.insert(e.id);
        if (ArtFaceCount(e.kind) == 4) {
            EXPECT_EQ(e.height % 4, 0) << "bitmap " << e.id;
            if (e.kind != ArtKind::CheckButton) {
                EXPECT_STRNE(e.caption, "") << "bitmap " << e.id;
            }
        }
    }
    EXPECT_EQ(FindArt(99999), nullptr);
    EXPECT_TRUE(LoadSkinImage(99999).isNull());
}

// Sizes come from the manifest without decoding; a named skin is decoded when asked for.
TEST(ArtManifest, SizesAndNamedSkinsNeedNoDecoding) {
    for (const ArtEntry& e : ArtManifest()) {
        EXPECT_TRUE(HasSkinBitmap(e.id)) << e.id;
        EXPECT_EQ(SkinBitmapSize(e.id), QSize(e.width, e.height)) << e.id;
        const auto faces = SplitStrip(QImage(e.width, e.height, QImage::Format_RGB32), true);
        EXPECT_EQ(StripFaceSize(e.id, true), faces[0].isNull() ? QSize() : faces[0].size()) << e.id;
    }
    EXPECT_FALSE(HasSkinBitmap(99999));
    EXPECT_TRUE(SkinBitmapSize(99999).isEmpty());
    EXPECT_TRUE(StripFaceSize(99999, true).isEmpty());

    CSkinPixmap skin;
    EXPECT_TRUE(skin.isNull());
    EXPECT_FALSE(skin.Load(99999));
    EXPECT_TRUE(skin.isNull());
    ASSERT_TRUE(skin.Load(132));
    EXPECT_FALSE(skin.isNull());
    EXPECT_FALSE(skin.IsDecoded());
    EXPECT_EQ(skin.toImage(), LoadSkinImage(132).convertToFormat(skin.toImage().format()));
    EXPECT_TRUE(skin.IsDecoded());
    EXPECT_EQ(skin.Pixmap().size(), QSize(864, 732));
    // A picture made elsewhere is taken as it is.
    QPixmap red(4, 3);
    red.fill(Qt::red);
    skin = red;
    EXPECT_TRUE(skin.IsDecoded());
    EXPECT_EQ(skin.Pixmap().size(), QSize(4, 3));
}

// A picture decoded ahead on its own thread is the one the loader would decode, at the
// ratio asked for, handed out once; what was not asked ahead, or asked at another ratio,
// is decoded as always. A named bitmap knows its size before it is decoded.
TEST(ArtManifest, PicturesDecodedAheadAreTheLoadersOwn) {
    const size_t waiting = SkinImagesDecodedAhead();  // what other tests of this program left
    const int ids[] = {132, 139, 99999};
    PrefetchSkinImages(ids, 2.0);
    PrefetchSkinImages(ids, 2.0);  // asked twice: decoded once, no second entry left behind
    FinishSkinPrefetch();          // the decoding is over; the pictures still wait to be taken
    EXPECT_EQ(SkinImagesDecodedAhead(), waiting + 2);
    const QImage ahead = LoadSkinImage(132, 2.0);
    const QImage again = LoadSkinImage(132, 2.0);
    ASSERT_FALSE(ahead.isNull());
    EXPECT_DOUBLE_EQ(ahead.devicePixelRatio(), 2.0);
    EXPECT_EQ(ahead.size(), QSize(1728, 1464));
    EXPECT_EQ(ahead, again);
    EXPECT_NE(ahead.cacheKey(), again.cacheKey());
    EXPECT_EQ(SkinImagesDecodedAhead(), waiting + 1);  // 139 at ratio 2
    // Asked at ratio 1 (the screen was not what the prefetch thought): the 1x picture, and
    // the 2x one decoded ahead no longer waits.
    EXPECT_EQ(LoadSkinImage(139, 1.0).size(), QSize(126, 144));
    EXPECT_EQ(SkinImagesDecodedAhead(), waiting);
    EXPECT_EQ(LoadSkinImage(139, 2.0).size(), QSize(252, 288));
    EXPECT_TRUE(LoadSkinImage(99999, 2.0).isNull());

    CKsBitmap bitmap;
    EXPECT_FALSE(bitmap.LoadBitmap(99999));
    EXPECT_TRUE(bitmap.IsNull());
    ASSERT_TRUE(bitmap.LoadBitmap(133));
    EXPECT_FALSE(bitmap.IsNull());
    EXPECT_EQ(bitmap.GetBitmapSize(), QSize(1024, 768));
    EXPECT_EQ(bitmap.Image(), LoadSkinImage(133));
    QImage scaled(2048, 1536, QImage::Format_RGB32);
    scaled.setDevicePixelRatio(2.0);
    QPainter dc(&scaled);
    ASSERT_TRUE(bitmap.DrawBitmap(dc, 0, 0));
    dc.end();
    EXPECT_EQ(scaled, LoadSkinImage(133, 2.0));
}

TEST(ArtManifest, StripsShowFourDistinctStates) {
    for (const ArtEntry& e : ArtManifest()) {
        if (ArtFaceCount(e.kind) != 4) continue;
        const auto faces = LoadStripImages(e.id, true);
        for (int a = 0; a < 4; ++a) {
            ASSERT_FALSE(faces[a].isNull()) << "bitmap " << e.id;
            for (int b = a + 1; b < 4; ++b) EXPECT_NE(faces[a], faces[b]) << "bitmap " << e.id << " faces " << a << "/" << b;
        }
    }
}

TEST(ArtManifest, SkinAreasLieOnTheirPages) {
    QSet<int> skinsWithAreas;
    for (const SkinArea& a : SkinAreas()) {
        const ArtEntry* e = FindArt(a.skinId);
        ASSERT_NE(e, nullptr) << a.skinId;
        EXPECT_EQ(e->kind, ArtKind::PageSkin) << a.skinId;
        EXPECT_TRUE(a.left >= 0 && a.top >= 0 && a.left < a.right && a.top < a.bottom && a.right <= e->width &&
                    a.bottom <= e->height)
            << "skin " << a.skinId << " area at " << a.left << "," << a.top;
        skinsWithAreas.insert(a.skinId);
    }
    for (const ArtEntry& e : ArtManifest())
        if (e.kind == ArtKind::PageSkin) {
            EXPECT_TRUE(skinsWithAreas.contains(e.id)) << "skin " << e.id << " is bare";
        }
}

TEST(ArtManifest, SelectionMarkerIsTransparentAroundItsTick) {
    const QImage check = LoadSkinImage(194);
    ASSERT_FALSE(check.isNull());
    const QColor key(192, 192, 192);
    EXPECT_EQ(check.pixelColor(0, 0), key);
    EXPECT_EQ(check.pixelColor(39, 39), key);
    int tick = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) tick += check.pixelColor(x, y) != key;
    EXPECT_GT(tick, 100);  // the tick itself
}

// A VS study page in the main window, put together from the resources as the program does.
TEST(ArtScreenshot, StudyPageInTheMainWindow) {
    QWidget window;
    window.setFixedSize(1024, 768);
    CKsBitmap back, skin, right;
    ASSERT_TRUE(back.LoadBitmap(133));
    ASSERT_TRUE(skin.LoadBitmap(132));
    ASSERT_TRUE(right.LoadBitmap(197));
    const QImage composed = [&] {
        QImage img(1024, 768, QImage::Format_RGB32);
        QPainter p(&img);
        back.DrawBitmap(p, 0, 0);
        skin.DrawBitmap(p, 151, 27);
        return img;
    }();
    QPalette pal;
    pal.setBrush(QPalette::Window, QPixmap::fromImage(composed));
    window.setPalette(pal);
    window.setAutoFillBackground(true);

    struct Placed {
        int id, resId, x, y;
    };
    const Placed mainButtons[] = {{1008, 139, 15, 34},  {1009, 136, 15, 70},  {1010, 138, 15, 106},
                                  {1011, 134, 15, 142}, {1012, 137, 15, 178}, {1013, 135, 15, 214},
                                  {1014, 142, 15, 263}, {1015, 140, 15, 300}, {1016, 141, 15, 337},
                                  {1055, 259, 20, 585}, {1001, 143, 975, 2},  {1000, 144, 994, 2}};
    const Placed pageButtons[] = {
        {1027, 160, 12, 676},  {1028, 150, 46, 676},  {1031, 191, 80, 676},  {1029, 159, 114, 676},
        {1030, 152, 148, 676}, {1032, 151, 12, 700},  {1034, 164, 144, 700}, {1035, 147, 326, 676},
        {1009, 157, 368, 676}, {1010, 154, 409, 676}, {1011, 156, 450, 676}, {1012, 161, 491, 676},
        {1013, 146, 532, 676}, {1036, 162, 573, 676}, {1014, 148, 664, 683}, {1015, 158, 712, 683},
        {1016, 163, 761, 683}, {1017, 153, 810, 683}, {1037, 166, 815, 669}};
    std::vector<CKsImgButton*> buttons;
    for (const Placed& b : mainButtons) {
        auto* btn = new CKsImgButton(&window, b.id);
        ASSERT_TRUE(btn->LoadStripAt(b.resId, b.x, b.y, true)) << b.resId;
        buttons.push_back(btn);
    }
    QWidget* page = new QWidget(&window);
    page->setGeometry(151, 27, 864, 732);
    for (const Placed& b : pageButtons) {
        auto* btn = new CKsImgButton(page, b.id);
        ASSERT_TRUE(btn->LoadStripAt(b.resId, b.x, b.y, true)) << b.resId;
        buttons.push_back(btn);
    }
    for (int n = 1; n <= 9; ++n) {
        auto* btn = new CKsImgButton(page, 1017 + n);
        ASSERT_TRUE(btn->LoadStripAt(149, 687 + 19 * (n - 1), 711, true));
        btn->SetHighlight(n == 5);
    }
    buttons[0]->SetHighlight(true);   // VS is open
    buttons[6]->SetHighlight(true);   // on its study page
    buttons.back()->EnableButton(false);
    auto* volume = new CBitmapSlider(page, 1048);
    volume->move(206, 707);
    ASSERT_TRUE(volume->SetChannelBitmaps(219, 220, false, QColor()));
    ASSERT_TRUE(volume->SetThumbBitmaps(221, 218, false, QColor()));
    volume->SetRange(0, 100);
    volume->SetPos(60);
    EXPECT_EQ(volume->size(), QSize(91, 12));

    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    CKsImgButton* playButton = nullptr;
    for (CKsImgButton* b : buttons)
        if (b->parentWidget() == page && b->GetDlgCtrlID() == 1011) playButton = b;
    ASSERT_NE(playButton, nullptr);
    QTest::mouseMove(&window, QPoint(5, 400));
    QTest::mouseMove(playButton, QPoint(20, 20));  // hover over Play
    const QImage shot = window.grab().toImage();
    shot.save("/tmp/zel_study_page.png");
    ASSERT_EQ(shot.size(), QSize(1024, 768));
    // the Play button shows its hover face at its place on the page
    const auto play = LoadStripImages(156, true);
    EXPECT_EQ(shot.pixelColor(151 + 450 + 20, 27 + 676 + 21), play[1].pixelColor(20, 21));
    // the VS module button is highlighted: its pressed face
    const auto vs = LoadStripImages(139, true);
    EXPECT_EQ(shot.pixelColor(15 + 60, 34 + 18), vs[2].pixelColor(60, 18));
    // the skin shows where no control is
    EXPECT_EQ(shot.pixelColor(151 + 400, 27 + 300), skin.Image().pixelColor(400, 300));
}

}  // namespace

namespace {

// An LS test page: tabs on the skin, a chosen answer with the selection marker and the
// right mark on its card.
TEST(ArtScreenshot, TestPageWithMarks) {
    CKsBitmap skin, mark, check;
    ASSERT_TRUE(skin.LoadBitmap(236));
    ASSERT_TRUE(mark.LoadBitmap(197));
    ASSERT_TRUE(check.LoadBitmap(194));
    QImage page(864, 732, QImage::Format_RGB32);
    {
        QPainter p(&page);
        skin.DrawBitmap(p, 0, 0);
        mark.DrawBitmap(p, 743, 35);
        // choice 2's number cell starts 10 pixels inside its row (24, 318) and is 50 wide;
        // the marker is centred in it and shifted 10 pixels left
        const int cellX = 24 + 10, cellY = 318;
        check.DrawTransparent(p, cellX + (50 - 40) / 2 - 10, cellY + (108 - 40) / 2, QColor(192, 192, 192));
        p.setPen(Qt::white);
        p.setFont(QFont("NanumGothic", 20, QFont::Bold));
        p.drawText(QRect(cellX, 210, 50, 108), Qt::AlignCenter, "1.");
        p.drawText(QRect(cellX + 50, 210, 700, 108), Qt::AlignVCenter, "apple");
    }
    QWidget host;
    host.setFixedSize(864, 732);
    std::vector<CKsImgButton*> tabs;
    for (int k = 0; k < 5; ++k) {
        auto* tab = new CKsImgButton(&host, 1038 + k);
        ASSERT_TRUE(tab->LoadStripAt(212 + k, 8 + 76 * k, 0, true));
        tabs.push_back(tab);
    }
    tabs[1]->SetHighlight(true);
    tabs[4]->EnableButton(false);
    QPalette pal;
    pal.setBrush(QPalette::Window, QPixmap::fromImage(page));
    host.setPalette(pal);
    host.setAutoFillBackground(true);
    const QImage shot = host.grab().toImage();
    shot.save("/tmp/zel_test_page.png");
    // the key colour never reaches the page
    for (int y = 318; y < 426; ++y)
        for (int x = 24; x < 100; ++x) ASSERT_NE(shot.pixelColor(x, y), QColor(192, 192, 192)) << x << "," << y;
    // the mark's card corner is the page around it
    EXPECT_EQ(shot.pixelColor(743, 35), skin.Image().pixelColor(743, 35));
    // the highlighted tab shows its pressed face
    EXPECT_EQ(shot.pixelColor(84 + 38, 12), LoadStripImages(213, true)[2].pixelColor(38, 12));
}

}  // namespace
