// Text controls and fonts: CP949 <-> Qt text, byte/position maps, fonts and presets,
// formatted and centred text drawing, the Enter-reporting edit, the rich edit's marks and
// word snapping, and the report list.
#include "ui/bitmap.h"
#include "ui/command_ids.h"
#include "ui/dialog.h"
#include "ui/edit.h"
#include "ui/font.h"
#include "ui/list_ctrl.h"
#include "ui/qt_text.h"
#include "ui/rich_edit.h"
#include "ui/text_draw.h"

#include "text/cp949.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QTextCursor>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The controls take and return CP949 bytes while the literals here are UTF-8, so Korean text goes
// through this before it is handed to a control or compared with its answer.
std::string K(const char* utf8) { return Utf8ToCp949(utf8); }

// Handling one posted event can post another, so the queue is run several times. There is no
// waiting between rounds: this serves posted messages, not timers.
void PumpPosted() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

TEST(QtText, Cp949RoundTrip) {
    const std::string cp = K("가나 abc 한글");
    EXPECT_EQ(FromCp949(cp), QString::fromUtf8("가나 abc 한글"));
    EXPECT_EQ(ToCp949(FromCp949(cp)), cp);
    // The snowman has no CP949 code, so it comes out as a single question mark and the text does
    // not come back the same.
    EXPECT_EQ(ToCp949(QString::fromUtf8("☃")), "?");
}

TEST(QtText, ByteOffsetsAndPositionsMapBothWays) {
    // "a" 1 byte, a Korean character 2 bytes, CR LF 2 bytes, "b" 1 byte: 6 bytes, 4 positions.
    const std::string text = "a" + K("한") + "\r\nb";
    QString shown;
    const CCp949PosMap map = CCp949PosMap::FromBytes(text, &shown);
    EXPECT_EQ(shown, QString::fromUtf8("a한\nb"));
    EXPECT_EQ(map.Positions(), 4);
    EXPECT_EQ(map.Bytes(), 6);
    // Each row gives a byte offset, the position when rounding down and the position when rounding
    // up. The two differ only inside a unit: byte 2 is the middle of the Korean character (1 or
    // 2), byte 4 lies between CR and LF (2 or 3). Offsets outside the text are clamped, -5 to 0
    // and 99 to 4.
    const struct {
        int byte, pos, posUp;
    } cases[] = {{0, 0, 0}, {1, 1, 1}, {2, 1, 2}, {3, 2, 2}, {4, 2, 3}, {5, 3, 3}, {6, 4, 4}, {-5, 0, 0}, {99, 4, 4}};
    for (const auto& c : cases) {
        EXPECT_EQ(map.ByteToPos(c.byte), c.pos) << c.byte;
        EXPECT_EQ(map.ByteToPos(c.byte, true), c.posUp) << c.byte;
    }
    // Position 2 lies after "a" and the Korean character, 1 + 2 = 3 bytes; position 3 lies after
    // the line break as well, 3 + 2 = 5.
    EXPECT_EQ(map.PosToByte(2), 3);
    EXPECT_EQ(map.PosToByte(3), 5);

    // The same text as a Qt document reads: typed line breaks come back as CR LF.
    std::string back;
    const CCp949PosMap fromShown = CCp949PosMap::FromShown(shown, &back);
    EXPECT_EQ(back, text);
    EXPECT_EQ(fromShown.PosToByte(3), 5);

    // A lead byte at the end of the text is one bad byte, one position.
    QString bad;
    const CCp949PosMap broken = CCp949PosMap::FromBytes(std::string("x\xB0", 2), &bad);
    EXPECT_EQ(broken.Positions(), 2);
    EXPECT_EQ(bad.size(), 2);
}

