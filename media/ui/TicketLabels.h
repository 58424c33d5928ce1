#pragma once
// The ticket-number labels above the fare cells: which number or word each
// of the 24 labels shows for a numbering style, in full-width digits.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

class QLabel;

namespace media {

// What SeirikenNumSet writes for a style.
struct TicketLabelPlan {
    // Label 1's face: the digit face for styles below 2, ＭＳ Ｐゴシック otherwise.
    bool label1DigitFont = true;
    // Caption of each label 1..24 ([0] unused); nothing where no caption is written.
    std::array<std::optional<std::string>, 25> captions;
};

// The first-cell word of a style ("な し", "無 券", "券なし", "券無し" or empty).
std::string firstCellWord(std::int16_t style);

// A number in full-width digits; with leadingZero one-digit numbers get a 0.
std::string ticketNumberText(int number, bool leadingZero);

TicketLabelPlan planTicketLabels(std::int16_t style, std::int16_t leadingZero);

// Writes the captions (and label 1's font) onto the labels 1..24. An error
// stops the writing and shows the error message; labels already written
// keep their new captions.
void SeirikenNumSet(const std::array<QLabel*, 25>& labels, std::int16_t& style, std::int16_t& leadingZero);

}  // namespace media
