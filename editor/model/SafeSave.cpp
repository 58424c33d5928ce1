/*
 * Hands a group of files to platform::files::saveFilesTogether and turns a failure into one line
 * of Japanese for the user, the path followed by the system error in words; an empty string means
 * that the files were saved.
 */
#include "editor/model/SafeSave.h"

#include "platform/FileIo.h"

#include <cerrno>
#include <cstring>

namespace editor {

std::string describeError(int error) {
    switch (error) {
    case EACCES:
    case EPERM: return "書き込む権限がありません";
    case ENOENT: return "フォルダーがありません";
    case ENOTDIR: return "途中にフォルダーでないものがあります";
    case ENOSPC:
    case EDQUOT: return "ディスクに空きがありません";
    case EROFS: return "読み取り専用の場所です";
    case EISDIR: return "同じ名前のフォルダーがあります";
    case ENAMETOOLONG: return "名前が長すぎます";
    case EIO: return "ディスクの読み書きに失敗しました";
    default: return "エラー " + std::to_string(error) + "（" + std::strerror(error) + "）";
    }
}

std::string saveTogether(const std::vector<std::string>& paths, const std::vector<std::string>& contents) {
    platform::files::Failure failure;
    if (platform::files::saveFilesTogether(paths, contents, &failure)) return "";
    // Error 0 carries no system reason, so neither a path nor a cause is named.
    if (failure.error == 0) return "保存できませんでした";
    return failure.path + ": " + describeError(failure.error);
}

}  // namespace editor
