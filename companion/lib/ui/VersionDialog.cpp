// The version dialog of the companion library: the caller's text, line by
// line, with an OK button, modal to the caller's window.
#include "companion/ZeR4Iri.h"
#include "platform/Cp932.h"
#include "platform/Handles.h"
#include "platform/ui/DialogPlacement.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

// Returns 0 without showing anything when no QApplication is running, since widgets cannot be
// built without one. Otherwise the call blocks in exec until the dialog is closed and returns 1,
// whichever way the user closed it.
extern "C" std::int32_t Call_dlg110(Handle32 hwnd, std::int32_t /*kind: 1 = version*/, const char* text) {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return 0;

    // A null text is treated as empty. The pair CR LF must be folded before the lone CR: in the
    // other order "a\r\nb" would become two line breaks instead of one.
    QString body = QString::fromStdString(platform::cp932::decode(text ? text : ""));
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    body.replace(u'\r', u'\n');
    while (body.endsWith(u'\n')) body.chop(1);

    QWidget* owner = platform::handles::as<QWidget>(hwnd);
    auto* dialog = new QDialog(owner ? platform::ui::seenWindow(*owner) : nullptr);
    dialog->setWindowTitle(QStringLiteral("バージョン情報"));
    dialog->setWindowFlags(dialog->windowFlags() & ~Qt::WindowContextHelpButtonHint);
    dialog->setWindowModality(Qt::ApplicationModal);

    auto* outer = new QVBoxLayout(dialog);
    // Ties the dialog to the size its contents ask for, so it grows with the text and the user
    // cannot resize it.
    outer->setSizeConstraint(QLayout::SetFixedSize);
    auto* row = new QHBoxLayout;
    auto* icon = new QLabel(dialog);
    icon->setPixmap(dialog->style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    icon->setAlignment(Qt::AlignTop);
    row->addWidget(icon);
    auto* label = new QLabel(dialog);
    label->setObjectName(QStringLiteral("versionText"));
    // The text is the caller's, shown as it stands: never as markup.
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setText(body);
    row->addWidget(label, 1);
    outer->addLayout(row);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    outer->addWidget(buttons);

    if (owner) platform::ui::placeOver(*dialog, *owner);
    // exec runs a nested event loop, in which the owner may be destroyed and take this child
    // dialog with it. The guard then turns null and the delete below does nothing instead of
    // freeing the dialog twice.
    QPointer<QDialog> guard(dialog);
    dialog->exec();
    delete guard.data();
    return 1;
}
