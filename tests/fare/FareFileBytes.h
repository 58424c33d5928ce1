#pragma once
// Fare files written by hand, independent of the program's writer, and the
// messages a rejected one gives.
#include <cstdint>
#include <functional>
#include <string>

namespace farebytes {

inline const std::string kNoFile = "指定した系統のデータがありません...";
inline const std::string kZero = "指定した系統はデータの数が0(未登録)の可能性があります...";
inline const std::string kBeyond = "指定した区間はデータの数よりも多いです...\r\n  解決法：正しい区間を入力して下さい.";

inline std::string le16(int v) {
    auto u = static_cast<std::uint16_t>(v);
    return std::string{static_cast<char>(u & 0xFF), static_cast<char>(u >> 8)};
}

// One record: the name's length and bytes, the ticket number, 150 cells.
inline std::string record(const std::string& nameCp932, int ticket, const std::function<int(int)>& cell) {
    std::string r = le16(static_cast<int>(nameCp932.size())) + nameCp932 + le16(ticket);
    for (int j = 1; j <= 150; ++j) r += le16(cell(j));
    return r;
}

// A file that says it holds `count` records and holds records 1..present.
inline std::string file(int count, int present, const std::function<std::string(int)>& recordK) {
    std::string f = le16(count);
    for (int k = 1; k <= present; ++k) f += recordK(k);
    return f;
}

}  // namespace farebytes
