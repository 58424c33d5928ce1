#pragma once
// Window and control places are given in twips, 15 to a pixel.
#include <QRect>

#include <cmath>

namespace app {

constexpr int kTwipsPerPixel = 15;

inline int px(int twips) { return static_cast<int>(std::lround(twips / double(kTwipsPerPixel))); }
inline int twipsOf(int pixels) { return pixels * kTwipsPerPixel; }
inline QRect twipRect(int x, int y, int w, int h) { return QRect(px(x), px(y), px(w), px(h)); }

}  // namespace app
