// The document's selection: what selecting an item makes current, the item operations and enable rules
// that follow, the context menu, the display units, and opening files of the work folder.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAction>
#include <QClipboard>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "apps/project_manager/app/message_hub.h"
#include "apps/project_manager/app/vadro_project_app.h"
#include "apps/project_manager/document/commands/commands.h"
#include "apps/project_manager/document/commands/document_commands.h"
#include "apps/project_manager/document/vadro_project_doc.h"
#include "apps/project_manager/frame/tree_context_menu.h"
#include "database/core/interp_database.h"
#include "database/records/collections/collection.h"
#include "database/records/lines/gpr_line.h"
#include "project/project.h"
#include "testing/fixture_project/fixture_project.h"
#include "testing/scratch_dir.h"
#include "testing/ui/modal_script.h"
#include "utils/core/units/measure.h"
#include "utils/files/orlo_file.h"
#include "utils/gpr/gprparam.h"

namespace Orlo::ProjectManager {
namespace {

namespace fs = std::filesystem;
using Orlo::Testing::ReadFileBytes;
using Orlo::Testing::WriteFileBytes;
using Testing::ModalScript;

/// A document with the fixture project open.
class SelectionTest : public Testing::ApplicationTest {
protected:
    void SetUp() override {
        const fs::path qrb = home_ / "fixture.qrb";
        {
            Orlo::Testing::FixtureProject fixture;
            lineSet_ = fixture.lineSetId;
            grid_ = fixture.gridId;
            setLine_ = fixture.setLines.at(0);
            gridLine_ = fixture.gridLines.at(0);
            Orlo::Testing::PackFixtureProject(fixture, qrb);
        }
        app_ = std::make_unique<CVADRO_ProjectApp>(home_ / "settings.ini");
        doc_ = app_->MakeDocument();
        ASSERT_TRUE(doc_->OnOpenDocument(QString::fromStdString(qrb.string())));
        QApplication::clipboard()->clear();
    }
    void TearDown() override {
        doc_.reset();
        app_.reset();
    }

    Project& project() { return doc_->ProjectPtr(); }

