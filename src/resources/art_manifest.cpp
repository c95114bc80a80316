// The artwork manifest: one row per bitmap resource of the program.
#include "resources/art_manifest.h"

#include <algorithm>
#include <array>

namespace {

using K = ArtKind;
using G = ArtGround;

// Two constant tables describe the program's bitmaps and the page layouts drawn on them, and four
// free functions give read access. An art row holds a resource id, the bitmap's width and height,
// its kind, a label and a ground; an area row starts with the id of the page skin it belongs to,
// which links the tables. A caller can walk either table whole or look up one bitmap by id, then
// ask how many faces its kind carries to cut the height into button states. Nothing here is
// modified at run time, so no call order is needed.
constexpr ArtEntry kArt[] = {
    // Main window
    {133, 1024, 768, K::MainBackground, "ZelStudy", G::Side},
    {134, 126, 144, K::ModuleButton, "W & S\nWriting & Speaking", G::Side},
    {135, 126, 144, K::ModuleButton, "L & C\nListening & Comprehension", G::Side},
    {136, 126, 144, K::ModuleButton, "L & S\nListening & Speaking", G::Side},
    {137, 126, 144, K::ModuleButton, "R & C\nReading Comprehension", G::Side},
    {138, 126, 144, K::ModuleButton, "S & S\nSentence & Speaking", G::Side},
    {139, 126, 144, K::ModuleButton, "V & S\nVocabulary & Speaking", G::Side},
    {140, 126, 148, K::PageButton, "Test", G::Side},
    {141, 126, 148, K::PageButton, "Recording", G::Side},
    {142, 126, 148, K::PageButton, "Study", G::Side},
    {285, 126, 148, K::PageButton, "Lecture", G::Side},
    {286, 126, 148, K::PageButton, "Revision", G::Side},
    {287, 126, 148, K::PageButton, "1st Draft", G::Side},
    {288, 126, 148, K::PageButton, "Comprehension\nCheck-up", G::Side},
    {143, 19, 76, K::TitleButton, "_", G::Caption},
    {144, 19, 76, K::TitleButton, "X", G::Caption},
    {259, 121, 660, K::DictionaryButton, "사전\nDictionary", G::Side},
    {194, 40, 40, K::ChoiceCheck, "", G::Panel},
    // 120 wide: the LS test page draws them at x 743 of its 864.
    {196, 120, 132, K::WrongMark, "X", G::Panel},
    {197, 120, 132, K::RightMark, "O", G::Panel},
    {193, 131, 29, K::ListRow, "", G::Row},

    // Page skins
    {132, 864, 732, K::PageSkin, "Vocabulary & Speaking - Study", G::Page},
    {227, 864, 732, K::PageSkin, "Vocabulary & Speaking - Test", G::Page},
    {175, 864, 732, K::PageSkin, "Vocabulary & Speaking - Recording", G::Page},
    {198, 864, 732, K::PageSkin, "Listening & Speaking - Study", G::Page},
    {236, 864, 732, K::PageSkin, "Listening & Speaking - Test", G::Page},
    {235, 864, 732, K::PageSkin, "Listening & Speaking - Recording", G::Page},
    {316, 864, 732, K::PageSkin, "Sentence & Speaking - Lecture", G::Page},
    {262, 864, 732, K::PageSkin, "Sentence & Speaking - Study", G::Page},
    {263, 864, 732, K::PageSkin, "Sentence & Speaking - Test", G::Page},
    {261, 864, 732, K::PageSkin, "Sentence & Speaking - Recording", G::Page},
    {293, 864, 732, K::PageSkin, "Writing & Speaking - Check-up", G::Page},
    {292, 864, 732, K::PageSkin, "Writing & Speaking - 1st Draft", G::Page},
    {291, 864, 732, K::PageSkin, "Writing & Speaking - Revision", G::Page},
    {290, 864, 732, K::PageSkin, "Writing & Speaking - Recording", G::Page},
    {307, 864, 732, K::PageSkin, "Reading Comprehension", G::Page},

    // VS study page
    {160, 34, 84, K::Button, "속도", G::Page},
    {150, 34, 84, K::Button, "단어간", G::Page},
    {191, 34, 84, K::Button, "단어내", G::Page},
    {159, 34, 84, K::Button, "반복", G::Page},
    {152, 34, 84, K::Button, "그룹", G::Page},
    {151, 38, 84, K::Button, "<-", G::Page},
    {164, 38, 84, K::Button, "->", G::Page},
    {147, 42, 168, K::Button, "Auto", G::Page},
    {157, 41, 168, K::Button, "<<", G::Page},
    {154, 41, 168, K::Button, "||", G::Page},
    {156, 41, 168, K::Button, "Play", G::Page},
    {161, 41, 168, K::Button, "ㅁ", G::Page},
    {146, 41, 168, K::Button, ">>", G::Page},
    {162, 42, 168, K::Button, "TTS", G::Page},
    {148, 47, 84, K::Button, "사전", G::Page},
    {158, 47, 84, K::Button, "따라읽기", G::Page},
    {163, 47, 84, K::Button, "깜박임", G::Page},
    {153, 47, 84, K::Button, "move", G::Page},
    {166, 44, 56, K::Button, "환경설정", G::Page},
    {149, 17, 68, K::CheckButton, "", G::Page},
    {218, 12, 12, K::SliderThumbActive, "", G::Page},
    {221, 12, 12, K::SliderThumb, "", G::Page},
    {219, 91, 12, K::SliderTrack, "", G::Page},
    {220, 91, 12, K::SliderTrackActive, "", G::Page},

    // VS test page
    {177, 76, 100, K::TabButton, "Test1", G::Page},
    {178, 76, 100, K::TabButton, "Test2", G::Page},
    {179, 76, 100, K::TabButton, "Test3", G::Page},
    {180, 76, 100, K::TabButton, "Test4", G::Page},
    {176, 76, 100, K::TabButton, "Test5", G::Page},
    {174, 41, 168, K::Button, "<-", G::Page},
    {173, 41, 168, K::Button, "->", G::Page},
    {226, 41, 168, K::Button, "Play", G::Page},
    {225, 41, 168, K::Button, "OK", G::Page},
    {172, 38, 84, K::Button, "<-", G::Page},
    {170, 38, 84, K::Button, "->", G::Page},
    {169, 17, 68, K::CheckButton, "sound", G::Page},

    // VS recording page
    {189, 41, 164, K::Button, "Read", G::Page},
    {190, 41, 164, K::Button, "Rec", G::Page},
    {188, 41, 164, K::Button, "<-", G::Page},
    {185, 41, 164, K::Button, "->", G::Page},
    {184, 41, 164, K::Button, "Auto", G::Page},
    {260, 41, 168, K::Button, "완료", G::Page},
    {187, 41, 168, K::Button, "Play", G::Page},
    {186, 41, 168, K::Button, "Pause", G::Page},
    {183, 41, 168, K::Button, "Stop", G::Page},

    // LS study page
    {212, 76, 100, K::TabButton, "Topic1", G::Page},
    {213, 76, 100, K::TabButton, "Topic2", G::Page},
    {214, 76, 100, K::TabButton, "Topic3", G::Page},
    {215, 76, 100, K::TabButton, "Topic4", G::Page},
    {216, 76, 100, K::TabButton, "Topic5", G::Page},
    {199, 51, 188, K::Button, "학습완료", G::Page},
    {206, 41, 164, K::Button, "<-", G::Page},
    {204, 41, 164, K::Button, "Pause", G::Page},
    {205, 41, 164, K::Button, "Play", G::Page},
    {211, 41, 164, K::Button, "Stop", G::Page},
    {203, 41, 164, K::Button, "->", G::Page},
    {202, 38, 96, K::Button, "mp3", G::Page},
    {210, 38, 96, K::Button, "어휘", G::Page},
    {200, 38, 96, K::Button, "연속", G::Page},
    {207, 38, 96, K::Button, "인쇄", G::Page},
    // The repeat count's stepper: faces of their own, unlike the sentence arrows.
    {201, 38, 84, K::Button, "-", G::Page},
    {208, 38, 84, K::Button, "+", G::Page},
    {231, 11, 16, K::SliderThumbActive, "", G::Page},
    {234, 11, 16, K::SliderThumb, "", G::Page},
    {232, 397, 16, K::SliderTrack, "", G::Page},
    {233, 397, 16, K::SliderTrackActive, "", G::Page},

    // LS test page
    {238, 42, 168, K::Button, "Auto", G::Page},
    {241, 41, 168, K::Button, "<-", G::Page},
    {239, 41, 168, K::Button, "->", G::Page},
    {240, 41, 168, K::Button, "Play", G::Page},
    {242, 66, 144, K::Button, "지문보기", G::Page},

    // LS recording page
    {255, 41, 164, K::Button, "Read", G::Page},
    {256, 41, 164, K::Button, "Rec", G::Page},
    {254, 41, 164, K::Button, "<-", G::Page},
    {251, 41, 164, K::Button, "->", G::Page},
    {249, 41, 164, K::Button, "Auto", G::Page},
    {257, 66, 144, K::Button, "문장보기", G::Page},
    {250, 41, 168, K::Button, "녹음완료", G::Page},
    {253, 41, 168, K::Button, "Play", G::Page},
    {252, 41, 168, K::Button, "Pause", G::Page},
    {248, 41, 168, K::Button, "Stop", G::Page},

    // SS study page
    {276, 66, 144, K::Button, "Confirm", G::Page},
    {279, 42, 168, K::Button, "Read", G::Page},
    {278, 41, 168, K::Button, "<-", G::Page},
    {277, 41, 168, K::Button, "->", G::Page},

    // SS test page
    {281, 66, 144, K::Button, "Confirm", G::Page},
    {274, 88, 144, K::Button, "->", G::Page},
    {283, 40, 156, K::Button, "OK", G::Page},

    // SS recording page (Read is bitmap 189, shared with the VS recording page)
    {272, 41, 168, K::Button, "Rec", G::Page},
    {271, 41, 164, K::Button, "<-", G::Page},
    {268, 41, 164, K::Button, "->", G::Page},
    {266, 42, 168, K::Button, "Auto", G::Page},
    {267, 41, 168, K::Button, "완료", G::Page},
    {270, 41, 168, K::Button, "Play", G::Page},
    {269, 41, 168, K::Button, "Pause", G::Page},
    {264, 41, 168, K::Button, "Stop", G::Page},

    // WS pages (Play 187 is shared with the VS recording page)
    {289, 66, 144, K::Button, "Confirm", G::Page},
    {322, 135, 152, K::Button, "Reading Passage", G::Page},
    {294, 131, 152, K::Button, "1st Draft", G::Page},
    {298, 128, 152, K::Button, "Self-Revision", G::Page},
    {299, 131, 152, K::Button, "Teacher-Revision", G::Page},
    {296, 137, 152, K::Button, "Feedback", G::Page},
    {297, 41, 168, K::Button, "OK", G::Page},
    {295, 66, 144, K::Button, "Confirm", G::Page},
    {305, 41, 168, K::Button, "Rec", G::Page},
    {306, 66, 144, K::Button, "문장보기", G::Page},
    {300, 137, 152, K::Button, "Teacher-Revision", G::Page},
    {302, 41, 168, K::Button, "완료", G::Page},
    {304, 41, 168, K::Button, "Play", G::Page},
    {303, 41, 168, K::Button, "Pause", G::Page},
    {301, 41, 168, K::Button, "Stop", G::Page},

    // Recording pages: the compare view's button (VS, LS, SS, WS)
    {330, 72, 168, K::Button, "원어민과\n비교", G::Page},

    // Spare pieces of the same families that no page places at present.
    {171, 42, 168, K::Button, "Auto", G::Page},
    {273, 66, 144, K::Button, "Confirm", G::Page},
    {237, 76, 100, K::TabButton, "Step1", G::Page},
    {243, 76, 100, K::TabButton, "Step2", G::Page},
    {244, 76, 100, K::TabButton, "Step3", G::Page},
    {245, 76, 100, K::TabButton, "Step4", G::Page},
    {246, 76, 100, K::TabButton, "Step5", G::Page},
};

using A = AreaKind;

// After the skin id come left, top, right and bottom in pixels of the 864 x 732 page, with right
// and bottom exclusive: the control bar 0, 666, 864, 732 ends exactly at the page's edges and is
// 66 high. Areas may overlap, since wells and slots lie inside the control bar, and the bar stands
// ahead of them in its skin's rows; keep that order, or code painting in table order would cover
// them. Slots match their slider track: 10, 674, 407, 690 gives 397 x 16, the size of bitmaps 232
// and 233. An empty label means the area has no caption text.
constexpr SkinArea kAreas[] = {
    // VS study
    {132, 0, 666, 864, 732, A::ControlBar, ""},
    {132, 20, 10, 723, 656, A::Panel, ""},
    {132, 743, 12, 858, 174, A::Picture, ""},
    {132, 733, 225, 864, 660, A::WordList, "단어"},
    {132, 51, 700, 143, 721, A::Well, ""},
    {132, 188, 679, 301, 700, A::LightWell, ""},
    {132, 206, 707, 297, 719, A::Slot, ""},
    // VS test
    {227, 0, 0, 864, 25, A::TabRow, ""},
    {227, 0, 666, 864, 732, A::ControlBar, ""},
    {227, 14, 34, 721, 241, A::Panel, ""},
    {227, 14, 265, 721, 361, A::ChoiceRow, ""},
    {227, 14, 364, 721, 460, A::ChoiceRow, ""},
    {227, 14, 463, 721, 559, A::ChoiceRow, ""},
    {227, 14, 562, 721, 658, A::ChoiceRow, ""},
    {227, 740, 82, 863, 214, A::MarkCard, ""},
    {227, 741, 28, 862, 64, A::Well, "시간"},
    {227, 733, 259, 864, 665, A::WordList, "단어"},
    {227, 82, 686, 139, 713, A::Well, "문제"},
    {227, 226, 686, 291, 713, A::Well, "정답"},
    {227, 384, 686, 444, 713, A::Well, "오답"},
    {227, 772, 687, 817, 708, A::Well, ""},
    // VS recording
    {175, 0, 666, 864, 732, A::ControlBar, ""},
    {175, 20, 10, 723, 656, A::Panel, ""},
    {175, 740, 138, 862, 171, A::Well, "시간"},
    {175, 733, 225, 864, 660, A::WordList, "단어"},
    {175, 102, 690, 194, 710, A::Well, "진행"},
    // LS study
    {198, 0, 0, 864, 25, A::TabRow, ""},
    {198, 0, 666, 864, 732, A::ControlBar, ""},
    // The passage starts at y 40; the well reaches higher to hold the red corrections drawn
    // above the blanks of the first line.
    {198, 18, 28, 722, 657, A::Editor, ""},
    {198, 741, 33, 861, 181, A::Picture, ""},
    {198, 741, 230, 859, 659, A::Panel, "어휘"},
    // The slider above and the narrow gaps between the count boxes leave no room for a
    // label over each: one legend names the three in order.
    {198, 20, 700, 172, 720, A::Legend, "빈칸 · 정답 · 오답"},
    {198, 181, 700, 234, 720, A::Well, ""},
    {198, 253, 700, 302, 720, A::Well, ""},
    {198, 353, 700, 398, 720, A::Well, ""},
    {198, 773, 702, 809, 723, A::Well, ""},
    {198, 10, 674, 407, 690, A::Slot, ""},
    {198, 530, 715, 621, 727, A::Slot, ""},
    // LS test
    {236, 0, 0, 864, 25, A::TabRow, ""},
    {236, 0, 666, 864, 732, A::ControlBar, ""},
    {236, 24, 47, 711, 166, A::Panel, ""},
    {236, 24, 210, 840, 318, A::ChoiceRow, ""},
    {236, 24, 318, 840, 426, A::ChoiceRow, ""},
    {236, 24, 426, 840, 534, A::ChoiceRow, ""},
    {236, 24, 534, 840, 642, A::ChoiceRow, ""},
    {236, 743, 35, 864, 167, A::MarkCard, ""},
    {236, 53, 692, 107, 709, A::Well, "문제"},
    {236, 126, 692, 179, 709, A::Well, "정답"},
    {236, 224, 692, 270, 709, A::Well, "오답"},
    // LS recording
    {235, 0, 0, 864, 25, A::TabRow, ""},
    {235, 0, 666, 864, 732, A::ControlBar, ""},
    {235, 15, 35, 848, 655, A::Panel, ""},
    {235, 657, 13, 839, 52, A::Well, ""},
    {235, 105, 690, 192, 709, A::Well, "진행"},
    // SS lecture
    {316, 10, 8, 856, 723, A::Browser, ""},
    // SS study
    {262, 0, 666, 864, 732, A::ControlBar, ""},
    {262, 14, 15, 721, 174, A::Panel, ""},
    {262, 741, 39, 864, 171, A::MarkCard, ""},
    {262, 14, 251, 851, 413, A::Editor, ""},
    {262, 24, 443, 851, 655, A::Panel, ""},
    {262, 55, 693, 105, 710, A::Well, "문장"},
    {262, 129, 693, 270, 710, A::Well, "반복"},
    // SS test
    {263, 0, 666, 864, 732, A::ControlBar, ""},
    {263, 30, 30, 715, 159, A::Grid, ""},
    {263, 26, 222, 847, 295, A::ItemRow, ""},
    {263, 26, 305, 847, 378, A::ItemRow, ""},
    {263, 26, 388, 847, 461, A::ItemRow, ""},
    {263, 26, 471, 847, 544, A::ItemRow, ""},
    {263, 117, 633, 795, 658, A::Editor, "답 입력"},
    // SS recording
    {261, 0, 666, 864, 732, A::ControlBar, ""},
    {261, 15, 80, 848, 655, A::Panel, ""},
    {261, 649, 26, 838, 68, A::Well, "시간"},
    {261, 102, 690, 194, 710, A::Well, "진행"},
    // WS check-up
    {293, 0, 666, 864, 732, A::ControlBar, ""},
    // The text starts at y 20; the well reaches higher for the corrections of the first line.
    {293, 22, 3, 842, 648, A::Editor, ""},
    {293, 56, 692, 107, 709, A::Well, "빈칸"},
    {293, 130, 692, 179, 709, A::Well, "정답"},
    {293, 225, 692, 272, 709, A::Well, "오답"},
    // WS first draft
    {292, 0, 666, 864, 732, A::ControlBar, ""},
    {292, 13, 10, 852, 85, A::Panel, ""},
    {292, 13, 102, 852, 657, A::Editor, ""},
    // WS revision
    {291, 0, 666, 864, 732, A::ControlBar, ""},
    {291, 15, 13, 851, 522, A::Editor, ""},
    {291, 13, 546, 850, 653, A::Editor, ""},
    // WS recording
    {290, 0, 666, 864, 732, A::ControlBar, ""},
    {290, 18, 10, 849, 73, A::Panel, ""},
    {290, 18, 105, 849, 654, A::Editor, ""},
    // RC
    {307, 12, 10, 853, 720, A::Browser, ""},
};

}  // namespace

