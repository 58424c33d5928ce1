/*
 * Turns the platform layer's message requests into modal Qt message boxes, so code that only knows
 * platform::MessageRequest gets its answer back as a platform::MsgResult once the user has closed
 * the box.
 */
#include "app/ui/QtMessageBox.h"

#include "platform/MessageBox.h"
#include "platform/ui/DialogPlacement.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace app {

void installQtMessageBoxes() {
    platform::setMessageHandler([](const platform::MessageRequest& r) {
        // Null while no window of the program is active; the box then has no parent and the
        // placement below is skipped.
        QWidget* owner = QApplication::activeWindow();
        QMessageBox box(owner);
        box.setWindowTitle(QString::fromStdString(r.title));
        // Texts use CR LF between lines.
        QString text = QString::fromStdString(r.text);
        text.replace("\r\n", "\n");
        box.setText(text);
        switch (r.icon) {
        case platform::MsgIcon::Critical: box.setIcon(QMessageBox::Critical); break;
        case platform::MsgIcon::Question: box.setIcon(QMessageBox::Question); break;
        case platform::MsgIcon::Exclamation: box.setIcon(QMessageBox::Warning); break;
        case platform::MsgIcon::Information: box.setIcon(QMessageBox::Information); break;
        case platform::MsgIcon::None: box.setIcon(QMessageBox::NoIcon); break;
        }
        // Over the window it comes from, on that window's screen.
        if (owner) platform::ui::placeOver(box, *owner);
        if (r.buttons == platform::MsgButtons::YesNo) {
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            box.button(QMessageBox::Yes)->setText(QString::fromUtf8("はい(&Y)"));
            box.button(QMessageBox::No)->setText(QString::fromUtf8("いいえ(&N)"));
            box.setDefaultButton(QMessageBox::Yes);
            // Only a press of Yes gives Yes; closing the box with Escape counts as No.
            return box.exec() == QMessageBox::Yes ? platform::MsgResult::Yes : platform::MsgResult::No;
        }
        // Requests for anything but YesNo end here, and the caller gets Ok however the box was
        // closed.
        box.setStandardButtons(QMessageBox::Ok);
        box.exec();
        return platform::MsgResult::Ok;
    });
}

}  // namespace app
