/*
 * Gives a page its link to the WS sheet: BindFiles borrows the sheet's two record pointers, and
 * the button helpers find image buttons again by the id they were registered under.
 */
#include "modules/ws/ws_page.h"

#include "data/ws_records.h"
#include "modules/ws/ws_sheet.h"
#include "ui/image_button.h"

const char kWsFaceGulim[] = "\xB1\xBC\xB8\xB2";

CWsSheet* CWsPage::Sheet() const {
    return dynamic_cast<CWsSheet*>(m_pSheet);
}

CKsImgButton* CWsPage::Button(int id) const {
    return dynamic_cast<CKsImgButton*>(GetDlgItem(id));
}

void CWsPage::BindFiles() {
    CWsSheet* sheet = Sheet();
    m_pFile = sheet ? sheet->m_pFile : nullptr;
    m_pUFile = sheet ? sheet->m_pUFile : nullptr;
}

CKsImgButton* CWsPage::AddButton(int id, int resId, int x, int y) {
    auto* button = new CKsImgButton(this, id);
    // A button whose bitmap fails to load is deleted before registration, so no id leads to it.
    if (!button->LoadStripAt(resId, x, y, true)) {
        delete button;
        return nullptr;
    }
    button->show();
    AddControl(button, id);
    return button;
}

void CWsPage::EnableButton(int id, bool enable, bool highlight) {
    if (CKsImgButton* b = Button(id)) {
        b->EnableButton(enable);
        b->SetHighlight(highlight);
    }
}

// Without a bound record the stage is 0.
int CWsPage::Stage() const {
    return m_pUFile ? m_pUFile->Study2 : 0;
}
