/*
 * Turns failures into exceptions that carry a number and a Japanese text. raiseError() throws a
 * RuntimeError whose text is the caller's own or comes from the table in errorDescription().
 * errorFromErrno() translates a system error code into one of these numbers, so that failed file
 * operations can be raised the same way.
 */
#include "platform/Errors.h"

#include <cerrno>
#include <map>

namespace platform {

std::string errorDescription(int number) {
    // Built on the first call and kept. A number added to err needs an entry here too, or it gets
    // the generic text below.
    static const std::map<int, std::string> texts = {
        {err::kInvalidCall, "プロシージャの呼び出しまたは引数が正しくありません。"},
        {err::kOverflow, "オーバーフローしました。値が範囲に収まりません。"},
        {err::kOutOfMemory, "メモリが足りません。"},
        {err::kSubscriptOutOfRange, "インデックスが有効な範囲の外にあります。"},
        {err::kTypeMismatch, "型が合いません。"},
        {err::kOutOfStack, "スタック領域が足りません。"},
        {err::kInternal, "内部エラーが起きました。"},
        {err::kBadFileNameOrNumber, "ファイル名または番号が正しくありません。"},
        {err::kFileNotFound, "ファイルが見つかりません。"},
        {err::kBadFileMode, "ファイルのモードが正しくありません。"},
        {err::kDeviceIo, "デバイスの入出力エラーが起きました。"},
        {err::kDiskFull, "ディスクに空きがありません。"},
        {err::kInputPastEnd, "ファイルの終わりを越えて読もうとしました。"},
        {err::kDeviceUnavailable, "デバイスが使えません。"},
        {err::kPermissionDenied, "書き込みまたはアクセスが許可されていません。"},
        {err::kPathFileAccess, "パスまたはファイルにアクセスできません。"},
        {err::kPathNotFound, "パスが見つかりません。"},
        {err::kInvalidPropertyValue, "プロパティの値が正しくありません。"},
        {err::kEntryPointNotFound, "ライブラリの中に呼び出す関数が見つかりません。"},
        {err::kInvalidPicture, "画像の形式が正しくありません。"},
    };
    auto it = texts.find(number);
    if (it != texts.end()) return it->second;
    return "アプリケーション定義またはオブジェクト定義のエラーです。(" + std::to_string(number) + ")";
}

RuntimeError::RuntimeError(int number) : RuntimeError(number, errorDescription(number)) {}

// The base class is initialised before the members, so it copies the text while it is still whole;
// only then is it moved into description_.
RuntimeError::RuntimeError(int number, std::string description)
    : std::runtime_error(description), number_(number), description_(std::move(description)) {}

void raiseError(int number) { throw RuntimeError(number); }
void raiseError(int number, std::string description) { throw RuntimeError(number, std::move(description)); }

int errorFromErrno(int e) {
    switch (e) {
    case ENOENT: return err::kFileNotFound;
    case ENOTDIR: return err::kPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS: return err::kPermissionDenied;
    case ENOSPC: return err::kDiskFull;
    case EIO: return err::kDeviceIo;
    case ENOMEM: return err::kOutOfMemory;
    case EISDIR:
    case ENAMETOOLONG:
    case ELOOP: return err::kPathFileAccess;
    case ENXIO:
    case ENODEV: return err::kDeviceUnavailable;
    // An unlisted code still gives a usable number: EMFILE, for one, becomes 75.
    default: return err::kPathFileAccess;
    }
}

}  // namespace platform
