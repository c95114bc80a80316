// CMainDlg: the program's one top-level window. A frameless 1024 x 768 skin with the
// module and page buttons on the left and the current page of the current module in the
// work area; it owns its services (the session record, the players and recorder, the
// transfer runner: a member object the sheets are given), the sheets of the registered
// modules and the dictionary dialog.
#pragma once
#include "ui/dialog.h"
#include "ui/image_button.h"
#include "ui/window_services.h"

#include <QRect>

#include <array>
#include <vector>
#include <string>

class CKsImgButton;
class CConfig;
class CDictDlg;
class CZeSheet;
class CTTSLib;

class CMainDlg : public CZeDialog {
    Q_OBJECT
public:
    // Control ids of the window's own buttons (each module names its button's id).
    enum : int {
        IDC_CLOSE = 1000,
        IDC_MINIMIZE = 1001,
        IDC_PAGE0 = 1014,
        IDC_PAGE1 = 1015,
        IDC_PAGE2 = 1016,
        IDC_PAGE3 = 1017,
        IDC_DICTIONARY = 1055,
    };
    static constexpr int kWidth = 1024;
    static constexpr int kHeight = 768;
    static constexpr int kPageButtons = 4;

    // tts and config: the application's text-to-speech object and settings (both outlive
    // the window).
    CMainDlg(CTTSLib& tts, CConfig& config, QWidget* parent = nullptr);
    ~CMainDlg() override;

    // The window's initialisation: size, shape, bitmaps, buttons, dictionary, the pages
    // of every sheet; then the window shows, and the session's first module opens (its
    // files are fetched while the window paints). False when a bitmap, a button or a
    // page could not be made (the window does not show and no module is opened then).
    bool InitDialog();
    // Starts decoding the window's background for the primary screen while the program
    // sets itself up, so the first paint need not wait for it.
    static void PrefetchArtwork();

    // The module switch to a registered module's index; start page inside it. A module
    // without a sheet does not open.
    void OpenModule(int module, int startPage);
    // The page switch inside the shown module; forced skips the page's QueryStop.
    void ShowPage(int page, int forced);
    // Fetches and loads module's files through the module's load step (once per run);
    // nonzero when its data are ready.
    int LoadModuleFiles(int module);
    void SetTitle(const std::string& textCp949);

    // Shows the dictionary dialog on word (CP949; empty for none).
    void ShowDictionary(const std::string& word);
    // What the window offers the sheets and pages: the session record, players, recorder,
    // settings, transfer runner, page switch and dictionary.
    CZeWindowServices& Services() { return m_services; }

    // The title of (module, page); empty for any combination without one.
    static std::string TitleOf(int module, int page);
    // The page-button bitmaps of module (four entries, 0 = none).
    static std::array<int, kPageButtons> PageBitmapsOf(int module);

    CZeSheet* GetSheet(int module) const;
    CZeSheet* CurrentSheet() const { return m_pCurSheet; }
    CKsImgButton* Button(int id) const;
    CDictDlg* DictDialog() const { return m_pDictDlg; }

    QRect m_rcTitle{QPoint(40, 0), QPoint(399, 24)};
    std::string m_strTitle;
    int m_nCaptionHeight = 30;
    int m_nCurModule = 0;
    std::vector<CZeSheet*> m_sheets;  // by module index (nullptr: none, as for index 0 and LC)
    CZeSheet* m_pCurSheet = nullptr;
    CKsBitmap m_bmpBack;
    QRect m_rcPages{QPoint(151, 27), QPoint(1014, 758)};
    // Where the caption note of a long transfer is drawn.
    QRect m_rcNote{QPoint(410, 3), QPoint(959, 22)};
    // Results waiting in the outbox, counted when it changes (not at every paint).
    int m_nUnsent = 0;

    void DrawPage(QPainter& dc) override;
    void OnCommand(int id) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool CreateButtons();
    void UpdatePageButtons(int module, int startPage);
    void HighlightModuleButton(int module);
    void HighlightPageButton(int page);

    CZeWindowServices m_services;
    CDictDlg* m_pDictDlg = nullptr;
    // The buttons: the registered modules' (in a column, by module index), then the
    // window's own; made by InitDialog.
    std::vector<CImageButtonDef> m_buttonDefs;
    std::vector<CKsImgButton*> m_buttons;
};
