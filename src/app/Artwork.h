#pragma once

#include <QIcon>
#include <QPixmap>

namespace tolvanik {

// Pictures drawn at run time, so the program ships no image files of anyone else's.
QPixmap SplashPicture(const QSize& size);
QIcon ApplicationIcon();
QIcon SearchGlyph();

} // namespace tolvanik