// The span views the table itself, with no copy. The array has static storage duration, so the
// span and pointers into it stay valid for the whole run. Rows are grouped by page and not sorted
// by id (288 is followed by 143), so a binary search over this span would fail. Heights cover the
// whole bitmap with its faces: a tab button of 76 x 100 holds four faces 25 high, which fits the
// 25-pixel tab row at the top of the tabbed skins.
std::span<const ArtEntry> ArtManifest() { return kArt; }

// Rows of one skin stand together, but the span covers all skins, so a caller wanting one page
// must filter on the skin id. The fifteen page skins of the art table all have at least one area
// here, and two of them, 316 and 307, have a single browser area and no control bar. Nothing at
// compile time ties the ids of the two tables together: a new skin needs its rows added to both,
// with the same id.
std::span<const SkinArea> SkinAreas() { return kAreas; }

// A linear scan that returns the first row with a matching id. Ids are unique in the table, and
// that must hold: a second row with the same id would never be found here, although it would still
// show up in the full span. This is why a bitmap used by several pages, such as 189 or 187, is
// listed once under one page and looked up from the others by the same id. The pointer refers to
// static data, so the caller must not free it and may keep it.
const ArtEntry* FindArt(int id) {
    // The loop variable has to be a reference. With a copy, the address returned below would point
    // at a local that is gone once the function returns, instead of at the table row.
    for (const ArtEntry& e : kArt)
        if (e.id == id) return &e;
    // Reached for an id without a row, for example 145, which falls in the gap between 144 and
    // 146. Callers have to test for null before reading a size or label.
    return nullptr;
}

