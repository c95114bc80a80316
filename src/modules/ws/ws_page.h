// What the WS pages share: their sheet, the lesson and result record it binds, and image
// buttons placed at page positions.
#pragma once
#include "ui/page.h"

#include <string>

class CKsImgButton;
class CWsSheet;
class CZeWsFile;
class CZeWsUFile;

// The face name "굴림" (CP949) every WS text is drawn in.
extern const char kWsFaceGulim[];

class CWsPage : public CZePage {
    Q_OBJECT
  public:
    CWsSheet* Sheet() const;
    CKsImgButton* Button(int id) const;

    CZeWsFile* m_pFile = nullptr;
    CZeWsUFile* m_pUFile = nullptr;

  protected:
    // Takes the sheet's lesson and result record.
    void BindFiles();
    // An image button of bitmap resId at page position (x, y), registered under id.
    CKsImgButton* AddButton(int id, int resId, int x, int y);
    void EnableButton(int id, bool enable, bool highlight = false);
    int Stage() const;
};
