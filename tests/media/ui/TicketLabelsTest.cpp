// The ticket-number labels above the fare cells, written onto real labels
// for every numbering style, with and without the leading zero.
#include "media/ui/TicketLabels.h"
#include "platform/Errors.h"
#include "platform/Fonts.h"
#include "tests/support/TestSupport.h"

#include <QLabel>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// The family is looked up through platform::fonts instead of being spelled out, so the
// expectations follow whatever family the lookup gives.
QString digitFace() { return QString::fromStdString(platform::fonts::family(platform::fonts::kTicketDigits)); }
QString wordFace() { return QString::fromStdString(platform::fonts::family(platform::fonts::kMsPGothic)); }

// Each test gets a fresh form with 25 labels. The form is their Qt parent and deletes them, so the
// array holds plain pointers and a test may overwrite one without freeing it.
class TicketLabelsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Every label starts as "x" in the digit face, so a label that still reads "x" after a
        // call was not written.
        for (int i = 0; i <= 24; ++i) {
            labels[static_cast<size_t>(i)] = new QLabel(QString("x"), &form);
            labels[static_cast<size_t>(i)]->setFont(QFont(digitFace()));
        }
    }
    void set(std::int16_t style, std::int16_t zero) { media::SeirikenNumSet(labels, style, zero); }
    QString text(int i) const { return labels[static_cast<size_t>(i)]->text(); }
    QString face(int i) const { return labels[static_cast<size_t>(i)]->font().family(); }

    QWidget form;
    std::array<QLabel*, 25> labels{};
    testsupport::MessageRecorder messages;
};

struct StyleCase {
    std::int16_t style;
    const char* first;      // label 1
    bool firstInDigits;     // label 1 in the digit face
    // Indexed directly by the zero flag, so the table serves only the flags 0 and 1.
    const char* second[2];  // label 2 without / with the leading zero
    const char* last;       // label 24
};

// Styles 0, 3, 5, 7, 9 and 11 give label n the number n, so label 24 reads 24. Styles 1, 2, 4, 6,
// 8 and 10 count one behind, so label 2 reads 1 and label 24 reads 23.
const StyleCase kStyles[] = {
    {0, "１", true, {"２", "０２"}, "２４"},      {1, "０", true, {"１", "０１"}, "２３"},
    {2, "な し", false, {"１", "０１"}, "２３"},  {3, "な し", false, {"２", "０２"}, "２４"},
    {4, "無 券", false, {"１", "０１"}, "２３"},  {5, "無 券", false, {"２", "０２"}, "２４"},
    {6, "券なし", false, {"１", "０１"}, "２３"}, {7, "券なし", false, {"２", "０２"}, "２４"},
    {8, "券無し", false, {"１", "０１"}, "２３"}, {9, "券無し", false, {"２", "０２"}, "２４"},
    {10, "", false, {"１", "０１"}, "２３"},      {11, "", false, {"２", "０２"}, "２４"},
};

TEST_F(TicketLabelsTest, EveryStyleWithAndWithoutTheLeadingZero) {
    // The labels are not reset between rounds, so each style must also replace the text and the
    // face of label 1 that the one before it left.
    for (const StyleCase& c : kStyles) {
        for (std::int16_t zero : {0, 1}) {
            SCOPED_TRACE(testing::Message() << "style " << c.style << " zero " << zero);
            set(c.style, zero);
            QString first = QString::fromUtf8(c.first);
            // Label 1 holds a number only in styles 0 and 1, so only there does the flag change
            // it. The words of the other styles stay as the table has them.
            if (c.style == 0 && zero) first = "０１";
            if (c.style == 1 && zero) first = "００";
            EXPECT_EQ(text(1), first);
            EXPECT_EQ(face(1), c.firstInDigits ? digitFace() : wordFace());
            EXPECT_EQ(text(2), QString::fromUtf8(c.second[zero]));
            EXPECT_EQ(text(24), QString::fromUtf8(c.last));
            for (int i = 2; i <= 24; ++i) EXPECT_EQ(face(i), digitFace()) << i;
            EXPECT_EQ(text(0), "x");  // label 0 is never written
        }
    }
    EXPECT_TRUE(messages.messages().empty());
}

TEST_F(TicketLabelsTest, OneDigitNumbersTakeTheZeroAndTwoDigitNumbersStayAsTheyAre) {
    set(0, 1);
    EXPECT_EQ(text(9), "０９");
    EXPECT_EQ(text(10), "１０");
    set(0, 0);
    EXPECT_EQ(text(9), "９");
    EXPECT_EQ(text(12), "１２");
    set(1, 2);  // any non-zero flag counts
    // Style 1 counts one behind, so label 10 shows 9, a single digit that takes the zero.
    EXPECT_EQ(text(10), "０９");
}

TEST_F(TicketLabelsTest, StylesOutsideTheListWriteNoNumbers) {
    // SetUp already gave label 1 the digit face. Changing it first makes the check after the call
    // show that the call set the face.
    labels[1]->setFont(QFont(wordFace()));
    set(-1, 0);  // the list without a selection
    EXPECT_EQ(face(1), digitFace());
    for (int i = 1; i <= 24; ++i) EXPECT_EQ(text(i), "x") << i;

    set(12, 1);
    // Above the list, label 1 is still emptied and put in the word face, as in styles 10 and 11.
    // Only the numbers are left out.
    EXPECT_EQ(face(1), wordFace());
    EXPECT_EQ(text(1), "");
    for (int i = 2; i <= 24; ++i) EXPECT_EQ(text(i), "x") << i;
}

TEST_F(TicketLabelsTest, BackToStyleZeroRestoresTheDigitFaceOfLabelOne) {
    set(5, 0);
    // Makes sure label 1 really held words before the way back is tested.
    ASSERT_EQ(text(1), "無 券");
    set(0, 0);
    EXPECT_EQ(face(1), digitFace());
    EXPECT_EQ(text(1), "１");
}

TEST_F(TicketLabelsTest, AnErrorStopsTheWritingAndShowsTheMessage) {
    // Labels are written in ascending order, so the null entry lets 1 to 4 through and ends the
    // call at 5.
    labels[5] = nullptr;
    set(0, 0);
    // Fatal on purpose, because the next line reads element 0.
    ASSERT_EQ(messages.messages().size(), 1u);
    const platform::MessageRequest& m = messages.messages()[0];
    EXPECT_EQ(m.title, "エラー！");
    EXPECT_EQ(m.icon, platform::MsgIcon::Critical);
    EXPECT_EQ(m.text, "エラーです！\r\n\r\nコード：5\r\n\r\n内容：" + platform::errorDescription(5) +
                          "\r\n\r\nモジュール：IniIO-SeirikenNumSet( )");
    EXPECT_EQ(text(4), "４");  // written before the error
    EXPECT_EQ(text(6), "x");   // not reached
}

}  // namespace
