#pragma once
// Help inside the programs: the user's guide opened in the browser, the list
// of a window's keys, and the About box. Both programs put the same entries
// into a menu of theirs (the editor's ヘルプ menu, the simulator's right-click
// menu) and answer F1 with the guide.
#include <QList>
#include <QString>

#include <functional>

class QMenu;
class QWidget;

namespace platform::help {

struct KeyRow {
    QString keys;  // "Ctrl+S", "→ / PageDown"
    QString what;  // "保存"
};

// The user's guide as a web page, in Japanese or in English after the
// locale: the installed copy (<prefix>/share/doc/zuv4/docs/) of an installed
// program, the build tree's (build/doc/) otherwise. Empty when neither is
// there.
QString userGuidePath();

// Hands a file or folder to the desktop (xdg-open). When that cannot start
// or reports a failure (no browser, no file manager: it exits non-zero),
// `onFailure` gets a message that names `path`; `what` says what was opened
// ("ユーザーズガイド", "フォルダー").
void openWithDesktop(const QString& path, const QString& what, std::function<void(const QString&)> onFailure);

// Opens the user's guide, or says that it is not installed.
void openUserGuide(std::function<void(const QString&)> onFailure);

// The keys the windows answer: their application-wide shortcuts (with the
// text set by QShortcut::setWhatsThis) and the shortcuts of the actions of
// their menus, in the order found, one row per distinct meaning.
QList<KeyRow> keysOf(const QList<QWidget*>& windows);

// A dialog listing `rows`, titled `title`; modal, returns when it closes.
void showKeys(QWidget* parent, const QString& title, const QList<KeyRow>& rows);

// The About box's text (rich text): the version, the copyright, the
// licence, the guide's link and the homepage.
QString aboutText(const QString& program);

// The About box: `program` ("Zuv4 路線エディター") with the version, the
// copyright, the licence, the guide's link and the homepage, and a button
// for About Qt.
void showAbout(QWidget* parent, const QString& program);

// The help entries of a menu: the guide (F1), the keys and the About box.
// `keys` is asked each time the list is opened.
void addHelpEntries(QMenu* menu, QWidget* parent, const QString& program, std::function<QList<KeyRow>()> keys,
                    std::function<void(const QString&)> onFailure);

}  // namespace platform::help
