// Drives Zuv4 or Zuv4Editor for tools/make-screenshots: preloaded into the
// program (LD_PRELOAD), it presses the program's own buttons as a user would,
// waits for what they do, and grabs the windows as the X server shows them.
//
//   ZUV_SHOTS_DIR    where the pictures go (nothing happens without it)
//   ZUV_SHOTS_SCENE  first-start | simulator | editor
//
// The program ends when the scene is done; a scene that cannot find what it
// needs says so on standard error and ends with 1.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMainWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QWidget>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>

namespace {

QString outDir;

[[noreturn]] void fail(const QString& what) {
    // What the screen showed, to see why.
    QGuiApplication::primaryScreen()->grabWindow(0).save(outDir + "/failed-scene.png");
    std::fprintf(stderr, "make-screenshots: %s (the screen is in failed-scene.png)\n", qPrintable(what));
    std::fflush(stderr);
    ::_exit(1);
}

QWidget* window(const QString& title) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == title) return w;
    return nullptr;
}

QWidget* needWindow(const QString& title) {
    QWidget* w = window(title);
    if (!w) fail("no window " + title);
    return w;
}

// The button of `in` with that caption that a user sees, pressed after the current
// step has returned (a button that opens a modal dialog does not return
// until it closes).
void press(QWidget* in, const QString& text) {
    for (QAbstractButton* b : in->findChildren<QAbstractButton*>()) {
        // Only what a user can see and reach: frames may lie over each other.
        QWidget* top = b->window()->childAt(b->mapTo(b->window(), b->rect().center()));
        const bool onTop = top && (top == b || b->isAncestorOf(top));
        if (b->isVisible() && b->isEnabled() && onTop && b->text() == text) {
            QMetaObject::invokeMethod(b, "click", Qt::QueuedConnection);
            return;
        }
    }
    fail("no button " + text + " in " + in->windowTitle());
}

// The window as the X server shows it, without the window manager's frame.
void grab(QWidget* w, const QString& name, double scale = 1.0) {
    QPixmap shot = w->screen()->grabWindow(w ? w->winId() : 0);
    if (scale != 1.0) shot = shot.scaled(shot.size() * scale, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (!shot.save(outDir + "/" + name)) fail("cannot write " + name);
}

void grabScreen(const QString& name, double scale) {
    QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0);
    shot = shot.scaled(shot.size() * scale, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (!shot.save(outDir + "/" + name)) fail("cannot write " + name);
}

QWidget* displayWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle().startsWith(QString::fromUtf8("カルネード"))) return w;
    fail("no display window");
}

// The child of `in` of that class nearest the top left, as a user finds it.
QWidget* firstOfClass(QWidget* in, const char* className) {
    QWidget* best = nullptr;
    for (QWidget* w : in->findChildren<QWidget*>()) {
        if (!w->isVisible() || qstrcmp(w->metaObject()->className(), className) != 0) continue;
        const QPoint at = w->mapTo(in, QPoint());
        if (!best ||
            std::pair(at.y(), at.x()) < std::pair(best->mapTo(in, QPoint()).y(), best->mapTo(in, QPoint()).x()))
            best = w;
    }
    if (!best) fail(QString("no %1 in %2").arg(className, in->windowTitle()));
    return best;
}

// A double click in the middle of `w`, as the window system delivers it.
void doubleClick(QWidget* w) {
    const QPointF at = QRectF(w->rect()).center();
    QApplication::postEvent(w, new QMouseEvent(QEvent::MouseButtonDblClick, at, w->mapToGlobal(at), Qt::LeftButton,
                                               Qt::LeftButton, Qt::NoModifier));
}

QDialog* activeDialog() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) return d;
    return nullptr;
}

// Steps run one after another, each after its pause, from the event loop
// (also from a modal dialog's loop).
struct Step {
    int pauseMs;
    std::function<void()> run;
};
std::deque<Step> steps;

void next() {
    if (steps.empty()) {
        std::fflush(nullptr);
        ::_exit(0);
    }
    Step s = steps.front();
    steps.pop_front();
    QTimer::singleShot(s.pauseMs, qApp, [s] {
        s.run();
        next();
    });
}

void then(int pauseMs, std::function<void()> run) { steps.push_back({pauseMs, std::move(run)}); }

const QString kConsole = QString::fromUtf8("集中操作盤");
QString u(const char* s) { return QString::fromUtf8(s); }

