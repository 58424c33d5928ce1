#pragma once
// Driving modal dialogs from a test: the dialog's own event loop runs inside
// the call that opens it, so the test acts on it from a timer.
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace testsupport {

// Acts on the first modal dialog that shows while it lives; a dialog the
// action left open is closed, so that a failing check never hangs the test.
// A dialog that opens inside the one acted on (a warning of Qt's own) while
// no other watcher waits for one would block the action for good: it is
// closed too, as a failure naming it.
class WhenModalShows {
public:
    explicit WhenModalShows(std::function<void(QDialog*)> act) : act_(std::move(act)) {
        ++waiting();
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible()) return;
            timer_.stop();
            ran_ = true;
            --waiting();
            // A person acts once the dialog is the active window, its file
            // name box (or other first control) holding the keyboard.
            (void)QTest::qWaitForWindowActive(dialog, 2000);
            QTimer inner;
            inner.setInterval(50);
            QObject::connect(&inner, &QTimer::timeout, [dialog] { closeUnexpected(dialog); });
            inner.start();
            act_(dialog);
            inner.stop();
            if (dialog->isVisible()) {
                ADD_FAILURE() << "the dialog " << describe(dialog) << " was left open";
                dialog->done(QDialog::Rejected);
            }
        });
        timer_.start();
    }
    ~WhenModalShows() {
        if (!ran_) --waiting();
    }
    WhenModalShows(const WhenModalShows&) = delete;
    WhenModalShows& operator=(const WhenModalShows&) = delete;

    bool ran() const { return ran_; }

private:
    // Watchers that have not acted yet, in the whole suite.
    static int& waiting() {
        static int count = 0;
        return count;
    }
    static std::string describe(QWidget* w) {
        QString text = "「" + w->windowTitle() + "」";
        if (auto* box = qobject_cast<QMessageBox*>(w)) text += " saying 「" + box->text() + "」";
        return text.toStdString();
    }
    static void closeUnexpected(QDialog* outer) {
        if (waiting() > 0) return;
        QWidget* top = QApplication::activeModalWidget();
        if (!top || top == outer || !top->isVisible()) return;
        ADD_FAILURE() << "the dialog " << describe(top) << " opened inside " << describe(outer)
                      << " and nothing closed it";
        if (auto* d = qobject_cast<QDialog*>(top))
            d->done(QDialog::Rejected);
        else
            top->close();
    }

    std::function<void(QDialog*)> act_;
    QTimer timer_;
    bool ran_ = false;
};

// Types into a text box as an input method does: the composed text arrives
// whole (Japanese, accented letters), as the user's edit.
inline void typeIn(QLineEdit* box, const QString& text) {
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QApplication::sendEvent(box, &commit);
}

// Chooses `path` in a file or folder picker as a person does who types it
// into the file-name box, and leaves the picker open for the caller to
// accept. QFileDialog::selectFile would leave the box alone while it holds
// the keyboard, and a selection of the list wins over the box.
inline void typeFileName(QFileDialog* d, const QString& path) {
    d->setDirectory(QFileInfo(path).absolutePath());
    auto* box = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(box, nullptr);
    box->setFocus();
    box->clear();
    typeIn(box, path);
}

}  // namespace testsupport
