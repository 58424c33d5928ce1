// The digit settings dialog of the companion library, driven as a user
// would: it is found as the active modal window once it shows, its controls
// are changed and one of its buttons is clicked.
#include "companion/Companion.h"
#include "controls/Y_Degit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QButtonGroup>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>

#include <functional>

using controls::Y_Degit;
using fare::DegitValue;

namespace {

// Runs act on the dialog as soon as it is the active modal window.
void whenDialogShows(std::function<void(QDialog*)> act) {
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!d || !d->isVisible()) return;
        timer->stop();
        timer->deleteLater();
        act(d);
    });
    timer->start();
}

template <typename T>
T* child(QDialog* d, const char* name) {
    T* w = d->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

void click(QDialog* d, const char* button) {
    if (auto* b = child<QPushButton>(d, button))
        b->click();
    else
        d->reject();
}

struct Shown {
    int shiftValue = -99, shiftMax = -99, fillValue = -99, fillMax = -99;
    int checkedMode = -99;
    bool modal = false;
    bool fixedSize = false;  // nothing to gain from more room: no resize handle
    QWidget* parent = nullptr;
    QString title;
};

Shown inspect(QDialog* d) {
    Shown s;
    s.modal = d->isModal();
    s.fixedSize = d->minimumSize() == d->maximumSize() && d->size() == d->minimumSize();
    s.parent = d->parentWidget();
    s.title = d->windowTitle();
    if (auto* b = child<QSpinBox>(d, "shift")) s.shiftValue = b->value(), s.shiftMax = b->maximum();
    if (auto* b = child<QSpinBox>(d, "fillZero")) s.fillValue = b->value(), s.fillMax = b->maximum();
    s.checkedMode = -1;
    for (int i = 0; i < 4; ++i) {
        auto* r = child<QRadioButton>(d, ("zeroMode" + std::to_string(i)).c_str());
        if (r && r->isChecked()) s.checkedMode = i;
    }
    return s;
}

QImage preview(QDialog* d, int index) {
    auto* l = child<QLabel>(d, ("preview" + std::to_string(index)).c_str());
    return l ? l->pixmap().toImage() : QImage();
}

struct Values {
    std::int16_t zeroMode, shift, fillZero;
};

std::int32_t call(QWidget* owner, std::int16_t keta, Values& v) {
    return companion::Call_dlg100(platform::handles::forObject(owner), keta, v.zeroMode, v.shift, v.fillZero);
}

}  // namespace

TEST(DegitDialog, ShowsTheValuesAndAnswersEachButton) {
    QWidget window;
    auto* owner = new QWidget(&window);
    window.show();

    struct Case {
        const char* button;
        std::int32_t result;
        Values expected;
    };
    const Case cases[] = {
        {"okButton", 2, {3, 1, 2}},
        {"applyAllButton", 1, {3, 1, 2}},
        {"cancelButton", 0, {1, 2, 0}},
    };
    for (const Case& c : cases) {
        Shown shown;
        whenDialogShows([&](QDialog* d) {
            shown = inspect(d);
            child<QRadioButton>(d, "zeroMode3")->click();
            child<QSpinBox>(d, "shift")->setValue(1);
            child<QSpinBox>(d, "fillZero")->setValue(2);
            click(d, c.button);
        });
        Values v{1, 2, 0};
        EXPECT_EQ(call(owner, 4, v), c.result) << c.button;
        EXPECT_EQ(v.zeroMode, c.expected.zeroMode) << c.button;
        EXPECT_EQ(v.shift, c.expected.shift) << c.button;
        EXPECT_EQ(v.fillZero, c.expected.fillZero) << c.button;

        EXPECT_TRUE(shown.modal);
        EXPECT_TRUE(shown.fixedSize);
        EXPECT_EQ(shown.parent, &window);  // owned by the window of the handle
        EXPECT_FALSE(shown.title.isEmpty());
        EXPECT_EQ(shown.checkedMode, 1);
        EXPECT_EQ(shown.shiftValue, 2);
        EXPECT_EQ(shown.shiftMax, 3);
        EXPECT_EQ(shown.fillValue, 0);
        EXPECT_EQ(shown.fillMax, 4);
    }
}

