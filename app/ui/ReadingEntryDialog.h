#pragma once
// 読み辞書に登録: the reading (and optionally the English name) of one stop
// name for the user's reading dictionary, shown with what the program reads
// now so that only the wrong part needs typing.
#include "platform/NameReadings.h"

#include <QDialog>

class QLineEdit;

namespace app {

class ReadingEntryDialog : public QDialog {
    Q_OBJECT
public:
    // `reading` and `english` are what the program gives the name today.
    ReadingEntryDialog(const std::string& name, const std::string& reading, const std::string& english,
                       QWidget* parent = nullptr);
    // The entry as typed; the English name only when it was changed (else
    // the one keepEnglish gave).
    platform::reading::NameReading entry() const;
    void keepEnglish(const std::string& english) { keptEnglish_ = english; }
    QLineEdit* readingEdit() const { return reading_; }
    QLineEdit* englishEdit() const { return english_; }

private:
    QLineEdit* reading_;
    QLineEdit* english_;
    std::string englishBefore_;
    std::string keptEnglish_;
};

// Offers the entry for `name` (a stop of the route on the board) and adds
// it to the user's reading dictionary when confirmed. True when added.
bool offerReadingEntry(const std::string& name, QWidget* parent);

}  // namespace app
