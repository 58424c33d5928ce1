#pragma once
// What the program sets up once its QApplication exists and before the
// simulator starts: its names and icon for the window system, that closing
// a window does not end it, Qt's own texts in Japanese, and the windows the
// services open (the voice's adjustment dialog). Message boxes are left to the caller.
namespace app {

void setUpApplication();

}  // namespace app
