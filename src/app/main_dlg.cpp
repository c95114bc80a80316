#include "app/main_dlg.h"

#include "app/settings/config.h"
#include "app/settings/work_folder.h"
#include "audio/answer_sound.h"
#include "audio/tts_lib.h"
#include "modules/ls/ls_sheet.h"
#include "modules/rc/rc_sheet.h"
#include "modules/ss/ss_sheet.h"
#include "modules/ws/ws_sheet.h"
#include "net/data_transfer.h"
#include "net/http_client.h"
#include "net/study_api.h"
#include "text/arg_parse.h"
#include "text/cp949.h"
#include "text/message_box.h"
#include "text/tick_count.h"
#include "ui/dict_dialog.h"
#include "ui/font.h"
#include "ui/image_button.h"
#include "ui/page.h"
#include "ui/qt_text.h"
#include "ui/text_draw.h"

#if __has_include("modules/vs/vs_sheet.h")
#include "modules/vs/vs_sheet.h"
#define ZEL_HAVE_VS_SHEET 1
#endif

#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <atomic>
#include <map>
#include <filesystem>
#include <system_error>
#include <thread>

namespace fs = std::filesystem;

namespace {

struct ButtonSpec {
    int id;
    int bitmap;
    int x, y;
};

// The thirteen buttons: id, bitmap at start, top-left corner.
constexpr ButtonSpec kButtons[13] = {
    {CMainDlg::IDC_VS, 139, 15, 34},       {CMainDlg::IDC_LS, 136, 15, 70},
    {CMainDlg::IDC_SS, 138, 15, 106},      {CMainDlg::IDC_WS, 134, 15, 142},
    {CMainDlg::IDC_RC, 137, 15, 178},      {CMainDlg::IDC_LC, 135, 15, 214},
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

int IntOr0(const CArgParse& p, const std::string& name) {
    int v = 0;
    p.GetInt(name, v);
    return v;
}

void RemoveQuietly(const fs::path& path) {
    std::error_code ec;
    fs::remove(path, ec);
}

void ShowStudyMessage(StudyMsg msg) { MessageBox(StudyMessage(msg), MB_OK); }

}  // namespace

CMainDlg::CMainDlg(CTTSLib& tts, QWidget* parent) : CZeDialog(parent), m_tts(tts) {
#ifdef ZEL_HAVE_VS_SHEET
    m_sheets[MODULE_VS] = new CVsSheet;
#endif
    m_sheets[MODULE_LS] = new CLsSheet;
    m_sheets[MODULE_SS] = new CSsSheet;
    m_sheets[MODULE_WS] = new CWsSheet;
    m_sheets[MODULE_RC] = new CRcSheet;
}

CMainDlg::~CMainDlg() {
    RemoveTabKeyRouter();
    m_player.Close();
    m_player2.Close();
    m_recorder.Close();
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
    for (size_t i = 0; i < m_buttons.size(); ++i)
        if (kButtons[i].id == id) return m_buttons[i];
    return nullptr;
}

bool CMainDlg::CreateButtons() {
    for (size_t i = 0; i < m_buttons.size(); ++i) {
        auto* button = new CKsImgButton(this, kButtons[i].id);
        m_buttons[i] = button;
        if (!button->LoadStripAt(kButtons[i].bitmap, kButtons[i].x, kButtons[i].y, true)) return false;
        AddControl(button, kButtons[i].id);
        button->show();
    }
    return true;
}

bool CMainDlg::InitDialog() {
    // A frameless window that the taskbar can still minimise.
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowMaximizeButtonHint);
    setWindowTitle(QStringLiteral("ZelStudy"));
    if (!LoadMarks()) return false;
    setFixedSize(kWidth, kHeight);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move(area.x() + (area.width() - kWidth) / 2, area.y() + (area.height() - kHeight) / 2);
    }
    QPainterPath shape;
    shape.addRoundedRect(QRectF(0, 0, kWidth, kHeight), 8, 8);
    setMask(QRegion(shape.toFillPolygon().toPolygon()));

    m_pDictDlg = new CDictDlg;
    m_pDictDlg->CreateDict(this);
    if (!m_bmpBack.LoadBitmap(133)) return false;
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

    Guarded([&] { OpenModule(m_studyInfo.m_nLect, 0); });
    return true;
}

