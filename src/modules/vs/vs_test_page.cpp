#include "modules/vs/vs_test_page.h"

#include "resources/skin_bitmaps.h"

bool CVsTestPage::OnInitDialog() {
    m_bmpSkin = LoadSkinBitmap(227);
    return !m_bmpSkin.isNull();
}
