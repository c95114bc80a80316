#include "app/main_dlg.h"

#include "audio/tts_lib.h"
#include "modules/module.h"
#include "resources/skin_bitmaps.h"
#include "settings/config.h"
#include "settings/screen_fit.h"
#include "settings/work_folder.h"
#include "text/cp949.h"
#include "text/first_paint_probe.h"
#include "text/message_box.h"
#include "ui/dict_dialog.h"
#include "ui/font.h"
#include "ui/image_button.h"
#include "ui/page.h"
#include "ui/qt_text.h"
#include "ui/sheet.h"
#include "ui/text_draw.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <map>

namespace {

// The module buttons, from the module table: a column at x 15 from y 34, one every 36
// pixels by module index.
constexpr int kModuleButtonX = 15;
constexpr int kModuleButtonTop = 34;
constexpr int kModuleButtonStep = 36;

// The window's background (bitmap 133).
constexpr int kBackgroundArt = 133;

// The window's own buttons: id, bitmap at start, top-left corner.
constexpr CImageButtonDef kButtons[] = {
    {CMainDlg::IDC_PAGE0, 142, 15, 263},   {CMainDlg::IDC_PAGE1, 140, 15, 300},
    {CMainDlg::IDC_PAGE2, 141, 15, 337},   {CMainDlg::IDC_PAGE3, 142, 15, 374},
    {CMainDlg::IDC_DICTIONARY, 259, 20, 585}, {CMainDlg::IDC_MINIMIZE, 143, 975, 2},
    {CMainDlg::IDC_CLOSE, 144, 994, 2},
};

const std::string& Cp(const char* utf8) {
    // Texts converted once; the table lives as long as the program.
    static std::map<const char*, std::string>* table = new std::map<const char*, std::string>;
    auto it = table->find(utf8);
    if (it == table->end()) it = table->emplace(utf8, Utf8ToCp949(utf8)).first;
    return it->second;
}

}  // namespace

CMainDlg::CMainDlg(CTTSLib& tts, CConfig& config, QWidget* parent)
    : CZeDialog(parent), m_services(tts, config) {
    m_services.m_onShowPage = [this](int page, int forced) { ShowPage(page, forced); };
    m_services.m_onShowDictionary = [this](const std::string& word) { ShowDictionary(word); };
    // The window's timers, and those of every dialog inside it, are held during its transfers.
    SetTimerHold(&m_services.Transfers().TimerHold());
    for (const CZeModule* module : RegisteredModules()) {
        const int index = module->Index();
        if (index >= static_cast<int>(m_sheets.size())) m_sheets.resize(index + 1, nullptr);
        if (index >= 1 && !m_sheets[index]) m_sheets[index] = module->CreateSheet(m_services);
        m_buttonDefs.push_back({module->ButtonId(), module->ButtonBitmap(), kModuleButtonX,
                                kModuleButtonTop + kModuleButtonStep * (index - 1)});
    }
    m_buttonDefs.insert(m_buttonDefs.end(), std::begin(kButtons), std::end(kButtons));
    // The caption note of a long transfer, and a close asked for during one.
    m_services.Transfers().Attach(this, [this]() { update(m_rcNote.adjusted(-2, -2, 2, 2)); });
    m_services.Transfers().m_onDeferredClose = [this]() { EndDialog(IDOK); };
    m_services.Transfers().m_onOutboxChanged = [this]() {
        m_nUnsent = m_services.Transfers().UnsentCount();
        update(m_rcNote.adjusted(-2, -2, 2, 2));
    };
}

CMainDlg::~CMainDlg() {
    RemoveTabKeyRouter();
    m_services.CloseAudio();
    // The sheets delete their pages (children of this window) before the window goes.
    for (CZeSheet*& sheet : m_sheets) {
        delete sheet;
        sheet = nullptr;
    }
    m_pCurSheet = nullptr;
    delete m_pDictDlg;
    m_pDictDlg = nullptr;
}

CZeSheet* CMainDlg::GetSheet(int module) const {
    return module >= 1 && module < static_cast<int>(m_sheets.size()) ? m_sheets[module] : nullptr;
}

CKsImgButton* CMainDlg::Button(int id) const {
    for (size_t i = 0; i < m_buttons.size() && i < m_buttonDefs.size(); ++i)
        if (m_buttonDefs[i].id == id) return m_buttons[i];
    return nullptr;
}

bool CMainDlg::CreateButtons() {
    m_buttons.clear();
    return CreateImageButtons(*this, m_buttonDefs, &m_buttons);
}

void CMainDlg::PrefetchArtwork() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int ids[] = {kBackgroundArt};
    PrefetchSkinImages(ids, screen ? screen->devicePixelRatio() : 1.0);
}

