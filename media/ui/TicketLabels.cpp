/*
 * Numbers the 24 ticket labels for a style. A plan is first worked out without touching any
 * widget: a word or number for each label, or nothing where the label is to stay as it is.
 * SeirikenNumSet then applies the plan to the labels and reports a numbered error in a message
 * box.
 */
#include "media/ui/TicketLabels.h"

#include "platform/Errors.h"
#include "platform/Fonts.h"
#include "platform/MessageBox.h"

#include <QLabel>

namespace media {

std::string firstCellWord(std::int16_t style) {
    switch (style) {
    case 2:
    case 3: return "な し";
    case 4:
    case 5: return "無 券";
    case 6:
    case 7: return "券なし";
    case 8:
    case 9: return "券無し";
    default: return "";
    }
}

std::string ticketNumberText(int number, bool leadingZero) {
    // With leadingZero, 7 becomes "07" while 12 stays "12"; a minus sign would pass through
    // unconverted.
    std::string digits = std::to_string(number);
    if (leadingZero && digits.size() == 1) digits = "0" + digits;
    std::string out;
    for (char c : digits) {
        if (c >= '0' && c <= '9') {
            // U+FF10 + d in UTF-8: EF BC 90..99
            out += "\xEF\xBC";
            // The digit 5 gives the last byte 0x95.
            out += static_cast<char>(0x90 + (c - '0'));
        } else {
            out += c;
        }
    }
    return out;
}

TicketLabelPlan planTicketLabels(std::int16_t style, std::int16_t leadingZero) {
    TicketLabelPlan plan;
    bool zero = leadingZero != 0;
    plan.label1DigitFont = style < 2;
    // Styles 10 and up get an empty word here, which is still a caption and so clears label 1.
    if (style >= 2) plan.captions[1] = firstCellWord(style);
    if (style == 0) {
        for (int i = 1; i <= 24; ++i) plan.captions[static_cast<size_t>(i)] = ticketNumberText(i, zero);
    } else if (style == 1) {
        // Label 1 shows 0 and label 24 shows 23.
        for (int i = 1; i <= 24; ++i) plan.captions[static_cast<size_t>(i)] = ticketNumberText(i - 1, zero);
    } else if (style >= 2 && style <= 11) {
        // Even styles count 1.., odd ones 2.. from the second label on.
        int first = style % 2 == 0 ? 1 : 2;
        // Label 2 shows 1 for style 2 and 2 for style 3, so label 24 ends at 23 or 24.
        for (int i = 2; i <= 24; ++i) plan.captions[static_cast<size_t>(i)] = ticketNumberText(first + i - 2, zero);
    }
    return plan;
}

void SeirikenNumSet(const std::array<QLabel*, 25>& labels, std::int16_t& style, std::int16_t& leadingZero) {
    try {
        TicketLabelPlan plan = planTicketLabels(style, leadingZero);
        QLabel* first = labels[1];
        if (!first) platform::raiseError(platform::err::kInvalidCall);
        // Working on a copy of the label's font changes the family and keeps its size and weight.
        QFont f = first->font();
        f.setFamily(QString::fromStdString(platform::fonts::family(
            plan.label1DigitFont ? platform::fonts::kTicketDigits : platform::fonts::kMsPGothic)));
        first->setFont(f);
        for (int i = 1; i <= 24; ++i) {
            const auto& caption = plan.captions[static_cast<size_t>(i)];
            // An unset caption leaves the label's old text, and a null label goes unnoticed there.
            if (!caption) continue;
            QLabel* l = labels[static_cast<size_t>(i)];
            if (!l) platform::raiseError(platform::err::kInvalidCall);
            l->setText(QString::fromStdString(*caption));
        }
    } catch (const platform::RuntimeError& e) {
        platform::showMessage("エラーです！\r\n\r\nコード：" + std::to_string(e.number()) + "\r\n\r\n内容：" +
                                  e.description() + "\r\n\r\nモジュール：IniIO-SeirikenNumSet( )",
                              platform::MsgButtons::Ok, platform::MsgIcon::Critical, "エラー！");
    }
}

}  // namespace media
