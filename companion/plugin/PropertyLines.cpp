/*
 * Formats a PlgInfo record as Japanese display lines, taking the numbers as they stand without
 * checking them.
 */
#include "companion/plugin/PropertyLines.h"

namespace companion::plugin {
namespace {
std::string canOrNot(std::int32_t field) { return field == 1 ? "---> 可能" : "---> 不可"; }
}  // namespace

std::vector<std::string> propertyLines(const PlgInfo& info) {
    // Written as bytes so that it cannot be mixed up with the look-alike wave dash, U+301C.
    const std::string tilde = " \xEF\xBD\x9E ";  // U+FF5E, full-width tilde
    std::vector<std::string> lines = {
        "日付の印字 " + canOrNot(info.CanPrintDate),        "時刻の印字 " + canOrNot(info.CanPrintTime),
        "系統番号の印字 " + canOrNot(info.CanPrintRoute),   "停名の印字 " + canOrNot(info.CanPrintStop),
        "バーコード印字 " + canOrNot(info.CanPrintBarcode),
    };
    if (info.CanPrintBarcode == 1) {
        lines.push_back("バーコード本数 ---> " + std::to_string(info.BarcodeCount));
        lines.push_back(std::string("バーコード系統方式 ") +
                        (info.BarcodeRouteMode == 1 ? "---> 連番式" : "---> 系統番号＋往復フラグ"));
        // The lower limit is fixed at 1 because ticketDigits refuses smaller route numbers; only
        // the upper one comes from the record.
        lines.push_back("設定可能な系統範囲 ---> 1" + tilde + std::to_string(info.MaxRoute));
        lines.push_back("停留所認識範囲 ---> " + std::to_string(info.StopRangeLow) + tilde +
                        std::to_string(info.StopRangeHigh));
    }
    // This field is a count, so a positive number means possible; canOrNot would wrongly show two
    // companies as not possible.
    lines.push_back(std::string("社名切り替え:") + (info.CorpCount > 0 ? "---> 可能" : "---> 不可"));
    return lines;
}

}  // namespace companion::plugin