std::string CMainDlg::TitleOf(int module, int page) {
    static const char* const titles[5][4] = {
        {"Vocabulary & Speaking - Study", "Vocabulary & Speaking - Test", "Vocabulary & Speaking - Recording", nullptr},
        {"Listening & Speaking - Study", "Listening & Speaking - Test", "Listening & Speaking - Recording", nullptr},
        {"Sentense & Speaking - Lecture", "Sentense & Speaking - Study", "Sentense & Speaking - Test",
         "Sentense & Speaking - Recording"},
        {"Writing & Speaking - Comprehension Check-up", "Writing & Speaking - 1st Draft",
         "Writing & Speaking - Revision", "Writing & Speaking - Recording"},
        {nullptr, nullptr, nullptr, nullptr},
    };
    if (module < MODULE_VS || module > MODULE_RC || page < 0 || page > 3) return std::string();
    const char* title = titles[module - 1][page];
    return title ? std::string(title) : std::string();
}

std::array<int, CMainDlg::kPageButtons> CMainDlg::PageBitmapsOf(int module) {
    switch (module) {
    case MODULE_VS:
    case MODULE_LS: return {142, 140, 141, 0};
    case MODULE_SS: return {285, 142, 140, 141};
    case MODULE_WS: return {288, 287, 286, 141};
    case MODULE_RC: return {140, 0, 0, 0};
    default: return {0, 0, 0, 0};
    }
}

std::string CMainDlg::LessonFileName(int module) {
    std::string code;
    if (module < MODULE_VS || module > MODULE_WS || !ModuleCodeFromIndex(module, code)) return std::string();
    return code + ".zel";
}

