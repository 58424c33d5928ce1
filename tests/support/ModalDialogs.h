#pragma once
// Driving modal dialogs from a test: the dialog's own event loop runs inside
// the call that opens it, so the test acts on it from a timer.
#include <QApplication>
#include <QDialog>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace testsupport {

// Acts on the first modal dialog that shows while it lives; a dialog the
// action left open is closed, so that a failing check never hangs the test.
class WhenModalShows {
public:
    explicit WhenModalShows(std::function<void(QDialog*)> act) : act_(std::move(act)) {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible()) return;
            timer_.stop();
            ran_ = true;
            act_(dialog);
            if (dialog->isVisible()) {
                ADD_FAILURE() << "the dialog was left open";
                dialog->done(QDialog::Rejected);
            }
        });
        timer_.start();
    }
    bool ran() const { return ran_; }

private:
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

}  // namespace testsupport
