// The program's artwork: every bitmap resource by number, with its size, the kind of
// picture it is and its caption. The generator draws from this table at build time and
// the loader checks what it hands out against it. No Qt here: the table is plain data.
#pragma once

#include <cstddef>
#include <span>

enum class ArtKind {
    MainBackground,  // the 1024 x 768 window background
    PageSkin,        // an 864 x 732 page background with the areas its page draws into
    Button,          // a push button: four faces stacked vertically
    ModuleButton,    // a module button of the main window (four faces)
    PageButton,      // a page button of the main window (four faces)
    TabButton,       // a topic or test tab at the top of a page (four faces)
    CheckButton,     // a small check box (four faces; pressed shows the tick)
    TitleButton,     // minimise and close on the caption strip (four faces)
    DictionaryButton,// the tall dictionary button of the main window (four faces)
    RightMark,       // the O mark of a right answer
    WrongMark,       // the X mark of a wrong answer
    ChoiceCheck,     // the selection marker, drawn with RGB(192, 192, 192) as transparent colour
    ListRow,         // one row behind the word list
    SliderThumb,     // slider thumb, normal
    SliderThumbActive,
    SliderTrack,     // slider track, normal
    SliderTrackActive,
};

// The colour around a picture's edges, so a plain copy blends with what lies under it.
enum class ArtGround { Page, Side, Caption, Panel, Row };

struct ArtEntry {
    int id;
    int width;
    int height;
    ArtKind kind;
    const char* caption;  // UTF-8; a second line after '\n' is a subtitle; may be empty
    ArtGround ground;
};

// What a page skin shows in a rectangle (page coordinates, right and bottom exclusive).
enum class AreaKind {
    Panel,      // a text or content panel
    Well,       // a small inset box for a value, counter or time
    LightWell,  // a pale inset box for a status text in a dark colour
    Picture,    // a picture frame
    WordList,   // the panel behind a word list
    Editor,     // a dark box behind an edit control, or behind text drawn in pure red
    Browser,    // the frame around an embedded web page
    ChoiceRow,  // one choice row with its number cell on the left
    ItemRow,    // one test item row with its number column
    Grid,       // a word-bank grid of 4 rows x 3 columns
    MarkCard,   // the card the right/wrong mark is drawn on
    TabRow,     // the strip of topic or test tabs
    ControlBar, // the strip of player buttons at the bottom
    Slot,       // the groove a slider sits in
    Legend,     // a caption, right-aligned in its box, naming the boxes to its right
};

struct SkinArea {
    int skinId;
    int left, top, right, bottom;
    AreaKind kind;
    const char* label;  // UTF-8 label drawn above the area; may be empty
};

std::span<const ArtEntry> ArtManifest();
std::span<const SkinArea> SkinAreas();

// The entry for a resource number, or nullptr.
const ArtEntry* FindArt(int id);

// Faces in a four-state strip (buttons of every kind); 1 for single pictures.
int ArtFaceCount(ArtKind kind);
