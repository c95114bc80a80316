#include "modules/vs/vs_rec_page.h"

#include "resources/skin_bitmaps.h"

bool CVsRecPage::OnInitDialog() {
    m_bmpSkin = LoadSkinBitmap(175);
    return !m_bmpSkin.isNull();
}