    Testing::PrivateHome home_;
    int lineSet_ = 0, grid_ = 0, setLine_ = 0, gridLine_ = 0;
    std::unique_ptr<CVADRO_ProjectApp> app_;
    std::unique_ptr<CVADRO_ProjectDoc> doc_;
};

// What each kind of item makes current, the operations it allows, and the enable rules of the item
// commands that follow from them (with line data on the clipboard, and without).
TEST_F(SelectionTest, SelectedItemDecidesOperationsAndEnabledCommands) {
    struct SCase {
        const char* name;
        int item;
        int collection, line;  ///< what becomes current (0: none)
        bool grid;
        unsigned mask;
        // copy, cut, delete, rename, add, tree cut, tree copy, tree delete, paste with line data
        std::vector<bool> enabled;
    };
    const std::vector<int> commands = {kEditCopy, kEditCut,  kDelete,     kRename,   kAddLines,
                                       kTreeCut,  kTreeCopy, kTreeDelete, kEditPaste};
    const SCase cases[] = {
        {"the project", 0, 0, 0, false, 0x74, {false, false, false, true, true, false, false, false, true}},
        {"a lineset",
         -lineSet_,
         lineSet_,
         0,
         false,
         0x7F,
         {true, true, true, true, true, true, true, true, true}},
        {"a line",
         setLine_,
         lineSet_,
         setLine_,
         false,
         0x7F,
         {true, true, true, true, true, true, true, true, true}},
        {"a grid", -grid_, grid_, 0, true, 0x7B, {true, true, true, true, true, true, true, true, false}},
        {"a line of a grid",
         gridLine_,
         grid_,
         gridLine_,
         true,
         0x61,
         {true, false, false, false, true, false, true, false, false}},
    };
    const CItemCommands rules(*doc_);
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        doc_->SelectItem(c.item, false);
        EXPECT_EQ(doc_->CurrentCollection() ? doc_->CurrentCollection()->Id() : 0, c.collection);
        EXPECT_EQ(doc_->CurrentLine() ? doc_->CurrentLine()->Id() : 0, c.line);
        EXPECT_EQ(doc_->CurrentIsGrid(), c.grid);
        EXPECT_EQ(doc_->AllowedItemOperations(), c.mask);

        auto data = std::make_unique<QMimeData>();
        data->setData(QString::fromLatin1(CVADRO_ProjectApp::kClipboardCutFormat), QByteArray(8, '\0'));
        QApplication::clipboard()->setMimeData(data.release());  // the clipboard owns it
        for (size_t i = 0; i < commands.size(); ++i) {
            Ui::SCommandState state;
            ASSERT_TRUE(rules.UpdateItemCommand(commands[i], state)) << commands[i];
            EXPECT_EQ(state.enabled, c.enabled[i]) << commands[i];
        }
        QApplication::clipboard()->clear();
        Ui::SCommandState paste;
        ASSERT_TRUE(rules.UpdateItemCommand(kEditPaste, paste));
        EXPECT_FALSE(paste.enabled);
        Ui::SCommandState attach;
        ASSERT_TRUE(rules.UpdateItemCommand(kAttachFile, attach));
        EXPECT_TRUE(attach.enabled);
        // The menus show the command as its rule says.
        Ui::SCommandState routed;
        ASSERT_TRUE(doc_->OnUpdateCommand(kAttachFile, routed));
        EXPECT_TRUE(routed.enabled);
    }
}

// The views hear of a selection only when it changed; an unknown item clears the selection.
TEST_F(SelectionTest, ViewsAreToldOnlyOfChangedSelections) {
    QSignalSpy updated(doc_.get(), &Ui::CDocument::updated);
    doc_->SelectItem(setLine_, true);
    doc_->SelectItem(setLine_, true);
    ASSERT_EQ(updated.count(), 1);
    EXPECT_EQ(updated.at(0).at(0).toInt(), kHintRedraw);
    doc_->SelectCollectionOrLine(lineSet_, 0);  // the line's collection: the line is no longer current
    EXPECT_EQ(updated.count(), 2);
    EXPECT_EQ(doc_->CurrentLine(), nullptr);

    doc_->SelectItem(987654, false);
    EXPECT_EQ(updated.count(), 3);
    EXPECT_EQ(doc_->CurrentCollection(), nullptr);
    EXPECT_EQ(doc_->CurrentLine(), nullptr);
    EXPECT_FALSE(doc_->SelectionChanged());
}

// The grid's own popup is in the context menu for a selected grid only; the line viewer is its default.
TEST_F(SelectionTest, ContextMenuHasGridPopupOnlyForAGrid) {
    const auto editGrid = [](const QMenu& menu) -> QMenu* {
        for (QAction* action : menu.actions())
            if (action->menu() && action->text() == "Edit Grid") return action->menu();
        return nullptr;
    };
    for (const int item : {0, -lineSet_, setLine_, gridLine_}) {
        doc_->SelectItem(item, false);
        EXPECT_EQ(editGrid(*TreeContextMenu(*doc_, app_->Commands())), nullptr) << item;
    }
    doc_->SelectItem(-grid_, false);
    const std::unique_ptr<QMenu> menu = TreeContextMenu(*doc_, app_->Commands());
    QMenu* popup = editGrid(*menu);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(menu->actions().indexOf(popup->menuAction()), 5);
    ASSERT_EQ(popup->actions().size(), 1);
    EXPECT_EQ(popup->actions().front(), app_->Commands().Find(kSwapXYLines));
    EXPECT_EQ(menu->defaultAction(), app_->Commands().Find(kOpenTrevan));
    // The menu's commands are the program's one action each, in the menu's order.
    const QList<QAction*> actions = menu->actions();
    EXPECT_EQ(actions.front(), app_->Commands().Find(kOpenTrevan));
    EXPECT_EQ(actions.back(), app_->Commands().Find(kTreeDelete));
    EXPECT_EQ(actions.at(actions.size() - 2), app_->Commands().Find(kEditPaste));
}

// Choosing the unit the project already has changes nothing; the other unit is stored and announced.
TEST_F(SelectionTest, DisplayUnitsChangeOnlyWhenDifferent) {
    doc_->SetDisplayUnits(UNIT_TYPE::METER);
    QSignalSpy updated(doc_.get(), &Ui::CDocument::updated);
    QSignalSpy announced(&app_->Hub(), &CMessageHub::unitsChanged);

    doc_->SetDisplayUnits(UNIT_TYPE::METER);
    EXPECT_EQ(updated.count(), 0);
    EXPECT_EQ(announced.count(), 0);

    doc_->SetDisplayUnits(UNIT_TYPE::FOOT);
    EXPECT_EQ(project().DisplayUnits().Value(), UNIT_TYPE::FOOT);
    ASSERT_EQ(updated.count(), 1);
    EXPECT_EQ(updated.at(0).at(0).toInt(), kHintUnits);
    EXPECT_EQ(updated.at(0).at(1).toInt(), UNIT_TYPE::FOOT);
    EXPECT_EQ(announced.count(), 1);
}

// The drawn position set is written for the selected collection only, or for every collection with none.
TEST_F(SelectionTest, DrawPositionSetGoesToSelectionOrEveryCollection) {
    const auto stored = [this](int collection) {
        return DB::CDBCollection(*project().DB(), collection).DrawPositionSet();
    };
    const std::string gridBefore = stored(grid_);
    doc_->SelectItem(-lineSet_, false);
    doc_->SetDrawPositionSet("Survey A");
    EXPECT_EQ(stored(lineSet_), "Survey A");
    EXPECT_EQ(stored(grid_), gridBefore);

    doc_->SelectItem(0, false);
    doc_->SetDrawPositionSet("Survey B");
    EXPECT_EQ(stored(lineSet_), "Survey B");
    EXPECT_EQ(stored(grid_), "Survey B");
}

// The current line's header is read from its collection's folder; without a current line nothing is.
TEST_F(SelectionTest, CurrentLineHeaderLoadsOnlyWithALine) {
    GprParam param;
    doc_->SelectItem(-lineSet_, false);
    EXPECT_FALSE(doc_->LoadCurrentLineParams(param));
    doc_->SelectItem(setLine_, false);
    EXPECT_TRUE(doc_->LoadCurrentLineParams(param));
    doc_->SelectItem(gridLine_, false);
    EXPECT_TRUE(doc_->LoadCurrentLineParams(param));
}

/// Opening files of the work folder, with `xdg-mime` and `xdg-open` replaced by scripts that record
/// what they were asked to open. Needs no project: the work folder is the current folder.
class OpenWorkFileTest : public Testing::ApplicationTest {
protected:
    void SetUp() override {
        fs::create_directories(bin_);
        const auto script = [this](const char* name, const std::string& body) {
            WriteFileBytes(bin_ / name, "#!/bin/sh\n" + body);
            fs::permissions(bin_ / name, fs::perms::owner_all);
        };
        script("xdg-mime",
               "if [ \"$2\" = filetype ]; then echo application/pdf; else echo viewer.desktop; fi\n");
        script("xdg-open", "echo \"$1\" >> '" + record_.string() + "'\n");
        setenv("PATH", (bin_.string() + ":" + std::getenv("PATH")).c_str(), 1);

        fs::create_directories(work_ / "docs");
        WriteFileBytes(work_ / "docs" / "report.pdf", "%PDF-1.4\n");
        WriteFileBytes(home_ / "outside.pdf", "%PDF-1.4\n");
        fs::create_symlink(home_ / "outside.pdf", work_ / "link_out.pdf");
        WriteFileBytes(work_ / "script.sh", "echo hello\n");
        WriteFileBytes(work_ / "tool.pdf", "%PDF-1.4\n");
        fs::permissions(work_ / "tool.pdf", fs::perms::owner_exec, fs::perm_options::add);
        WriteFileBytes(work_ / "notes", "#!/usr/bin/python3\nprint(1)\n");
        WriteFileBytes(work_ / "viewer.desktop", "[Desktop Entry]\nExec=true\n");
        here_ = std::make_unique<change_directory>(work_);
        app_ = std::make_unique<CVADRO_ProjectApp>(home_ / "settings.ini");
        doc_ = app_->MakeDocument();
    }
    void TearDown() override {
        doc_.reset();
        app_.reset();
        here_.reset();
    }