std::string CMainDlg::WsResultFileName() { return "WS1.zel"; }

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
    if (m_bTransferring) {
        // What is being fetched, beside the title, while the window waits for it.
        const int seconds = static_cast<int>((TickCount() - m_nTransferStart) / 1000);
        std::string text = m_strTransfer + " " + Cp("받는 중") + std::string(1 + (seconds % 3), '.');
        if (seconds > 0) text += " (" + std::to_string(seconds) + Cp("초") + ")";
        const QRect box(410, 3, 550, 20);
        dc.fillRect(box, QColor(255, 255, 224));
        dc.setPen(QColor(128, 128, 128));
        dc.drawRect(box.adjusted(0, 0, -1, -1));
        CZeFont small;
        small.SetFontEx(-PointsToPixels(9), false, Cp("굴림"), QColor(0, 0, 128));
        small.DrawTextColoured(dc, text, box.adjusted(6, 0, -6, 0), DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
}

void CMainDlg::OnCommand(int id) {
    switch (id) {
    case IDC_CLOSE: EndDialog(IDOK); break;
    case IDC_MINIMIZE: showMinimized(); break;
    case IDC_VS:
    case IDC_LS:
    case IDC_SS:
    case IDC_WS:
    case IDC_RC: OpenModule(id - IDC_VS + 1, 0); break;
    case IDC_LC: break;
    case IDC_PAGE0:
    case IDC_PAGE1:
    case IDC_PAGE2:
    case IDC_PAGE3: ShowPage(id - IDC_PAGE0, 0); break;
    case IDC_DICTIONARY: ShowDictionary(std::string()); break;
    default: CZeDialog::OnCommand(id); break;
    }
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
    for (int m = MODULE_VS; m <= MODULE_LC; ++m)
        if (CKsImgButton* b = Button(IDC_VS + m - 1)) b->SetHighlight(m == module);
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
    if (module != MODULE_NONE && !m_studyInfo.IsModuleAvailable(module)) return;
    if (m_pCurSheet) {
        if (CZePage* page = m_pCurSheet->GetCurrentPage())
            if (!page->QueryStop(module, startPage)) return;
    }
    CZeSheet* target = GetSheet(module);
    if (!target) return;
    if (!LoadModuleFiles(module)) return;
    if (!target->Load()) return;

    // Where the module opens: SS without a lecture and WS without a check-up start on
    // their second page, and a reviewer always lands on the WS revision page.
    bool firstDisabled = false;
    if (module == MODULE_SS && m_ssUFile.Study1 == 0) {
        firstDisabled = true;
        if (startPage == 0) startPage = 1;
    } else if (module == MODULE_WS) {
        if (m_wsFile.m_bCheckup == 0) {
            firstDisabled = true;
            if (startPage == 0) startPage = 1;
        }
        if (m_studyInfo.m_bReviewer) startPage = 2;
    }

    m_nCurModule = module;
    CZeSheet* previous = m_pCurSheet;
    if (previous && previous != target) previous->Hide();
    // The caption names the new page before its activation can show a box.
    SetTitle(TitleOf(module, startPage));
    target->SetCurrentPage(startPage, 0);
    target->Show();
    m_pCurSheet = target;

    UpdatePageButtons(module, startPage);
    if (firstDisabled)
        if (CKsImgButton* b = Button(IDC_PAGE0)) b->EnableButton(false);
    HighlightModuleButton(module);
    ShowPage(startPage, 1);
}

void CMainDlg::ShowPage(int page, int forced) {
    if (!m_pCurSheet) return;
    const int current = m_pCurSheet->m_nCurPage;
    if (!forced && page != current && current >= 0) {
        if (CZePage* p = m_pCurSheet->GetCurrentPage())
            if (!p->QueryStop(m_nCurModule, page)) return;
    }
    // The caption names the new page before its activation can show a box.
    SetTitle(TitleOf(m_nCurModule, page));
    m_pCurSheet->SetCurrentPage(page, 1);
    HighlightPageButton(m_pCurSheet->m_nCurPage);
}

void CMainDlg::RunTransfer(const std::string& whatCp949, const std::function<void()>& work) {
    if (m_bTransferring) {  // already waiting for one: no second wait loop
        work();
        return;
    }
    m_bTransferring = 1;
    m_strTransfer = whatCp949;
    m_nTransferStart = TickCount();
    const bool wasEnabled = isEnabled();
    setEnabled(false);
    update();

    QEventLoop loop;
    QObject context;
    std::atomic<bool> done{false};
    std::thread worker([&]() {
        try {
            work();
        } catch (...) {
        }
        done = true;
        QMetaObject::invokeMethod(&context, [&loop]() { loop.quit(); }, Qt::QueuedConnection);
    });
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &context, [&]() {
        update(QRect(400, 0, 570, 27));
        if (done) loop.quit();
    });
    tick.start(200);
    if (!done) loop.exec();
    worker.join();
    tick.stop();

    m_bTransferring = 0;
    m_strTransfer.clear();
    setEnabled(wasEnabled);
    update();
}

