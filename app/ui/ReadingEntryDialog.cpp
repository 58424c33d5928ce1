/*
 * Lets the user correct how one stop name is read and stores the result in the reading dictionary.
 * offerReadingEntry works out the present reading and English name, fills the dialog with them,
 * and passes entry() to the settings only when the dialog was accepted. The dialog remembers the
 * English text it started with, so that a generated name left untouched is not stored as if the
 * user had typed it.
 */
#include "app/ui/ReadingEntryDialog.h"

#include "platform/JapaneseReading.h"
#include "platform/Romaji.h"
#include "platform/ui/DialogPlacement.h"
#include "settings/ReadingDictionary.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace app {

ReadingEntryDialog::ReadingEntryDialog(const std::string& name, const std::string& reading, const std::string& english,
                                       QWidget* parent)
    : QDialog(parent), englishBefore_(english) {
    setWindowTitle(QStringLiteral("読み辞書に登録"));
    auto* form = new QFormLayout(this);
    auto* nameLabel = new QLabel(QString::fromStdString(name), this);
    nameLabel->setObjectName("name");
    form->addRow(QStringLiteral("停留所名"), nameLabel);
    reading_ = new QLineEdit(QString::fromStdString(reading), this);
    reading_->setObjectName("reading");
    reading_->setToolTip(QStringLiteral("ひらがなかカタカナで。すべての系統の放送・英語名・検索に使います"));
    form->addRow(QStringLiteral("読み"), reading_);
    english_ = new QLineEdit(QString::fromStdString(english), this);
    english_->setObjectName("english");
    english_->setToolTip(QStringLiteral("変えたときだけ登録します（そのままなら読みから作ります）"));
    form->addRow(QStringLiteral("英語名"), english_);
    // Room for a long name's reading without scrolling.
    const int wide = fontMetrics().horizontalAdvance(QStringLiteral("けんりつこどもかがくかんいりぐち")) + 16;
    reading_->setMinimumWidth(wide);
    english_->setMinimumWidth(wide);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("登録"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("キャンセル"));
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    reading_->selectAll();
    reading_->setFocus();
}

// Spaces around both texts are dropped. With "Shiyakusho" offered and left alone, the result
// carries keptEnglish_, which is empty unless keepEnglish was called; with "City Hall" typed
// instead, it carries "City Hall".
platform::reading::NameReading ReadingEntryDialog::entry() const {
    platform::reading::NameReading e;
    e.reading = reading_->text().trimmed().toStdString();
    const std::string english = english_->text().trimmed().toStdString();
    e.english = english != englishBefore_ ? english : keptEnglish_;
    return e;
}

bool offerReadingEntry(const std::string& name, QWidget* parent) {
    // Without a reader both boxes start empty, and the entry can still be typed by hand.
    auto reader = platform::reading::JapaneseReader::open();
    std::string reading, english;
    if (reader) {
        reading = reader->kanaReading(name);
        // The reading may come with spaces in it; the box shows it as one run of kana.
        std::erase(reading, ' ');
        english = platform::romaji::stopName(name, *reader);
    }
    ReadingEntryDialog dialog(name, reading, english, parent);
    // An English name the dictionary gives already stays unless it is changed.
    if (const auto readings = platform::reading::nameReadings())
        if (const auto* entry = readings->find(name)) dialog.keepEnglish(entry->english);
    if (parent) platform::ui::placeOver(dialog, *parent);
    if (dialog.exec() != QDialog::Accepted) return false;
    // The result is that of the dictionary call, so a confirmed entry that could not be added also
    // gives false.
    return settings::addToReadingDictionary(name, dialog.entry());
}

}  // namespace app
