// The program's bitmap resources, drawn at build time and embedded in the program.
#pragma once

#include <QImage>
#include <QPixmap>
#include <array>

// The picture of bitmap resource id, in 24-bit colour; a null image when there is none.
QImage LoadSkinImage(int id);
QPixmap LoadSkinBitmap(int id);
bool HasSkinBitmap(int id);

// Cuts a strip into its four images: vertical strips are counted from the top, horizontal
// ones from the left (normal, hover, pressed, disabled). Each image is width x height/4
// (vertical) or width/4 x height (horizontal), integer division. A strip too small for
// four images gives four null images.
std::array<QImage, 4> SplitStrip(const QImage& strip, bool vertical);

// LoadSkinImage followed by SplitStrip.
std::array<QImage, 4> LoadStripImages(int id, bool vertical);