int CMainDlg::LoadModuleFiles(int module) {
    CConfig& config = AppConfig();
    const fs::path folder = GetWorkFolder();
    const int network = config.m_bNetwork;
    const int autoDelete = config.m_bAutoDelete;
    const CStudyInfo info = m_studyInfo;

    auto fetchText = [&](const std::string& url, std::string& out) {
        int ok = 0;
        RunTransfer(Cp("학습정보"), [&]() { ok = DownloadToString(url, out); });
        return ok != 0;
    };
    auto fetchFile = [&](const std::string& what, const std::string& url, const fs::path& path) {
        int ok = 0;
        RunTransfer(what, [&]() { ok = DownloadToFile(url, path); });
        return ok != 0;
    };
    auto studyDownload = [&](int m, CArgParse& parse, CZeUFile& holder) {
        std::string answer;
        if (!fetchText(StudyDownloadUrl(info, m), answer)) {
            ShowStudyMessage(StudyMsg::StudyDownloadFailed);
            return false;
        }
        parse.Parse(answer, ';');
        holder.m_nTIdx = IntOr0(parse, "tIdx");
        holder.m_nSIdx = IntOr0(parse, "sIdx");
        holder.m_nPIdx = IntOr0(parse, "pIdx");
        return true;
    };
    // The lesson file into the working folder and into lesson; the messages of a failed
    // fetch and of a file that does not load.
    auto lectFile = [&](int m, const CZeUFile& holder, CZeFile& lesson) {
        const fs::path path = folder / LessonFileName(m);
        if (!fetchFile(Cp("강좌파일"), LectFileUrl(info, m, holder.BuildIndexQuery()), path)) {
            ShowStudyMessage(StudyMsg::LectFileFailed);
            return false;
        }
        if (!lesson.LoadFile(path)) {
            ShowStudyMessage(StudyMsg::LectFileBad);
            return false;
        }
        if (autoDelete) RemoveQuietly(path);
        return true;
    };

    switch (module) {
    case MODULE_VS: {
        if (m_vsUFile.m_bLoaded) return 1;
        if (network) {
            CArgParse parse;
            if (!studyDownload(MODULE_VS, parse, m_vsUFile)) return 0;
            if (!lectFile(MODULE_VS, m_vsUFile, m_vsFile)) return 0;
            const int words = m_vsFile.GetWordCount();
            m_vsUFile.Reset();
            m_vsUFile.m_nWordCount = words < CZeVsUFile::kMaxWords ? words : CZeVsUFile::kMaxWords;
            m_vsUFile.m_bStudyDone = IntOr0(parse, "study");
            m_vsUFile.m_bRecordingDone = IntOr0(parse, "recording");
            if (config.m_bNoStudy) {
                m_vsUFile.m_bStudyDone = 0;
                m_vsUFile.m_bRecordingDone = 0;
            } else {
                for (int t = 1; t <= m_vsFile.GetTestCount(); ++t) {
                    int score = 0;
                    if (!parse.GetInt("test" + std::to_string(t), score) || score < 0) continue;
                    const std::string* answer = parse.GetValue("answer" + std::to_string(t));
                    if (!answer || static_cast<int>(answer->size()) != words) {
                        MessageBox(Cp("서버에 등록된 정답 개수가 잘못되었습니다."), MB_OK);
                        return 0;
                    }
                    m_vsUFile.SetScore(t, score);
                    for (int w = 0; w < words && w < CZeVsUFile::kMaxWords; ++w)
                        m_vsUFile.SetAnswer(t, w, (*answer)[w] == '1' ? 1 : 0);
                }
            }
        } else {
            m_vsFile.Reset();
            if (!m_vsFile.LoadFile(folder / LessonFileName(MODULE_VS))) return 0;
            const int words = m_vsFile.GetWordCount();
            m_vsUFile.Reset();
            m_vsUFile.m_nWordCount = words < CZeVsUFile::kMaxWords ? words : CZeVsUFile::kMaxWords;
        }
        m_vsUFile.m_bLoaded = 1;
        return 1;
    }
    case MODULE_LS: {
        if (m_lsUFile.m_bLoaded) return 1;
        if (network) {
            CArgParse parse;
            if (!studyDownload(MODULE_LS, parse, m_lsUFile)) return 0;
            if (!lectFile(MODULE_LS, m_lsUFile, m_lsFile)) return 0;
            const int topics = m_lsFile.GetTopicCount();
            m_lsUFile.Reset(topics < CZeLsUFile::kMaxTopics ? topics : CZeLsUFile::kMaxTopics);
            int announced = 0;
            if (!parse.GetInt("topic", announced) || announced != topics) return 0;
            if (!config.m_bNoStudy) {
                for (int t = 1; t <= topics; ++t) {
                    const std::string n = std::to_string(t);
                    int study = 0, test = 0, recording = 0;
                    if (!parse.GetInt("study" + n, study) || !parse.GetInt("test" + n, test) ||
                        !parse.GetInt("recording" + n, recording))
                        return 0;
                    m_lsUFile.SetStudy(t - 1, study);
                    m_lsUFile.SetTest(t - 1, test);
                    m_lsUFile.SetRecorded(t - 1, recording);
                    if (study >= 0 && t <= CZeLsUFile::kMaxTopics) {
                        CZeDataFile block;
                        const std::string url = LnsDownloadUrl(info, m_lsUFile.BuildIndexQuery(), t);
                        bool got = false;
                        RunTransfer(Cp("답안"), [&]() { got = DownloadDataFile(url, block); });
                        if (got) m_lsUFile.ReadAnswerBlock(t - 1, block);
                    }
                }
            }
        } else {
            if (!m_lsFile.LoadFile(folder / LessonFileName(MODULE_LS))) return 0;
            const int topics = m_lsFile.GetTopicCount();
            m_lsUFile.Reset(topics < CZeLsUFile::kMaxTopics ? topics : CZeLsUFile::kMaxTopics);
        }
        m_lsUFile.m_bLoaded = 1;
        return 1;
    }
    case MODULE_SS: {
        if (m_ssFile.HasContent()) return 1;
        if (network) {
            CArgParse parse;
            if (!studyDownload(MODULE_SS, parse, m_ssUFile)) return 0;
            m_ssUFile.Study1 = IntOr0(parse, "Study1");
            m_ssUFile.Study2 = IntOr0(parse, "Study2");
            m_ssUFile.test = IntOr0(parse, "test");
            m_ssUFile.Recording = IntOr0(parse, "Recording");
            if (config.m_bNoStudy) {
                m_ssUFile.Study2 = 0;
                m_ssUFile.test = 0;
                m_ssUFile.Recording = 0;
            }
            if (!lectFile(MODULE_SS, m_ssUFile, m_ssFile)) return 0;
        } else {
            if (!m_ssFile.LoadFile(folder / LessonFileName(MODULE_SS))) return 0;
        }
        return 1;
    }
    case MODULE_WS: {
        // Loaded only when every step went through, so a failed lesson or result fetch is
        // tried again at the next attempt.
        if (m_wsUFile.m_bLoaded && m_wsFile.HasContent()) return 1;
        if (!network) {
            if (!m_wsFile.LoadFile(folder / LessonFileName(MODULE_WS))) return 0;
            m_wsUFile.m_bLoaded = 1;
            return 1;
        }
        CArgParse parse;
        if (!studyDownload(MODULE_WS, parse, m_wsUFile)) return 0;
        const int study1 = IntOr0(parse, "Study1");
        const int study2 = IntOr0(parse, "Study2");
        const int study3 = IntOr0(parse, "Study3");
        const int recording = IntOr0(parse, "Recording");
        if (!lectFile(MODULE_WS, m_wsUFile, m_wsFile)) return 0;
        int resultNo = 0;
        if (study2 >= 1) resultNo = study2 + 1;
        else if (study1 >= 0) resultNo = 1;
        if (resultNo > 0) {
            const fs::path path = folder / WsResultFileName();
            if (!fetchFile(Cp("W&S 결과파일"), WnsDownloadUrl(info, m_wsUFile.BuildIndexQuery(), resultNo), path)) {
                ShowStudyMessage(StudyMsg::WsResultFailed);
                return 0;
            }
            if (!m_wsUFile.LoadArchiveFile(path)) ShowStudyMessage(StudyMsg::WsResultBad);
            if (autoDelete) RemoveQuietly(path);
        }
        m_wsUFile.Study1 = study1;
        m_wsUFile.Study2 = study2;
        m_wsUFile.Study3 = study3;
        m_wsUFile.Recording = recording;
        m_wsUFile.m_bLoaded = 1;
        return 1;
    }
    case MODULE_RC: return 1;
    default: return 0;
    }
}

void CMainDlg::PumpWait(int ms) {
    const bool wasEnabled = isEnabled();
    setEnabled(false);
    if (ms > 0) {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    }
    setEnabled(wasEnabled);
}

void CMainDlg::PlayAnswerSound(int right) { ::PlayAnswerSound(right); }

void CMainDlg::ShowDictionary(const std::string& word) {
    if (m_pDictDlg) m_pDictDlg->LookUp(word, 1);
}

int CMainDlg::GetLineLevel() {
    CZeMixer mixer;
    return mixer.GetSpeakerVolume();
}

void CMainDlg::SetLineLevel(int value) {
    CZeMixer mixer;
    mixer.SetSpeakerVolume(value);
}
