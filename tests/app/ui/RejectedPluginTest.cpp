// A ticket plug-in file that the user picks but the companion library
// refuses: the error message box, and nothing else changes. The plug-in
// named before stays named with its property list, comment and preview
// size; only the console's company list is left empty, so that no company
// of the refused file is offered. The file stays untouched on disk.
#include "app/ui/Simulator.h"
#include "tests/support/ModalDialogs.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QFileDialog>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>

using app::Simulator;
using testsupport::MessageRecorder;
namespace fs = std::filesystem;

namespace {

// Picks `path` in the next file dialog that opens.
testsupport::WhenModalShows pickInNextDialog(const std::string& path) {
    // The path is captured by value because the lambda runs after this function has returned. A
    // dialog that is not a file dialog fails the assertion, which leaves just the lambda, so the
    // name is not typed.
    return testsupport::WhenModalShows([path](QDialog* shown) {
        auto* d = qobject_cast<QFileDialog*>(shown);
        ASSERT_NE(d, nullptr);
        testsupport::typeFileName(d, QString::fromStdString(path));
        shown->accept();
    });
}

// Replaces the first occurrence of `from` and leaves the rest of the text alone. If it is missing,
// the expectation fails and the text comes back unchanged. Replacing "PrevWidth = " with
// "PrevWidth = 9" puts a 9 before the old digits, so a width of 200 would become 9200.
std::string withLine(std::string text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// What must survive a refusal, compared as a whole by the defaulted ==. The company list is left
// out because a refusal does change it.
struct Shown {
    std::string path;
    QStringList properties;
    QString comment;
    QSize preview;
    bool operator==(const Shown&) const = default;
};

class RejectedPlugin : public ::testing::Test {
protected:
    void SetUp() override {
        dir = testsupport::makeTempDir();
        good = testsupport::readFile(testsupport::sourceDir() + "/samples/plugins/multi-company.4SP");
        // The damaged files below are cut from or built on this text, so an empty sample would
        // make them meaningless.
        ASSERT_FALSE(good.empty());
        testsupport::writeFile(dir + "/good.4SP", good);
        sim = std::make_unique<Simulator>();
        sim->start();
        // The plug-in's frame is shown with the preview option.
        sim->options().setChkUseSeiriPrev(1);
    }
    void TearDown() override {
        sim.reset();
        fs::remove_all(dir);
    }

    void choose(const std::string& path) {
        // The handler has to be in place before the click, because the click returns after the
        // dialog has been closed. That is also why ran() can be checked straight afterwards.
        testsupport::WhenModalShows pick = pickInNextDialog(path);
        ASSERT_TRUE(sim->optionsDialog().Command1()->isEnabled());
        sim->optionsDialog().Command1()->click();
        ASSERT_TRUE(pick.ran());
    }
    Shown shown() {
        Shown s;
        s.path = sim->optionsDialog().txtSeiriPlgDir()->text().toStdString();
        for (int i = 0; i < sim->optionsDialog().List1()->count(); ++i)
            s.properties << sim->optionsDialog().List1()->item(i)->text();
        s.comment = sim->optionsDialog().txtPlginComment()->toPlainText();
        s.preview = sim->console().picSeirikenPrev()->size();
        return s;
    }

    std::string dir;
    std::string good;
    // Declared before the simulator, so it is destroyed after it and can still take a message
    // while the windows go down.
    MessageRecorder messages;
    std::unique_ptr<Simulator> sim;
};

}  // namespace

TEST_F(RejectedPlugin, ARefusedFileKeepsThePluginChosenBeforeAndEmptiesOnlyTheCompanyList) {
    choose(dir + "/good.4SP");
    ASSERT_TRUE(messages.messages().empty());
    const Shown before = shown();
    // These checks make the baseline worth comparing: with empty fields, a refusal that wiped
    // everything would still look unchanged.
    ASSERT_EQ(before.path, dir + "/good.4SP");
    ASSERT_FALSE(before.properties.isEmpty());
    ASSERT_FALSE(before.comment.isEmpty());
    ASSERT_GT(sim->console().Combo1()->count(), 1);

    struct Case {
        const char* name;
        // The texts with NUL bytes are built with an explicit length, 16 and 10, since a plain
        // literal would end at the first NUL. "[company]" has 9 characters, and the tenth is the
        // NUL.
        std::string bytes;
    } cases[] = {
        {"empty.4SP", ""},
        {"older-format.4SP", withLine(good, "ZUV4-TICKET-PLUGIN 1", "ZUV4-TICKET-PLUGIN 2")},
        {"cut.4SP", good.substr(0, good.size() / 2)},
        {"picture.4SP", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)},
        {"nul.4SP", withLine(good, "[company]", std::string("[company]\0", 10))},
        {"too-wide.4SP", withLine(good, "PrevWidth = ", "PrevWidth = 9")},
        {"huge.4SP", good + std::string(1024 * 1024, '#')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir + "/" + c.name;
        testsupport::writeFile(path, c.bytes);
        // Taken after the write and before the choice, so that a later time stamp can come from
        // the program alone.
        struct stat st {};
        ::stat(path.c_str(), &st);
        messages.clear();

        choose(path);
        // Exactly one box, asserted because the next lines read element 0.
        ASSERT_EQ(messages.messages().size(), 1u);
        EXPECT_EQ(messages.messages()[0].text, "指定したファイルはプラグインでないか、内容が不正です");
        EXPECT_EQ(messages.messages()[0].title, "プラグインロードエラー");
        EXPECT_EQ(messages.messages()[0].icon, platform::MsgIcon::Critical);
        EXPECT_EQ(shown(), before);
        EXPECT_EQ(sim->console().Combo1()->count(), 0);

        struct stat after {};
        ::stat(path.c_str(), &after);
        EXPECT_EQ(testsupport::readFile(path), c.bytes);
        EXPECT_EQ(after.st_mtim.tv_nsec, st.st_mtim.tv_nsec);
        EXPECT_EQ(after.st_mtim.tv_sec, st.st_mtim.tv_sec);
    }
    // The accepted file must not have been rewritten either while the others were refused.
    EXPECT_EQ(testsupport::readFile(dir + "/good.4SP"), good);
}
