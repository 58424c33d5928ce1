// Handles of real windows and drawing surfaces.
#include "platform/Handles.h"

#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

using namespace platform;

TEST(Handles, AWindowIsFoundByItsKindAndASurfaceIsNoWindow) {
    QWidget w;
    handles::Handle h = handles::forObject(&w);
    EXPECT_EQ(handles::as<QWidget>(h), &w);

    QImage img(4, 4, QImage::Format_RGB32);
    handles::Handle d = handles::forDevice(&img);
    EXPECT_EQ(handles::device(d), &img);
    EXPECT_EQ(handles::object(d), nullptr);  // a surface is no window
    handles::releaseDevice(d);
    EXPECT_EQ(handles::device(d), nullptr);
}