TEST(DegitDialog, ValuesOutOfRangeShowClampedAndReturnUnchangedUnlessTouched) {
    QWidget owner;
    owner.show();
    Shown shown;
    whenDialogShows([&](QDialog* d) {
        shown = inspect(d);
        click(d, "okButton");
    });
    Values v{9, 5, 7};
    EXPECT_EQ(call(&owner, 3, v), 2);
    EXPECT_EQ(shown.shiftValue, 2);
    EXPECT_EQ(shown.fillValue, 3);
    EXPECT_EQ(shown.checkedMode, -1);  // no rule: none of the four
    EXPECT_EQ(v.zeroMode, 9);
    EXPECT_EQ(v.shift, 5);
    EXPECT_EQ(v.fillZero, 7);

    // Touching one value gives back only that one as shown.
    whenDialogShows([&](QDialog* d) {
        child<QSpinBox>(d, "fillZero")->setValue(1);
        click(d, "applyAllButton");
    });
    EXPECT_EQ(call(&owner, 3, v), 1);
    EXPECT_EQ(v.zeroMode, 9);
    EXPECT_EQ(v.shift, 5);
    EXPECT_EQ(v.fillZero, 1);

    // Closing the window is a cancel.
    whenDialogShows([&](QDialog* d) {
        child<QSpinBox>(d, "shift")->setValue(0);
        d->reject();
    });
    Values w{-1, -3, -2};
    EXPECT_EQ(call(nullptr, 2, w), 0);
    EXPECT_EQ(w.zeroMode, -1);
    EXPECT_EQ(w.shift, -3);
    EXPECT_EQ(w.fillZero, -2);
}

TEST(DegitDialog, PreviewFollowsTheChoices) {
    QWidget owner;
    owner.show();
    bool zeroLitChanged = false, fiveMoved = false, sizeOk = false;
    whenDialogShows([&](QDialog* d) {
        // Samples: 5, 0, -1 and the empty value, on a fare cell's digits.
        const QImage zeroBlank = preview(d, 1);
        const QImage five = preview(d, 0);
        sizeOk = five.size() == QSize(3 * 19, 29);
        child<QRadioButton>(d, "zeroMode1")->click();
        zeroLitChanged = preview(d, 1) != zeroBlank;
        child<QSpinBox>(d, "shift")->setValue(1);
        fiveMoved = preview(d, 0) != five;
        click(d, "cancelButton");
    });
    Values v{0, 0, 0};
    EXPECT_EQ(call(&owner, 3, v), 0);
    EXPECT_TRUE(sizeOk);
    EXPECT_TRUE(zeroLitChanged);
    EXPECT_TRUE(fiveMoved);
}

// The fare cells' double-click path: the control passes its settings,
// takes back what the dialog leaves without clamping, and redraws.
TEST(DegitDialog, ShowSetDlgAppliesTheDialogsValuesToTheControl) {
    QWidget window;
    auto* d = new Y_Degit(&window);
    d->setKeta(3);
    d->setDegitSize(2);
    window.show();

    d->setValue(0LL);
    const QImage blank = d->face();
    QWidget* parentSeen = nullptr;
    whenDialogShows([&](QDialog* dlg) {
        parentSeen = dlg->parentWidget();
        child<QRadioButton>(dlg, "zeroMode1")->click();
        click(dlg, "applyAllButton");
    });
    d->clearChangedProperties();
    EXPECT_EQ(d->ShowSetDlg(), 1);
    EXPECT_EQ(parentSeen, &window);
    EXPECT_EQ(d->ZeroMode(), 1);
    EXPECT_NE(d->face(), blank);  // redrawn: the 0 now shows
    EXPECT_TRUE(d->changedProperties().empty());

    // A fill beyond Keta that the dialog leaves alone is kept until the next
    // setting or lamp test.
    controls::PropertyBag bag;
    d->writeProperties(bag);
    bag.write("FillZero", 5LL, 0LL);
    d->readProperties(bag);
    whenDialogShows([&](QDialog* dlg) { click(dlg, "okButton"); });
    EXPECT_EQ(d->ShowSetDlg(), 2);
    EXPECT_EQ(d->FillZero(), 5);
    d->ResetDegit(0);
    EXPECT_EQ(d->FillZero(), 3);

    // Cancel leaves the control as it was.
    d->setShift(2);
    whenDialogShows([&](QDialog* dlg) {
        child<QSpinBox>(dlg, "shift")->setValue(0);
        click(dlg, "cancelButton");
    });
    EXPECT_EQ(d->ShowSetDlg(), 0);
    EXPECT_EQ(d->Shift(), 2);
    EXPECT_EQ(d->ZeroMode(), 1);
}