    /// The lines the recording xdg-open wrote, once `count` arrived (it runs apart from this process).
    std::vector<std::string> Recorded(size_t count) {
        std::vector<std::string> lines;
        for (int i = 0; i < 500 && lines.size() < count; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            lines.clear();
            std::string text = fs::exists(record_) ? ReadFileBytes(record_) : std::string();
            for (size_t at; (at = text.find('\n')) != std::string::npos; text.erase(0, at + 1))
                lines.push_back(text.substr(0, at));
        }
        return lines;
    }

    Testing::PrivateHome home_;
    fs::path bin_ = home_ / "bin";
    fs::path work_ = home_ / "work";
    fs::path record_ = home_ / "opened.txt";
    std::unique_ptr<change_directory> here_;
    std::unique_ptr<CVADRO_ProjectApp> app_;
    std::unique_ptr<CVADRO_ProjectDoc> doc_;
};

// Names that lead out of the work folder, missing files, programs and scripts are refused with a
// message and start nothing; a document inside goes to the desktop's opener by its real path.
TEST_F(OpenWorkFileTest, OnlyDocumentsInsideTheWorkFolderAreOpened) {
    const std::string refused[] = {"../outside.pdf", (home_ / "outside.pdf").string(),
                                   "link_out.pdf",   "missing.pdf",
                                   "docs/../..",     "script.sh",
                                   "tool.pdf",       "notes",
                                   "viewer.desktop", ""};
    for (const std::string& name : refused) {
        ModalScript script({Testing::Press(QMessageBox::Ok)});
        EXPECT_FALSE(doc_->OpenWorkFile(name)) << name;
        EXPECT_EQ(script.asked.size(), 1u) << name;
    }
    ModalScript none;
    EXPECT_TRUE(doc_->OpenWorkFile("docs/report.pdf"));
    EXPECT_TRUE(doc_->OpenWorkFile("docs\\report.pdf"));  // as attachments are stored
    EXPECT_TRUE(none.asked.empty());
    const std::string report = fs::canonical(work_ / "docs" / "report.pdf").string();
    EXPECT_EQ(Recorded(2), (std::vector<std::string>{report, report}));
    EXPECT_EQ(ReadFileBytes(home_ / "outside.pdf"), "%PDF-1.4\n");
}

}  // namespace
}  // namespace Orlo::ProjectManager