TEST(Fonts, FacesMapToInstalledFamilies) {
    // The look-up ignores case, as "Arial" and "arial" show, and a face without a mapping, here
    // "Courier", comes back under its own name.
    const struct {
        const char* face;
        const char* family;
    } cases[] = {{"바탕", "NanumMyeongjo"}, {"굴림", "NanumGothic"}, {"굴림체", "NanumGothicCoding"},
                 {"Arial", "Liberation Sans"}, {"arial", "Liberation Sans"}, {"Courier", "Courier"}};
    for (const auto& c : cases) EXPECT_EQ(FontFamilyForFace(K(c.face)), QString::fromLatin1(c.family)) << c.face;
    CZeFont font;
    EXPECT_EQ(font.LogFont().lfFaceName, K("바탕"));
    EXPECT_EQ(font.LogFont().lfHeight, 12);
    EXPECT_EQ(font.LogFont().lfQuality, 2);
    EXPECT_EQ(font.LogFont().lfPitchAndFamily, 0x12);
    // QFontInfo reports the font Qt really found, not the one asked for, so this fails on a
    // machine where the family is not installed.
    EXPECT_EQ(QFontInfo(font.GetFont()).family(), QStringLiteral("NanumMyeongjo"));
}

TEST(Fonts, SizePresets) {
    // Negative heights give the character height in pixels, so preset 1 with -53 must yield a
    // pixel size of 53. Only that preset is bold.
    const struct {
        int preset, height, weight;
    } cases[] = {{1, -53, 700}, {2, -40, 400}, {3, -34, 400}, {4, -29, 400}, {5, -24, 400}, {6, -18, 400}, {7, -13, 400}};
    for (const auto& c : cases) {
        // The font starts with another face, height and colour, so the checks below prove that a
        // preset replaces the face and height and clears the colour to an invalid one.
        CZeFont font(K("굴림"), 9);
        font.m_crText = QColor(1, 2, 3);
        ASSERT_TRUE(font.SetSizePreset(nullptr, c.preset)) << c.preset;
        EXPECT_EQ(font.LogFont().lfHeight, c.height) << c.preset;
        EXPECT_EQ(font.LogFont().lfWeight, c.weight) << c.preset;
        EXPECT_EQ(font.LogFont().lfFaceName, K("바탕"));
        EXPECT_FALSE(font.m_crText.isValid());
        EXPECT_EQ(font.GetFont().pixelSize(), -c.height);
        EXPECT_EQ(font.GetFont().bold(), c.weight == 700);
    }
    // Presets run from 1 to 7. Just outside that range the call returns false and must leave the
    // font as it was, here height 9 and the first face.
    for (int preset : {0, 8, -1}) {
        CZeFont font(K("굴림"), 9);
        EXPECT_FALSE(font.SetSizePreset(nullptr, preset));
        EXPECT_EQ(font.LogFont().lfHeight, 9);
        EXPECT_EQ(font.LogFont().lfFaceName, K("굴림"));
    }
}

TEST(Fonts, SetFontExAndFaceAndHeight) {
    CZeFont font;
    font.SetFontEx(-20, true, K("굴림"), QColor(255, 0, 0));
    EXPECT_EQ(font.LogFont().lfWeight, 700);
    EXPECT_EQ(font.LogFont().lfFaceName, K("굴림"));
    EXPECT_EQ(font.m_crText, QColor(255, 0, 0));
    font.SetFontEx(-22, false);  // no face: keeps the face
    EXPECT_EQ(font.LogFont().lfFaceName, K("굴림"));
    EXPECT_EQ(font.LogFont().lfWeight, 400);
    // A negative height becomes the pixel size without its sign, -15 giving 15, unlike the
    // positive height below.
    font.SetFaceAndHeight("Arial", -15);
    EXPECT_EQ(font.GetFont().pixelSize(), 15);
    EXPECT_EQ(QFontInfo(font.GetFont()).family(), QStringLiteral("Liberation Sans"));
    // A positive height is the whole cell: the characters are made to fit it.
    font.SetFaceAndHeight(K("바탕"), 20);
    // Compared with "at most" because line heights move in steps with the font size, and no size
    // may give exactly 20.
    EXPECT_LE(QFontMetrics(font.GetFont()).height(), 20);
}

