#include "modules/ss/ss_test_page.h"

#include "resources/skin_bitmaps.h"

bool CSsTestPage::OnInitDialog() {
    m_bmpSkin = LoadSkinBitmap(kSkinId);
    return !m_bmpSkin.isNull();
}
