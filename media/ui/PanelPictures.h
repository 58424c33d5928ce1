#pragma once
// User panel pictures for the display window's background, and the message
// shown when one cannot be used.
#include <string>

class QPixmap;

namespace media {

// Loads a BMP, GIF or JPEG panel picture. Raises the numbered error of the
// failure: 53 no such file, 76 no such folder, 75 not readable or not a file,
// 481 not a picture this program can read.
QPixmap loadPanelPicture(const std::string& path);

// The text of the error message box for an error while the background is
// changed: "エラーです。", an empty line, "エラーコード：" and the number,
// with the explanation that belongs to it.
std::string backlightErrorText(int number);

}  // namespace media
