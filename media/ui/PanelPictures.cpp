/*
 * Loads a picture file for the panel background and words the message for an error number. The
 * loader first checks the path through the file system and then lets Qt decode the content, so
 * path, access and picture failures raise different numbers.
 */
#include "media/ui/PanelPictures.h"

#include "platform/Errors.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QPixmap>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace media {

QPixmap loadPanelPicture(const std::string& path) {
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0) {
        // errno is saved before the Qt calls below, which may overwrite it.
        int e = path.empty() ? ENOENT : errno;
        // ENOENT alone does not tell a missing file from a missing folder, so the parent folder is
        // looked up as well.
        platform::raiseError(e == ENOTDIR || (e == ENOENT && !QFileInfo(QString::fromStdString(path)).dir().exists())
                                 ? platform::err::kPathNotFound
                                 : platform::errorFromErrno(e));
    }
    if (!S_ISREG(st.st_mode) || ::access(path.c_str(), R_OK) != 0) platform::raiseError(platform::err::kPathFileAccess);
    QImageReader reader(QString::fromStdString(path));
    // The content decides the format, so a JPEG named .bmp still loads.
    reader.setDecideFormatFromContent(true);
    QImage image = reader.read();
    if (image.isNull()) {
        if (reader.error() == QImageReader::FileNotFoundError) platform::raiseError(platform::err::kFileNotFound);
        if (reader.error() == QImageReader::DeviceError) platform::raiseError(platform::err::kPathFileAccess);
        platform::raiseError(platform::err::kInvalidPicture);
    }
    return QPixmap::fromImage(image);
}

std::string backlightErrorText(int number) {
    std::string text = "エラーです。\r\n\r\nエラーコード：" + std::to_string(number);
    // A number without a case keeps only the heading and the code.
    switch (number) {
    case 7:
    case 28:
    case 51: text += "　内部的なエラーです。ミズホシ堂へ報告してください。エラー場所：frmCtl.Option4_Click()"; break;
    case 53:
    case 75:
    case 76: text += "　画像ファイルが見つからないか、指定している場所が不正です。"; break;
    case 57:
    case 68: text += "　デバイスエラーもしくは準備が出来ていません。"; break;
    case 481: text += "　指定した画像の内容が不正です。この部分では扱えません。"; break;
    default: break;
    }
    return text;
}

}  // namespace media