// Tells how many equal faces are stacked in a bitmap of the given kind, so that the height of one
// face is the row's height divided by this count. Module button 134 is 144 high, giving 144 / 4 =
// 36; title button 143 is 19 x 76, giving square faces of 19 x 19. The count depends on the kind
// alone, so all bitmaps of a kind must share the same layout.
int ArtFaceCount(ArtKind kind) {
    switch (kind) {
    case ArtKind::Button:
    case ArtKind::ModuleButton:
    case ArtKind::PageButton:
    case ArtKind::TabButton:
    case ArtKind::CheckButton:
    case ArtKind::TitleButton:
    // The tall side button follows the same rule as the small ones: 660 / 4 = 165 per face.
    case ArtKind::DictionaryButton:
        // Rows of these kinds need a height divisible by four. The present ones all meet this; a
        // height of 150 would give 37 in integer division and leave two pixel rows over.
        return 4;
    // Backgrounds, page skins, marks, the choice check, the list row and the slider parts are
    // drawn whole. Sliders need no stacked faces because their active look is a separate bitmap
    // with its own kind, such as 218 beside 221. A kind newly added to the enum also lands here,
    // and the default label keeps compilers from warning about the unhandled value, so a new kind
    // with stacked faces must be added to the cases above.
    default:
        return 1;
    }
}