TEST(TextDraw, FormatFlagsMapToQt) {
    // Every bit of "must" has to be set and no bit of "mustNot". DT_LEFT is zero in Win32, so its
    // row shows the defaults: prefix characters are handled unless DT_NOPREFIX turns that off. A
    // zero "mustNot" forbids nothing.
    const struct {
        unsigned dt;
        int must, mustNot;
    } cases[] = {
        {DT_CENTER | DT_VCENTER | DT_SINGLELINE, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine, Qt::TextWordWrap},
        {DT_VCENTER, Qt::AlignTop, Qt::AlignVCenter},  // vertical centring needs single-line
        {DT_RIGHT | DT_WORDBREAK, Qt::AlignRight | Qt::TextWordWrap, Qt::TextSingleLine},
        {DT_LEFT, Qt::TextShowMnemonic, 0},
        {DT_NOPREFIX, Qt::AlignLeft, Qt::TextShowMnemonic},
    };
    for (const auto& c : cases) {
        const int f = QtTextFlags(c.dt);
        EXPECT_EQ(f & c.must, c.must) << c.dt;
        EXPECT_EQ(f & c.mustNot, 0) << c.dt;
    }
    // CR LF and a lone CR each become one newline. In single-line mode the pair becomes one space,
    // not two, so the words on both sides stay apart.
    EXPECT_EQ(TextForDrawing("a\r\nb\rc", 0), QStringLiteral("a\nb\nc"));
    EXPECT_EQ(TextForDrawing("a\r\nb", DT_SINGLELINE), QStringLiteral("a b"));
}