bool CMainDlg::InitDialog() {
    // A frameless window that the taskbar can still minimise.
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowMaximizeButtonHint);
    setWindowTitle(QStringLiteral("ZelStudy"));
    // The skin covers every pixel: Qt need not clear the window before each paint, and
    // its backing store is buffer enough.
    setAttribute(Qt::WA_OpaquePaintEvent);
    SetOwnBuffer(false);
    if (!m_services.LoadMarks()) return false;
    setFixedSize(kWidth, kHeight);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        // Centred in what panels and docks leave free, never above or left of it.
        const QRect area = screen->availableGeometry();
        const CWindowPlace at = CentreInArea(area.x(), area.y(), area.width(), area.height(), kWidth, kHeight);
        move(at.x, at.y);
    }
    QPainterPath shape;
    shape.addRoundedRect(QRectF(0, 0, kWidth, kHeight), 8, 8);
    setMask(QRegion(shape.toFillPolygon().toPolygon()));

    m_pDictDlg = new CDictDlg;
    m_pDictDlg->SetHost(m_services.Config().m_strDictionaryHost);
    m_pDictDlg->CreateDict(this);
    if (!m_bmpBack.LoadBitmap(kBackgroundArt)) return false;
    if (!CreateButtons()) return false;

    const QRect pages = m_rcPages;
    for (CZeSheet* sheet : m_sheets) {
        if (!sheet) continue;
        if (!sheet->CreatePages(this, pages)) return false;
        sheet->SetCurrentPage(0, 0);
    }
    // No page button until a module is open.
    for (int i = 0; i < kPageButtons; ++i)
        if (CKsImgButton* b = Button(IDC_PAGE0 + i)) b->hide();
    InstallTabKeyRouter([this]() -> CZePage* { return m_pCurSheet ? m_pCurSheet->GetCurrentPage() : nullptr; });

    // The window is on screen before the first module's files are fetched: it paints
    // while they come, its caption naming each download at once, and the module opens
    // when they are there.
    show();
    CZeTransferRunner& transfers = m_services.Transfers();
    const CConfig& config = m_services.Config();
    const CStudyInfo& info = m_services.StudyInfo();
    const int noteDelay = transfers.m_nNoteDelayMs;
    transfers.m_nNoteDelayMs = 0;
    // What an earlier run could not send goes first, before the first module's files.
    if (config.m_bResendUnsent && config.m_bNetwork && !config.m_bKestoHome && info.m_nEditable != 0 &&
        transfers.Outbox().Open(DefaultOutboxRoot(), config.m_strStudyServer, info.m_strId))
        Guarded([&] { transfers.ResendOutbox(); });
    m_nUnsent = transfers.UnsentCount();
    Guarded([&] { OpenModule(info.m_nLect, 0); });
    transfers.m_nNoteDelayMs = noteDelay;
    return true;
}

std::string CMainDlg::TitleOf(int module, int page) {
    const CZeModule* m = FindModule(module);
    return m ? m->PageTitle(page) : std::string();
}

std::array<int, CMainDlg::kPageButtons> CMainDlg::PageBitmapsOf(int module) {
    const CZeModule* m = FindModule(module);
    return m ? m->PageBitmaps() : std::array<int, kPageButtons>{0, 0, 0, 0};
}

void CMainDlg::SetTitle(const std::string& textCp949) {
    m_strTitle = textCp949;
    setWindowTitle(FromCp949(textCp949));
    update(m_rcTitle);
}