void simulatorScene() {
    // Route 12 from its first stop, then five stops on.
    int pause = 1500;
    for (const char* k : {"系統", "1", "2", "区間", "1", "リセット"}) {
        then(pause, [k] { press(needWindow(kConsole), u(k)); });
        pause = 300;
    }
    // The lamp test lasts 3 seconds.
    pause = 4500;
    for (int i = 0; i < 5; ++i) {
        then(pause, [] { press(needWindow(kConsole), u("データ\n送り")); });
        pause = 800;
        // Two stops on, the driving strip under the console names the third.
        if (i == 1) then(1500, [] { grab(needWindow(kConsole), "bus-run-strip.png"); });
    }
    then(2500, [] {
        QWidget* display = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->windowTitle().startsWith(u("カルネード"))) display = w;
        if (!display) fail("no display window");
        grab(display, "display.png");
        grab(needWindow(kConsole), "console.png");
        press(needWindow(kConsole), u("設定..."));
    });
    const char* pages[6] = {
        "運賃データと　放送用データ", "パネルと整理券番号表示", "デジタル部品と情報用数字", "停名の設定", "サウンド",
        "　　整理券　　　プレビュー"};
    for (int i = 0; i < 6; ++i) {
        then(800, [i, pages] {
            QWidget* options = needWindow(u("オプション"));
            press(options, u(pages[i]));
        });
        then(500, [i] { grab(needWindow(u("オプション")), QString("options-%1.png").arg(i)); });
        if (i == 4) {
            // The sound page's other half: the chimes before an announcement.
            then(300, [] { press(needWindow(u("オプション")), u("放送前のサウンド...")); });
            then(500, [] { grab(needWindow(u("オプション")), "options-4-broadcast.png"); });
            then(300, [] { press(needWindow(u("オプション")), u("送り・戻し時のサウンド...")); });
        }
    }
    then(200, [] {
        auto* options = qobject_cast<QDialog*>(needWindow(u("オプション")));
        if (!options) fail("the options are no dialog");
        options->accept();
    });
    then(800, [] { press(needWindow(kConsole), u("調整")); });
    then(1000, [] {
        QDialog* d = activeDialog();
        if (!d) fail("no voice dialog");
        grab(d, "speech-dialog.png");
        d->reject();
    });
    // A fare cell's settings, from a double click on cell 1.
    then(800, [] { doubleClick(firstOfClass(displayWindow(), "controls::Y_Degit")); });
    then(1000, [] {
        QDialog* d = activeDialog();
        if (!d) fail("no digit dialog");
        grab(d, "digit-dialog.png");
        d->reject();
    });
    // The next stop in English: the strip in Japanese, then by turns in
    // English (4 seconds later).
    then(800, [] {
        QWidget* display = displayWindow();
        QMetaObject::invokeMethod(display, "customContextMenuRequested", Q_ARG(QPoint, QPoint(100, 100)));
    });
    then(500, [] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* menu = qobject_cast<QMenu*>(w);
            if (!menu || !menu->isVisible()) continue;
            for (QAction* a : menu->actions()) {
                if (a->text() == QString::fromUtf8("英語表示・放送")) {
                    a->trigger();
                    menu->close();
                    return;
                }
            }
        }
        fail("no English entry in the display's menu");
    });
    then(1000, [] { grab(firstOfClass(displayWindow(), "controls::ChimeiCtl_C2"), "english-strip-ja.png"); });
    then(4500, [] { grab(firstOfClass(displayWindow(), "controls::ChimeiCtl_C2"), "english-strip-en.png"); });
    // The other entry panel, from a double click on the keypad's frame.
    then(300, [] {
        QWidget* console = needWindow(kConsole);
        for (QAbstractButton* b : console->findChildren<QAbstractButton*>()) {
            if (b->isVisible() && b->text() == QString::fromUtf8("系統")) {
                doubleClick(b->parentWidget());
                return;
            }
        }
        fail("no keypad");
    });
    then(800, [] { grab(needWindow(kConsole), "console-lists.png"); });
}

QMainWindow* editorWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* m = qobject_cast<QMainWindow*>(w); m && m->isVisible()) return m;
    fail("no editor window");
}

void editorScene() {
    then(300, [] { editorWindow()->resize(1200, 760); });
    // The opening's message names the folder of this run.
    then(2500, [] { editorWindow()->statusBar()->clearMessage(); });
    then(300, [] { grab(editorWindow(), "editor.png"); });
}

// The editor beside a running simulator: シミュレーターで試す, then the whole
// screen.
void tryItScene() {
    then(300, [] {
        QMainWindow* editor = editorWindow();
        editor->resize(760, 560);
        editor->move(250, 190);
    });
    then(2500, [] {
        for (QAction* a : editorWindow()->findChildren<QAction*>()) {
            if (a->text() == u("シミュレーターで試す(&T)")) {
                editorWindow()->statusBar()->clearMessage();
                a->trigger();
                return;
            }
        }
        fail("no シミュレーターで試す in the editor");
    });
    // The lamp test lasts 3 seconds.
    then(8000, [] {
        editorWindow()->statusBar()->clearMessage();
        grabScreen("editor-try-it.png", 0.75);
    });
}

void start() {
    const QByteArray scene = qgetenv("ZUV_SHOTS_SCENE");
    if (scene == "first-start") {
        then(3000, [] { grabScreen("first-start.png", 0.5); });
    } else if (scene == "simulator") {
        simulatorScene();
    } else if (scene == "editor") {
        editorScene();
    } else if (scene == "try-it") {
        tryItScene();
    } else if (scene == "stay") {
        return;  // runs until it is ended
    } else {
        fail("unknown scene " + QString::fromLatin1(scene));
    }
    next();
}

// Runs once the program has made its QApplication.
struct Loader {
    Loader() {
        outDir = QString::fromLocal8Bit(qgetenv("ZUV_SHOTS_DIR"));
        if (outDir.isEmpty()) return;
        qAddPreRoutine([] { QTimer::singleShot(0, qApp, start); });
    }
} loader;

}  // namespace