TEST(TextDraw, CentredTextSitsInTheMiddle) {
    // A font whose line is 16 pixels high, in a rectangle 100 pixels high: 42 from the top.
    CZeFont font;
    int pixels = 0;
    // Line heights depend on the installed font, so the size is searched for rather than fixed.
    // The loop stops as soon as a size fits, which leaves the font set to that size for the
    // drawing below.
    for (int px = 6; px < 40 && pixels == 0; ++px) {
        font.SetFaceAndHeight("Arial", -px);
        if (QFontMetrics(font.GetFont()).height() == 16) pixels = px;
    }
    ASSERT_GT(pixels, 0) << "no font size with a 16 pixel line";
    QImage img(300, 140, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    font.m_crText = QColor(0, 0, 0);
    // The top is the rectangle's top plus half the spare height. The second row gives 20 + (100 -
    // 16) / 2 = 62; the third has one spare pixel, and 1 / 2 rounds down to 0.
    const struct {
        QRect rect;
        bool centreH;
    } cases[] = {{QRect(0, 0, 300, 100), false}, {QRect(10, 20, 200, 100), true}, {QRect(0, 0, 300, 17), false}};
    for (const auto& c : cases) {
        const QRect drawn = font.DrawTextCentred(p, "Word", c.rect, DT_SINGLELINE, c.centreH);
        EXPECT_EQ(drawn.height(), 16);
        EXPECT_EQ(drawn.top(), c.rect.top() + (c.rect.height() - 16) / 2);
        const int w = QFontMetrics(font.GetFont()).horizontalAdvance(QStringLiteral("Word"));
        // One pixel of tolerance, since an odd spare width can be halved either way.
        if (c.centreH) EXPECT_NEAR(drawn.left(), c.rect.left() + (c.rect.width() - w) / 2, 1);
        else EXPECT_EQ(drawn.left(), c.rect.left());
    }
    // The worked number (100 - 16) / 2 = 42 stands beside the formula above, so that a mistake in
    // the formula cannot hide one in the drawing.
    EXPECT_EQ(font.DrawTextCentred(p, "Word", QRect(0, 0, 300, 100), DT_SINGLELINE, false).top(), 42);
}

TEST(TextDraw, ScreenshotOfPresetsAndFormats) {
    QImage img(864, 420, QImage::Format_RGB32);
    img.fill(QColor(245, 248, 252));
    QPainter p(&img);
    int y = 4;
    for (int preset = 1; preset <= 7; ++preset) {
        CZeFont font;
        font.SetSizePreset(nullptr, preset);
        // The colour has to be set after the preset, because SetSizePreset clears it.
        font.m_crText = QColor(30, 50, 90);
        const QRect r = font.DrawTextColoured(p, K("단어 Word ") + std::to_string(preset), QRect(10, y, 500, 80),
                                              DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
        EXPECT_FALSE(r.isEmpty());
        // The returned rectangle is the space the text took, so adding its height stacks the
        // samples whatever their size.
        y += r.height();
    }
    CZeFont body(K("굴림"), -16);
    body.m_crText = QColor(120, 20, 20);
    p.drawRect(QRect(540, 10, 300, 120));
    body.DrawTextColoured(p, K("줄바꿈이 되는 긴 문장입니다. A long sentence that wraps at words."), QRect(540, 10, 300, 120),
                          DT_CENTER | DT_WORDBREAK);
    p.drawRect(QRect(540, 150, 300, 60));
    body.DrawTextCentred(p, K("가운데 Centre"), QRect(540, 150, 300, 60), DT_SINGLELINE, true);
    // The painter is ended first, so that the image is finished before it is saved and its pixels
    // are read.
    p.end();
    img.save(QStringLiteral("/tmp/ui_text_fonts.png"));
    // Ink landed inside the centred box, and not at its corners.
    bool ink = false;
    // The scan stays one pixel inside the frame drawn at x 540 and 840 and y 150 and 210, so that
    // the black outline is not taken for text. The background's red is 245 and the text's 120; a
    // red below 200 therefore also catches strokes softened by smoothing.
    for (int x = 541; x < 839 && !ink; ++x)
        for (int yy = 151; yy < 209 && !ink; ++yy) ink = QColor(img.pixel(x, yy)) == QColor(120, 20, 20) || qRed(img.pixel(x, yy)) < 200;
    EXPECT_TRUE(ink);
}

// Records messages in order of arrival instead of acting on them, so a test can check which
// notices a child control sends, with what parameters and when.
class CMessagePage : public CZeDialog {
public:
    qintptr OnMessage(unsigned msg, quintptr w, qintptr l) override {
        got.push_back({msg, w, l});
        return 0;
    }
    struct Msg {
        unsigned msg;
        quintptr w;
        qintptr l;
    };
    std::vector<Msg> got;
};

TEST(Edit, EnterPostsBothNoticesAndInsertsNothing) {
    CMessagePage page;
    page.resize(400, 100);
    CZeEdit edit;
    ASSERT_TRUE(edit.CreateEdit(WS_VISIBLE | ES_CENTER, QRect(10, 10, 200, 24), &page, 0xFFF1));
    EXPECT_EQ(page.GetDlgItem(0xFFF1), &edit);
    edit.SetWindowText("answer");
    // Key_Return is the main key and Key_Enter the one on the keypad; both must be reported alike.
    for (int key : {int(Qt::Key_Return), int(Qt::Key_Enter)}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QStringLiteral("\r"));
        QApplication::sendEvent(&edit, &press);
    }
    // sendEvent returns only after the key has been handled, so an empty list here means the
    // notices are still waiting in the event queue.
    EXPECT_TRUE(page.got.empty());  // posted, not sent
    PumpPosted();
    // Two keys with two notices each make four. For each key the first notice carries the edit's
    // pointer in its last parameter and the second carries zero there; the checks below read the
    // pair from the first key.
    ASSERT_EQ(page.got.size(), 4u);
    EXPECT_EQ(page.got[0].msg, WM_EDIT_ENTER_KEY);
    EXPECT_EQ(page.got[0].w, 1u);
    EXPECT_EQ(page.got[0].l, reinterpret_cast<qintptr>(&edit));
    EXPECT_EQ(page.got[1].msg, WM_EDIT_ENTER_CHAR);
    EXPECT_EQ(page.got[1].w, 1u);
    EXPECT_EQ(page.got[1].l, 0);
    EXPECT_EQ(edit.GetWindowText(), "answer");
    // Ordinary typing still reaches the text.
    QTextCursor end = edit.textCursor();
    // The caret is moved to the end explicitly, so the result does not depend on where
    // SetWindowText left it.
    end.movePosition(QTextCursor::End);
    edit.setTextCursor(end);
    QKeyEvent x(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QApplication::sendEvent(&edit, &x);
    EXPECT_EQ(edit.GetWindowText(), "answerx");
}

TEST(Edit, VisibilitySelectionAndTrimmedSelectedText) {
    CMessagePage page;
    CZeEdit edit;
    // Without WS_VISIBLE the edit starts hidden. The checks use isHidden, the widget's own state,
    // because the page is not shown here and Qt calls no child of an unshown window visible.
    ASSERT_TRUE(edit.CreateEdit(ES_READONLY, QRect(0, 0, 300, 30), &page, 5));
    EXPECT_EQ(edit.IsEditVisible(), 0);
    EXPECT_TRUE(edit.isHidden());
    edit.ShowEdit(1);
    EXPECT_FALSE(edit.isHidden());
    // Showing an edit that is already shown must change nothing.
    edit.ShowEdit(1);
    EXPECT_EQ(edit.IsEditVisible(), 1);
    // " 한글 abc ": bytes 0..6 are " 한글 ".
    edit.SetWindowText(K(" 한글 abc "));
    EXPECT_FALSE(edit.HasSelection());
    EXPECT_EQ(edit.GetSelectedText(), "");
    // One space, two Korean characters of two bytes and another space make 1 + 4 + 1 = 6 bytes.
    // GetSel reports the range as set, spaces included, while GetSelectedText trims them.
    edit.SetSel(0, 6);
    EXPECT_TRUE(edit.HasSelection());
    int s = 0, e = 0;
    edit.GetSel(s, e);
    EXPECT_EQ(s, 0);
    EXPECT_EQ(e, 6);
    EXPECT_EQ(edit.GetSelectedText(), K("한글"));
    // The text is 10 bytes long, so the end at 11 lies past it and is cut back. The selection is
    // then " abc ", which trims to "abc".
    edit.SetSel(5, 11);
    EXPECT_EQ(edit.GetSelectedText(), "abc");
    edit.SetSel(-1, -1);
    EXPECT_FALSE(edit.HasSelection());
}

TEST(Edit, BlendsIntoTheSkinOrPaintsItsBackground) {
    CZeDialog page;
    page.resize(300, 120);
    // Lets Qt paint the page in its Window colour, which the transparent edit is then expected to
    // show.
    page.setAutoFillBackground(true);
    QPalette pal = page.palette();
    pal.setColor(QPalette::Window, QColor(10, 120, 60));
    page.setPalette(pal);
    // Declared after the page so that they are destroyed before it. A QWidget deletes the children
    // it still has, which must not happen to objects on the stack.
    CZeEdit clear, coloured, bitmap;
    clear.CreateEdit(WS_VISIBLE, QRect(10, 10, 120, 26), &page, 1);
    coloured.CreateEdit(WS_VISIBLE | ES_CENTER, QRect(10, 50, 120, 26), &page, 2);
    bitmap.CreateEdit(WS_VISIBLE, QRect(150, 10, 120, 26), &page, 3);
    clear.SetWindowText("transparent");
    coloured.SetWindowText(K("노랑 yellow"));
    coloured.SetBkColor(QColor(255, 255, 0));
    QImage skin(300, 120, QImage::Format_RGB32);
    skin.fill(QColor(200, 60, 200));
    // The blue covers the left half of the third edit's place on the page. The unnamed painter
    // ends with this statement, so the image is finished when it is handed over below.
    QPainter(&skin).fillRect(QRect(150, 10, 60, 26), QColor(0, 0, 255));
    bitmap.SetBkBitmap(CKsBitmap(skin));
    bitmap.SetTextColor(QColor(255, 255, 255));
    bitmap.SetWindowText("bitmap");
    page.show();
    const QImage shot = page.grab().toImage();
    shot.save(QStringLiteral("/tmp/ui_text_edits.png"));
    // The sampled points lie just inside the edits' lower right corners, or the lower left for the
    // last, clear of the text. Blue at x 152 shows that the bitmap is aligned with the page: drawn
    // from its own origin, it would be purple there.
    EXPECT_EQ(QColor(shot.pixel(128, 34)), QColor(10, 120, 60));   // the page shows through
    EXPECT_EQ(QColor(shot.pixel(128, 74)), QColor(255, 255, 0));   // its own colour
    EXPECT_EQ(QColor(shot.pixel(268, 34)), QColor(200, 60, 200));  // the bitmap under it
    EXPECT_EQ(QColor(shot.pixel(152, 34)), QColor(0, 0, 255));
}

TEST(RichEdit, DefaultFontIsBoldOnlyAboveWeight700) {
    // The flag first sets the weight through SetFontEx, then the weight is overwritten. Weight 700
    // stays regular even with the flag set, and 800 is bold without it, so the weight alone
    // decides, with its limit just above 700.
    const struct {
        bool bold;
        int weight;
        bool expectBold;
    } cases[] = {{true, 700, false}, {false, 400, false}, {false, 800, true}};
    for (const auto& c : cases) {
        CZeRichEdit rich;
        CZeFont font(K("굴림"), -16);
        font.SetFontEx(-16, c.bold);
        font.LogFont().lfWeight = c.weight;
        rich.SetDefaultFont(font, QColor(255, 255, 255));
        EXPECT_EQ(rich.DefaultFormat().fontWeight() >= QFont::Bold, c.expectBold) << c.weight;
        // At 96 pixels and 72 points to the inch, 16 * 72 / 96 = 12.
        EXPECT_DOUBLE_EQ(rich.DefaultFormat().fontPointSize(), 12.0);  // 16 px: 240 twips
        EXPECT_EQ(rich.DefaultFormat().foreground().color(), QColor(255, 255, 255));
    }
}

TEST(RichEdit, MarkedTextColoursByKindAtByteOffsets) {
    CZeRichEdit rich;
    rich.SetDefaultColor(QColor(255, 255, 255));
    // Bytes: 가 0-1, 나 2-3, ' ' 4, a 5, b 6, c 7, CR 8, LF 9, x 10, y 11, z 12.
    const std::string text = K("가나 abc\r\nxyz");
    // A mark is a kind, a starting byte and a length in bytes. Kind 1 is yellow and covers bytes 0
    // and 1, so byte 2 is still white; kind 2 is red from 10 to 12; kind 0 keeps the default
    // colour. Marks that start at 999 or -3 lie outside the text and must do no harm.
    rich.SetMarkedText(text, {{1, 0, 2}, {0, 5, 3}, {2, 10, 3}, {7, 999, 4}, {1, -3, 2}});
    EXPECT_EQ(rich.GetText(), text);
    const struct {
        int byte;
        QColor colour;
    } cases[] = {{0, QColor(255, 255, 0)}, {2, QColor(255, 255, 255)}, {5, QColor(255, 255, 255)},
                 {10, QColor(255, 0, 0)},  {12, QColor(255, 0, 0)},     {11, QColor(255, 0, 0)}};
    for (const auto& c : cases) EXPECT_EQ(rich.ColourAt(c.byte), c.colour) << c.byte;

    // ColourRange keeps the learner's selection.
    rich.SetSel(5, 8);
    rich.ColourRange(2, 2, QColor(0, 255, 0));
    EXPECT_EQ(rich.ColourAt(2), QColor(0, 255, 0));
    int s = 0, e = 0;
    ASSERT_TRUE(rich.GetSelRange(s, e));
    EXPECT_EQ(s, 5);
    EXPECT_EQ(e, 8);
    // The two Korean characters before "a" take four bytes but two positions, so byte 5 is
    // position 3.
    EXPECT_EQ(rich.textCursor().selectionStart(), 3);  // positions, not bytes
    rich.SetSelColor(QColor(0, 0, 255));
    EXPECT_EQ(rich.ColourAt(6), QColor(0, 0, 255));
    rich.ClearSelection();
    // With nothing selected, GetSelRange reports false.
    EXPECT_FALSE(rich.GetSelRange(s, e));
}

TEST(RichEdit, TypedLineBreaksComeBackAsCrLf) {
    CZeRichEdit rich;
    rich.ReplaceAllText(K("한글"));
    QTextCursor c = rich.textCursor();
    // Position 1 lies between the two characters, so Enter splits the text there.
    c.setPosition(1);
    rich.setTextCursor(c);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(&rich, &enter);
    EXPECT_EQ(rich.GetText(), K("한") + "\r\n" + K("글"));
    // The first character and CR LF take two bytes each, so the second character covers bytes 4
    // and 5.
    rich.SetSel(4, 6);  // the second character, after CR LF
    EXPECT_EQ(rich.textCursor().selectedText(), QString::fromUtf8("글"));
}

TEST(RichEdit, ReplaceAllTextScrollsBackToTheStart) {
    CZeRichEdit rich;
    rich.resize(200, 60);
    std::string text;
    // Forty lines do not fit a view 60 pixels high, so there is something to scroll.
    for (int i = 0; i < 40; ++i) text += "line " + std::to_string(i) + "\r\n";
    rich.ReplaceAllText(text);
    // The caret is put at the end on purpose; otherwise it might already be at 0 and the test
    // would pass without the return ever happening.
    QTextCursor c = rich.textCursor();
    c.movePosition(QTextCursor::End);
    rich.setTextCursor(c);
    // The return to the start comes through the event loop, not inside ReplaceAllText, so events
    // are run until it happens. The 20 second limit turns a missing return into a failure instead
    // of a hang.
    QElapsedTimer t;
    t.start();
    while (rich.textCursor().position() != 0 && t.elapsed() < 20000) QApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_EQ(rich.textCursor().position(), 0);
}

TEST(RichEdit, SnapSelectionToWords) {
    // Offsets are bytes with the end exclusive, and -1 expects no selection at all. In the first
    // row the end stays at 4, before the last character "d"; in "ab cd " the last character is the
    // space, so the same end may grow past "d" to 5.
    const struct {
        const char* text;
        int s, e;
        int outS, outE;
    } cases[] = {
        {"ab cd", 1, 4, 0, 4},                // end stops before the last character
        {"hello world foo", 7, 9, 6, 11},     // both ends grow to the word
        {"ab  cd", 2, 6, 4, 6},               // start skips whitespace; end at the text's end stays
        {"ab cd ", 0, 4, 0, 5},
        {"ab cd", 2, 3, -1, -1},              // only whitespace: nothing selected
        {"one two", 0, 4, 0, 3},              // trailing space dropped
        {"one two", 4, 7, 4, 7},              // already whole words
    };
    for (const auto& c : cases) {
        CZeRichEdit rich;
        rich.ReplaceAllText(c.text);
        rich.SetSel(c.s, c.e);
        rich.SnapSelectionToWords();
        int s = 0, e = 0;
        const bool any = rich.GetSelRange(s, e);
        if (c.outS < 0) {
            EXPECT_FALSE(any) << c.text;
            // The control's answer and Qt's own cursor are both checked, so a selection cannot
            // stay on screen while GetSelRange denies it.
            EXPECT_FALSE(rich.textCursor().hasSelection()) << c.text;
        } else {
            EXPECT_TRUE(any) << c.text;
            EXPECT_EQ(s, c.outS) << c.text << " " << c.s << "," << c.e;
            EXPECT_EQ(e, c.outE) << c.text << " " << c.s << "," << c.e;
        }
    }
    // Korean words move by characters, reported in bytes.
    CZeRichEdit rich;
    rich.ReplaceAllText(K("가나 다라마"));  // 가 0, 나 2, ' ' 4, 다 5, 라 7, 마 9
    // Selects from the second character to just after the one at 5. The start moves back to 0, and
    // the end moves on from 7 to 9, where the last character begins.
    rich.SetSel(2, 7);
    rich.SnapSelectionToWords();
    int s = 0, e = 0;
    ASSERT_TRUE(rich.GetSelRange(s, e));
    EXPECT_EQ(s, 0);
    EXPECT_EQ(e, 9);  // not beyond the position before the last character
}

TEST(RichEdit, ScreenshotOfMarks) {
    CZeRichEdit rich;
    rich.resize(420, 120);
    rich.SetBkColor(QColor(0, 0, 0));
    CZeFont font(K("굴림"), -PointsToPixels(14));
    rich.SetDefaultFont(font, QColor(255, 255, 255));
    // Bytes 2 to 5 are "goed" and 17 to 25 "yesterday"; the colours start and stop exactly at
    // those words.
    rich.SetMarkedText(K("I goed to school yesterday.\r\n어제 학교에 갔다."), {{1, 2, 4}, {2, 17, 9}});
    rich.show();
    const QImage shot = rich.grab().toImage();
    shot.save(QStringLiteral("/tmp/ui_text_rich.png"));
    // A point near the lower right corner, clear of both lines, so it shows the background alone.
    EXPECT_EQ(QColor(shot.pixel(410, 110)), QColor(0, 0, 0));
}

TEST(ListCtrl, ColumnsRowsAndSelection) {
    CZeDialog page;
    CKsListCtrl list;
    ASSERT_TRUE(list.CreateList(QRect(0, 0, 500, 200), &page, 1061));
    EXPECT_EQ(page.GetDlgItem(1061), &list);
    // The empty entry ends the table, so "Never" after it is not added and three columns remain.
    list.AddColumns({{"Check", LVCFMT_CENTER, 80}, {"Text", LVCFMT_LEFT, 200}, {"Answer", LVCFMT_LEFT, 200},
                     {"", 0, 0}, {"Never", 0, 50}});
    ASSERT_EQ(list.GetColumnCount(), 3);
    EXPECT_EQ(list.columnWidth(0), 80);
    EXPECT_EQ(list.headerItem()->text(1), QStringLiteral("Text"));
    EXPECT_EQ(list.selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(list.GetSelectedItem(), -1);
    EXPECT_EQ(list.InsertItem(0, "G1"), 0);
    // A row index past the end appends, and the return value is the row really used, 1 rather than
    // 99.
    EXPECT_EQ(list.InsertItem(99, "S"), 1);
    EXPECT_TRUE(list.SetItemText(1, 1, K("문장")));
    // Row 5 and column 3 do not exist; the calls report false rather than adding them.
    EXPECT_FALSE(list.SetItemText(5, 1, "x"));
    EXPECT_FALSE(list.SetItemText(1, 3, "x"));
    EXPECT_EQ(list.GetItemText(1, 1), K("문장"));
    list.SelectItem(1);
    EXPECT_EQ(list.GetSelectedItem(), 1);
    EXPECT_TRUE(list.DeleteItem(0));
    // The selection belongs to the row, not to its number: with row 0 gone, the selected row 1 is
    // now row 0.
    EXPECT_EQ(list.GetSelectedItem(), 0);
    EXPECT_EQ(list.GetItemCount(), 1);
    page.resize(520, 220);
    page.show();
    page.grab().save(QStringLiteral("/tmp/ui_text_list.png"));
}

}  // namespace
