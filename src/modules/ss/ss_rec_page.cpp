#include "modules/ss/ss_rec_page.h"

#include "resources/skin_bitmaps.h"

bool CSsRecPage::OnInitDialog() {
    m_bmpSkin = LoadSkinBitmap(kSkinId);
    return !m_bmpSkin.isNull();
}
