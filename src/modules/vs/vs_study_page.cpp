#include "modules/vs/vs_study_page.h"

#include "resources/skin_bitmaps.h"

bool CVsStudyPage::OnInitDialog() {
    m_bmpSkin = LoadSkinBitmap(132);
    return !m_bmpSkin.isNull();
}
