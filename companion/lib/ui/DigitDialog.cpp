// Call_dlg100: the settings dialog of one seven-segment digit control.
//
// Shows the cell's zero rule, shift and zero fill with a preview of how a
// few sample values would look, and answers 2 for OK (this cell), 1 for
// "すべてのコマに適用" and 0 for キャンセル. On cancel the three values are
// left exactly as they came in; a value the user did not touch goes back
// unchanged even when it arrived out of range and was shown clamped.
#include "companion/ZeR4Iri.h"
#include "controls/DegitText.h"
#include "controls/SegmentRenderer.h"
#include "platform/Handles.h"
#include "platform/ui/DialogPlacement.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

namespace {

constexpr int kResultCancel = 0;
constexpr int kResultApplyAll = 1;
constexpr int kResultOk = 2;

// The preview shows a digit control of the fare cells' size.
constexpr int kPreviewSize = 2;

struct Sample {
    fare::DegitValue value;
    const char* caption;
};

class DigitDialog : public QDialog {
public:
    DigitDialog(QWidget* owner, int keta, std::int16_t zeroMode, std::int16_t shift, std::int16_t fillZero)
        : QDialog(owner), keta_(std::clamp(keta, 1, 15)), zeroMode_(zeroMode), shift_(shift), fillZero_(fillZero) {
        setWindowTitle(QStringLiteral("デジタル数字の設定"));

        auto* zeroBox = new QGroupBox(QStringLiteral("ゼロの表示"));
        auto* zeroLayout = new QVBoxLayout(zeroBox);
        static const char* const kRules[4] = {
            "0と空白は表示しない",
            "0と空白は「0」と表示する",
            "-1は「0」と表示し、0は表示しない",
            "-1、0、空白は「0」と表示する",
        };
        zeroGroup_ = new QButtonGroup(this);
        for (int i = 0; i < 4; ++i) {
            auto* b = new QRadioButton(QString::fromUtf8(kRules[i]));
            b->setObjectName(QStringLiteral("zeroMode%1").arg(i));
            zeroGroup_->addButton(b, i);
            zeroLayout->addWidget(b);
        }
        // A mode outside the four rules (no rule at all) selects none.
        if (zeroMode_ >= 0 && zeroMode_ < 4) zeroGroup_->button(zeroMode_)->setChecked(true);

        shiftBox_ = new QSpinBox;
        shiftBox_->setObjectName(QStringLiteral("shift"));
        shiftBox_->setRange(0, keta_ - 1);
        shiftBox_->setSpecialValueText(QStringLiteral("しない"));
        shiftBox_->setSuffix(QStringLiteral(" コマ"));
        shiftBox_->setValue(std::clamp<int>(shift_, 0, keta_ - 1));

        fillBox_ = new QSpinBox;
        fillBox_->setObjectName(QStringLiteral("fillZero"));
        fillBox_->setRange(0, keta_);
        fillBox_->setSpecialValueText(QStringLiteral("しない"));
        fillBox_->setSuffix(QStringLiteral(" 桁"));
        fillBox_->setValue(std::clamp<int>(fillZero_, 0, keta_));

        auto* form = new QFormLayout;
        form->addRow(QStringLiteral("桁ずらし（右端から空けるコマ）："), shiftBox_);
        form->addRow(QStringLiteral("ゼロ埋め（頭に0をつけて揃える桁数）："), fillBox_);

        auto* previewBox = new QGroupBox(QStringLiteral("プレビュー"));
        auto* grid = new QGridLayout(previewBox);
        for (std::size_t i = 0; i < samples().size(); ++i) {
            auto* caption = new QLabel(QString::fromUtf8(samples()[i].caption));
            auto* digit = new QLabel;
            digit->setObjectName(QStringLiteral("preview%1").arg(i));
            grid->addWidget(caption, static_cast<int>(i), 0);
            grid->addWidget(digit, static_cast<int>(i), 1, Qt::AlignLeft);
            previews_[i] = digit;
        }
        grid->setColumnStretch(1, 1);

        auto* ok = new QPushButton(QStringLiteral("OK"));
        auto* all = new QPushButton(QStringLiteral("すべてのコマに適用"));
        auto* cancel = new QPushButton(QStringLiteral("キャンセル"));
        auto* buttons = new QHBoxLayout;
        buttons->addStretch(1);
        buttons->addWidget(ok);
        buttons->addWidget(all);
        buttons->addWidget(cancel);
        ok->setObjectName(QStringLiteral("okButton"));
        all->setObjectName(QStringLiteral("applyAllButton"));
        cancel->setObjectName(QStringLiteral("cancelButton"));
        ok->setDefault(true);
        connect(ok, &QPushButton::clicked, this, [this] { done(kResultOk); });
        connect(all, &QPushButton::clicked, this, [this] { done(kResultApplyAll); });
        connect(cancel, &QPushButton::clicked, this, [this] { done(kResultCancel); });

        auto* layout = new QVBoxLayout(this);
        layout->addWidget(zeroBox);
        layout->addLayout(form);
        layout->addWidget(previewBox);
        layout->addLayout(buttons);
        // As large as its contents and no larger: nothing in it gains from
        // more room, so the window manager offers no resizing.
        layout->setSizeConstraint(QLayout::SetFixedSize);

        // Connected only now: what the dialog set up above is not a change.
        connect(zeroGroup_, &QButtonGroup::idClicked, this, [this](int id) {
            zeroMode_ = static_cast<std::int16_t>(id);
            updatePreview();
        });
        connect(shiftBox_, &QSpinBox::valueChanged, this, [this](int v) {
            shift_ = static_cast<std::int16_t>(v);
            updatePreview();
        });
        connect(fillBox_, &QSpinBox::valueChanged, this, [this](int v) {
            fillZero_ = static_cast<std::int16_t>(v);
            updatePreview();
        });
        updatePreview();
    }

