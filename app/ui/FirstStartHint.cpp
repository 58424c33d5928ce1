#include "app/ui/FirstStartHint.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QLabel>

#include <optional>

namespace app {

namespace {

// The lowest route number among the folder's fare files.
std::optional<long long> firstRoute(const std::string& folder) {
    std::optional<long long> lowest;
    const QStringList files = QDir(QString::fromStdString(folder)).entryList({"*.hy3"}, QDir::Files);
    for (const QString& f : files) {
        bool number = false;
        const long long n = f.chopped(4).toLongLong(&number);
        if (number && n > 0 && (!lowest || n < *lowest)) lowest = n;
    }
    return lowest;
}

// Removes the hint at the first key press or mouse press anywhere in the
// program, and lets the event go on. A key bound to a shortcut (the keypad's
// digits) never arrives as a key press: Qt offers it to the focus widget as a
// shortcut override first.
class HintRemover : public QObject {
public:
    explicit HintRemover(QLabel* hint) : QObject(hint), hint_(hint) { qApp->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override {
        const QEvent::Type t = e->type();
        if (t == QEvent::KeyPress || t == QEvent::ShortcutOverride || t == QEvent::MouseButtonPress) {
            qApp->removeEventFilter(this);
            hint_->hide();
            hint_->deleteLater();
        }
        return false;
    }

private:
    QLabel* hint_;
};

}  // namespace

void showFirstStartHint(QWidget& display, const std::string& samplesFolder) {
    const auto route = firstRoute(samplesFolder);
    const QString digits = route ? QString::number(*route).split("", Qt::SkipEmptyParts).join(" ") : QString("1 2");
    auto* hint = new QLabel(&display);
    hint->setObjectName("firstStartHint");
    hint->setTextFormat(Qt::RichText);
    hint->setWordWrap(true);
    hint->setAlignment(Qt::AlignCenter);
    hint->setText(QString::fromUtf8("<b>はじめに</b><br>集中操作盤のテンキーで <b>系統</b> → <b>%1</b>、"
                                    "<b>区間</b> → <b>1</b> と押し、<b>リセット</b> を押すと"
                                    "サンプルの系統%2が始まります。<br>"
                                    "<b>データ送り</b>（→ キー）で次の停留所へ。F1 でユーザーズガイド。")
                      .arg(digits, route ? " " + QString::number(*route) + " " : QString()));
    hint->setStyleSheet(
        "QLabel { background: rgba(255, 255, 225, 235); color: black; border: 2px solid #404040;"
        " border-radius: 6px; padding: 8px; }");
    hint->setAttribute(Qt::WA_TransparentForMouseEvents);
    const int margin = display.width() / 10;
    hint->setGeometry(margin, display.height() / 4, display.width() - 2 * margin, display.height() / 2);
    hint->show();
    hint->raise();
    new HintRemover(hint);
}

}  // namespace app
