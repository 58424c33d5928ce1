#pragma once
// The route editor's window: the stops on the left, the fare grid and the
// announcements on the right, menus and a tool bar for opening, saving,
// the fill helpers and trying the route on the running simulator.
#include "editor/model/RouteDocument.h"
#include "editor/model/RouteFiles.h"
#include "editor/ui/BoardPreview.h"
#include "editor/ui/RouteModels.h"
#include "editor/ui/SheetView.h"

#include <QFileSystemWatcher>
#include <QMainWindow>

#include <map>
#include <optional>
#include <memory>

class QLabel;
class QMenu;
class QLineEdit;
class QSpinBox;
class QTabWidget;
class QWidget;

namespace platform {
class Speech;
}
namespace simlink {
struct Simulator;
}

namespace editor::ui {

// What the editor sets up once its QApplication exists: its names and icon
// for the window system and Qt's own texts in Japanese.
void setUpEditorApplication();

class EditorWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit EditorWindow(QWidget* parent = nullptr);
    ~EditorWindow() override;

    // Opens a fare file, fare CSV or broadcast file; false (with a message
    // box) when it cannot be read. Unsaved changes are asked about first.
    // With `broadcastFolder`, a fare file's broadcast file is read from and
    // saved to that folder instead of the fare file's own.
    bool openPath(const QString& path, const QString& broadcastFolder = {});
    // Route `number` of a folder of fare and broadcast files.
    bool openRoute(const QString& folder, const QString& number, const QString& broadcastFolder = {});
    bool openGtfs(const QString& feed, const std::string& routeId, int pattern);

    // Saves the fare file and the broadcast file of the route together into
    // the folder it came from (asking for one when there is none).
    bool save();
    bool saveAs();
    // Writes into the chosen simulator's folders and resets it to the route
    // at the section chosen in the tool bar, stepped on to where the cell
    // being edited is on the board. With several simulators running, the
    // user chooses one (once; the choice is kept while it runs).
    bool tryIt();

    RouteDocument& document() { return doc_; }
    SheetView* stopsView() const { return stopsView_; }
    SheetView* fareView() const { return fareView_; }
    SheetView* announcementsView() const { return announcementsView_; }
    QLineEdit* routeNumberEdit() const { return number_; }
    QSpinBox* sectionBox() const { return section_; }
    QTabWidget* tabs() const { return tabs_; }
    // The note shown when a file was changed by another program.
    QWidget* changedOnDiskBar() const { return diskBar_; }
    BoardPreview* boardPreview() const { return preview_; }
    QString lastMessage() const { return lastMessage_; }
    QMenu* recentMenu() const { return recentMenu_; }

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void buildActions();
    void buildLayout();
    void adopt(Opened opened, const QString& saveFolder, const QString& broadcastFolder = {});
    bool askToKeepChanges();
    // Asks before a broadcast file that holds announcements of its own is
    // replaced; true when it may be written.
    bool mayReplaceBroadcast(const std::string& path);
    // Asks what to do with the broadcast file of a route without
    // announcements; false to cancel, `bcPath` emptied to leave it alone.
    bool askAboutNoAnnouncements(std::string& bcPath);
    // Asks before files changed by another program since they were read or
    // written are overwritten; true when they may be.
    bool mayOverwriteChanged(const std::vector<std::string>& paths);
    // Tells why a save failed and offers to save under another name; true
    // when saved so.
    bool saveFailed(const QString& reason);
    void documentChanged();
    void showMessage(const QString& text, bool warn = false);
    void updateTitle();
    void updateTryRow();
    void updatePreview();
    // The simulator try it goes to: the one chosen before while it runs, the
    // only one, or the one the user picks (always with `ask`).
    std::optional<simlink::Simulator> chooseSimulator(bool ask);
    QString describeSimulator(const simlink::Simulator& sim) const;
    void copy();
    void paste();
    void clearSelection();
    // Every selected cell of `view` set to `text`, as one edit.
    void fillSelection(SheetView* view, const QString& text);
    void copyDown();
    void fillByZones();
    void fillBasePlus();
    void nextSuspicious();
    // Finds the text asked for (or, without `ask`, the one asked for last)
    // after the place being edited, and goes to it.
    void find(bool ask);
    void insertStop();
    // The selected rows of a table deleted, the current one moved, by the
    // document's edit for that table.
    void deleteRows(SheetView* view, std::string (RouteDocument::*erase)(int, int));
    void moveRow(SheetView* view, std::string (RouteDocument::*move)(int, int), int delta);
    void chooseSoundColumn();
    void chooseInfoColumns();
    void insertAnnouncement();
    void speak();
    // The selected stop's typed reading into the user's reading dictionary.
    void addToReadingDictionary();
    void openDialog();
    // 最近使ったファイル: the list read again each time the menu opens.
    void fillRecentMenu();
    void openRecent(const QString& path, const QString& broadcastFolder);
    // The file opened or saved put at the front of the list, with the
    // broadcast folder it was opened or saved with when that is not the
    // file's own.
    void rememberFile(const std::string& path, const QString& broadcastFolder = {});
    void openRouteDialog();
    void openGtfsDialog();
    void exportCsv();
    void watchFiles();
    void checkDisk();
    void reloadFromDisk();
    // Rows the fill helpers work on: the selected rows, or all.
    std::pair<int, int> fillRows() const;
    SheetView* focusedSheet() const;

    RouteDocument doc_;
    StopsModel* stops_ = nullptr;
    FareModel* fares_ = nullptr;
    AnnouncementsModel* announcements_ = nullptr;
    SheetView* stopsView_ = nullptr;
    SheetView* fareView_ = nullptr;
    SheetView* announcementsView_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    QLineEdit* number_ = nullptr;
    QSpinBox* section_ = nullptr;
    QLabel* tryRowLabel_ = nullptr;
    BoardPreview* preview_ = nullptr;
    int tryRow_ = 1;      // the stop try it steps on to
    std::string target_;  // the socket of the simulator chosen for try it
    QLabel* problems_ = nullptr;
    QMenu* recentMenu_ = nullptr;
    QWidget* diskBar_ = nullptr;
    QLabel* diskText_ = nullptr;

    QString saveFolder_;                        // where save writes; empty: ask
    QString broadcastFolder_;                   // where save writes the broadcast file; empty: saveFolder_
    QString sourcePath_;                        // what was opened last, for the title
    BroadcastSource broadcastSource_;           // the broadcast files that hold our announcements
    std::map<std::string, std::string> known_;  // path -> bytes as last read or written
    QFileSystemWatcher watcher_;
    std::unique_ptr<platform::Speech> speech_;
    bool speechTried_ = false;
    QString lastMessage_;
    QString findText_;  // what 検索 looked for last
};

}  // namespace editor::ui