void CMainDlg::DrawPage(QPainter& dc) {
    m_bmpBack.DrawBitmap(dc, 0, 0);
    CZeFont font;
    font.SetFontEx(-PointsToPixels(10), true, Cp("굴림"), QColor(0, 0, 0));
    font.DrawTextColoured(dc, m_strTitle, m_rcTitle, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    std::string note = m_services.Transfers().NoteText();
    if (note.empty()) {
        // Results that wait in the outbox, beside the title (which stays as it is).
        if (m_nUnsent > 0) note = Cp("보내지 못한 학습결과: ") + std::to_string(m_nUnsent) + Cp("건");
    }
    if (!note.empty()) {
        // What is being fetched or sent, beside the title, while the window waits for it.
        const QRect box = m_rcNote;
        dc.fillRect(box, QColor(255, 255, 224));
        dc.setPen(QColor(128, 128, 128));
        dc.drawRect(box.adjusted(0, 0, -1, -1));
        CZeFont small;
        small.SetFontEx(-PointsToPixels(9), false, Cp("굴림"), QColor(0, 0, 128));
        small.DrawTextColoured(dc, note, box.adjusted(6, 0, -6, 0), DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
}

void CMainDlg::OnCommand(int id) {
    switch (id) {
    case IDC_CLOSE:
        // A transfer in progress ends first (bounded by its time-out).
        if (m_services.Transfers().RequestClose()) EndDialog(IDOK);
        break;
    case IDC_MINIMIZE: showMinimized(); break;
    case IDC_PAGE0:
    case IDC_PAGE1:
    case IDC_PAGE2:
    case IDC_PAGE3: ShowPage(id - IDC_PAGE0, 0); break;
    case IDC_DICTIONARY: ShowDictionary(std::string()); break;
    default:
        for (const CZeModule* m : RegisteredModules()) {
            if (m->ButtonId() != id) continue;
            // A module button opens its module; one without a sheet does nothing.
            if (GetSheet(m->Index())) OpenModule(m->Index(), 0);
            return;
        }
        CZeDialog::OnCommand(id);
        break;
    }
}

void CMainDlg::paintEvent(QPaintEvent* event) {
    CZeDialog::paintEvent(event);
    // The start-up probe (ZELSTUDY_FIRST_PAINT): the first paint is reported, and in its
    // "exit" mode the window then closes as the close button closes it.
    if (ReportFirstPaint() == FirstPaintAction::ReportedExit)
        QTimer::singleShot(0, this, [this]() { OnCommand(IDC_CLOSE); });
}

void CMainDlg::mousePressEvent(QMouseEvent* event) {
    // The top strip drags the window; the rest of the background does nothing.
    if (event->button() == Qt::LeftButton && event->position().y() < m_nCaptionHeight) {
        if (QWindow* handle = windowHandle()) handle->startSystemMove();
        event->accept();
        return;
    }
    CZeDialog::mousePressEvent(event);
}

void CMainDlg::keyPressEvent(QKeyEvent* event) {
    // Enter and Escape never close the window (the base's OnOK and OnCancel do nothing).
    CZeDialog::keyPressEvent(event);
}

void CMainDlg::HighlightModuleButton(int module) {
    for (const CZeModule* m : RegisteredModules())
        if (CKsImgButton* b = Button(m->ButtonId())) b->SetHighlight(m->Index() == module);
}

void CMainDlg::HighlightPageButton(int page) {
    for (int i = 0; i < kPageButtons; ++i)
        if (CKsImgButton* b = Button(IDC_PAGE0 + i)) b->SetHighlight(i == page);
}

void CMainDlg::UpdatePageButtons(int module, int startPage) {
    (void)startPage;
    const auto bitmaps = PageBitmapsOf(module);
    const int count = m_pCurSheet ? m_pCurSheet->GetPageCount() : 0;
    for (int i = 0; i < kPageButtons; ++i) {
        CKsImgButton* b = Button(IDC_PAGE0 + i);
        if (!b) continue;
        if (i == 0) b->EnableButton(true);
        if (bitmaps[i]) b->LoadStrip(bitmaps[i], true);
        b->setVisible(i < count);
        b->update();
    }
}

void CMainDlg::OpenModule(int module, int startPage) {
    if (module == m_nCurModule) return;
    if (module != MODULE_NONE && !m_services.StudyInfo().IsModuleAvailable(module)) return;
    if (m_pCurSheet) {
        if (CZePage* page = m_pCurSheet->GetCurrentPage())
            if (!page->QueryStop(module, startPage)) return;
    }
    CZeSheet* target = GetSheet(module);
    if (!target) return;
    if (!LoadModuleFiles(module)) return;
    if (!target->Load()) return;

    // Where the module opens is the module's own rule.
    bool firstDisabled = false;
    if (const CZeModule* m = FindModule(module)) startPage = m->StartPage(m_services, *target, startPage, firstDisabled);

    m_nCurModule = module;
    CZeSheet* previous = m_pCurSheet;
    if (previous && previous != target) previous->Hide();
    // The caption, the module button and the page column name the new page before its
    // activation can show a box.
    SetTitle(TitleOf(module, startPage));
    m_pCurSheet = target;
    UpdatePageButtons(module, startPage);
    if (firstDisabled)
        if (CKsImgButton* b = Button(IDC_PAGE0)) b->EnableButton(false);
    HighlightModuleButton(module);
    HighlightPageButton(startPage);
    target->SetCurrentPage(startPage, 0);
    target->Show();
    ShowPage(startPage, 1);
}

void CMainDlg::ShowPage(int page, int forced) {
    if (!m_pCurSheet) return;
    const int current = m_pCurSheet->m_nCurPage;
    if (!forced && page != current && current >= 0) {
        if (CZePage* p = m_pCurSheet->GetCurrentPage())
            if (!p->QueryStop(m_nCurModule, page)) return;
    }
    // The caption and the page column name the new page before its activation can show a box.
    SetTitle(TitleOf(m_nCurModule, page));
    HighlightPageButton(page);
    m_pCurSheet->SetCurrentPage(page, 1);
    HighlightPageButton(m_pCurSheet->m_nCurPage);
}

int CMainDlg::LoadModuleFiles(int module) {
    const CZeModule* m = FindModule(module);
    CZeSheet* sheet = GetSheet(module);
    return m && sheet ? m->LoadFiles(m_services, *sheet, GetWorkFolder()) : 0;
}

void CMainDlg::ShowDictionary(const std::string& word) {
    if (m_pDictDlg) m_pDictDlg->LookUp(word, 1);
}