    std::int16_t zeroMode() const { return zeroMode_; }
    std::int16_t shift() const { return shift_; }
    std::int16_t fillZero() const { return fillZero_; }

private:
    static const std::array<Sample, 4>& samples() {
        static const std::array<Sample, 4> s = {{
            {fare::DegitValue(5LL), "5 のとき"},
            {fare::DegitValue(0LL), "0 のとき"},
            {fare::DegitValue(-1LL), "-1 のとき"},
            {fare::DegitValue(std::string()), "空白のとき"},
        }};
        return s;
    }

    // The samples as the cell would show them with the values the dialog
    // would give back now.
    void updatePreview() {
        const auto cell = controls::segments::cellSize(kPreviewSize);
        controls::segments::FaceStyle style;
        style.degitSize = kPreviewSize;
        const controls::degittext::Format format{zeroMode_, fillZero_, shift_, static_cast<std::int16_t>(keta_)};
        for (std::size_t i = 0; i < samples().size(); ++i) {
            QImage face(cell.width * keta_, cell.height, QImage::Format_RGB32);
            controls::segments::drawFace(face, keta_, controls::degittext::litText(samples()[i].value, format), style);
            previews_[i]->setPixmap(QPixmap::fromImage(face));
        }
    }

    int keta_;  // as shown, 1..15
    std::int16_t zeroMode_, shift_, fillZero_;
    QButtonGroup* zeroGroup_ = nullptr;
    QSpinBox* shiftBox_ = nullptr;
    QSpinBox* fillBox_ = nullptr;
    std::array<QLabel*, 4> previews_{};
};

}  // namespace

extern "C" std::int32_t Call_dlg100(Handle32 hwnd, std::int16_t keta, std::int16_t* zeroMode, std::int16_t* shift,
                                    std::int16_t* fillZero) {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return kResultCancel;
    QWidget* owner = platform::handles::as<QWidget>(hwnd);
    DigitDialog dialog(owner ? platform::ui::seenWindow(*owner) : nullptr, keta, zeroMode ? *zeroMode : 0,
                       shift ? *shift : 0, fillZero ? *fillZero : 0);
    // Beside the cell, where the user double-clicked it.
    if (owner) platform::ui::placeBeside(dialog, *owner);
    const int result = dialog.exec();
    if (result == kResultCancel) return kResultCancel;
    if (zeroMode) *zeroMode = dialog.zeroMode();
    if (shift) *shift = dialog.shift();
    if (fillZero) *fillZero = dialog.fillZero();
    return result;
}
