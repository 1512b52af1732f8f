// The attachments pane on the fixture project: what each kind of item lists, deleting an attachment
// (its record and its file, nothing else), records crafted to reach outside the work folder, and
// opening files through the document's checked opener only.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAction>
#include <QSignalSpy>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "apps/project_manager/app/message_hub.h"
#include "apps/project_manager/panes/attachment_wnd.h"
#include "apps/project_manager/tests/project_frame.h"
#include "database/core/file.h"
#include "database/core/interp_database.h"
#include "project/project.h"
#include "testing/scratch_dir.h"

namespace Orlo::ProjectManager {
namespace {

namespace fs = std::filesystem;
using Orlo::Testing::ReadFileBytes;
using Orlo::Testing::RunCommand;
using Orlo::Testing::WriteFileBytes;
using Testing::ModalScript;
using Testing::Press;

/// The program on the fixture project with files attached to LINE02 and to the project, and `xdg-open`
/// replaced by a script that records what it was asked to open.
class AttachmentsTest : public UiTesting::ProjectFrameTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(OpenFrame());
        pane_ = frame_->DockedPane<CAttachmentWnd>(CMainFrame::kAttachments);
        ASSERT_NE(pane_, nullptr);
        work_ = doc().ProjectPtr().WorkDir();
        line_ = frame_->setLines.at(1);  // LINE02, with its GPS file

        WriteFileBytes(work_ / "set1" / "notes.txt", "field notes\n");
        WriteFileBytes(work_ / "set1" / "LINE02.fid", "4 start\n");
        WriteFileBytes(work_ / "set1" / "run.sh", "#!/bin/sh\necho ran\n");
        fs::permissions(work_ / "set1" / "run.sh", fs::perms::owner_all);
        WriteFileBytes(work_ / "readme.txt", "project notes\n");
        for (const char* name : {"notes.txt", "LINE02.fid", "run.sh", "missing.pdf"}) Attach(name, line_);
        Attach("readme.txt", 0);

        record_ = frame_->home / "opened.txt";
        const fs::path bin = frame_->home / "bin";
        fs::create_directories(bin);
        WriteFileBytes(bin / "xdg-mime",
                       "#!/bin/sh\nif [ \"$2\" = filetype ]; then echo text/plain; else echo "
                       "viewer.desktop; fi\n");
        WriteFileBytes(bin / "xdg-open", "#!/bin/sh\necho \"$1\" >> '" + record_.string() + "'\n");
        for (const char* name : {"xdg-mime", "xdg-open"}) fs::permissions(bin / name, fs::perms::owner_all);
        path_.emplace("PATH", bin.string() + ":" + std::getenv("PATH"));
    }
    void TearDown() override {
        ProjectFrameTest::TearDown();
        path_.reset();
    }

    CVADRO_ProjectDoc& doc() { return *frame_->document; }
    /// A file record of the line `owner`, or of the project for 0.
    void Attach(const std::string& stored, int owner) {
        DB::CFile(*doc().ProjectPtr().DB(), fs::path(stored),
                  owner ? DB::FILE_OWNER_GPR_LINE : DB::FILE_OWNER_PROJECT, owner ? owner : 1)
            .Write();
    }
    std::string FileRows() {
        return RunCommand("sqlite3 '" + (work_ / "interp.sdb").string() + "' 'select count(*) from file'");
    }
    /// The grid as "group/row[options]" texts, top to bottom.
    std::vector<std::string> Shown() const {
        std::vector<std::string> shown;
        for (int g = 0; g < pane_->Grid().GetPropertyCount(); ++g) {
            const Ui::PropertyGridProperty& group = *pane_->Grid().GetProperty(g);
            for (int r = 0; r < group.SubItemsCount(); ++r) {
                const Ui::PropertyGridProperty& row = *group.SubItem(r);
                shown.push_back(
                    (group.Name() + "/" + row.Name() + "[" + row.Options().join(",") + "]").toStdString());
            }
        }
        return shown;
    }
    /// The row named `name`, made the grid's selection.
    Ui::PropertyGridProperty* Select(const QString& name) {
        for (int g = 0; g < pane_->Grid().GetPropertyCount(); ++g) {
            Ui::PropertyGridProperty& group = *pane_->Grid().GetProperty(g);
            for (int r = 0; r < group.SubItemsCount(); ++r) {
                if (group.SubItem(r)->Name() != name) continue;
                pane_->Grid().SetCurrentProperty(group.SubItem(r));
                pane_->UpdateToolBar();
                return group.SubItem(r);
            }
        }
        ADD_FAILURE() << "no row " << name.toStdString() << " in " << ::testing::PrintToString(Shown());
        return nullptr;
    }
    /// The lines the recording xdg-open wrote, once `count` arrived (it runs apart from this process).
    std::vector<std::string> Opened(size_t count) const {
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

    std::optional<Orlo::Testing::ScopedEnv> path_;
    CAttachmentWnd* pane_ = nullptr;
    fs::path work_;
    fs::path record_;
    int line_ = 0;
};

// What each item lists: a line its positioning files and attachments (its fiducial file not, a missing
// file still); a grid its grid file alone, without actions; the project its own files, not its folders.
TEST_F(AttachmentsTest, EachItemListsItsOwnFiles) {
    struct SCase {
        const char* item;
        int id;
        std::vector<std::string> shown;
    };
    const SCase cases[] = {
        {"LINE02",
         line_,
         {"Positioning Files/LINE02.GP2[Open]", "Attachments/notes.txt[Open,Delete]",
          "Attachments/run.sh[Open,Delete]", "Attachments/missing.pdf[Open,Delete]",
          "Attachments/Add a file[]"}},
        {"the grid", -frame_->grid, {"Positioning Files/Grid1.jql[]", "Attachments/Add a file[]"}},
        {"the project", 0, {"Attachments/readme.txt[Open,Delete]", "Attachments/Add a file[]"}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.item);
        doc().SelectItem(c.id, true);
        EXPECT_EQ(Shown(), c.shown);
    }
    // A line's positioning files stay folded until the user opens them; its attachments are open.
    doc().SelectItem(line_, true);
    ASSERT_EQ(pane_->Grid().GetPropertyCount(), 2);
    EXPECT_FALSE(pane_->Grid().GetProperty(0)->IsExpanded());
    EXPECT_TRUE(pane_->Grid().GetProperty(1)->IsExpanded());
    // A grid's file can be neither opened nor deleted.
    doc().SelectItem(-frame_->grid, true);
    Select("Grid1.jql");
    EXPECT_FALSE(pane_->OpenAction()->isEnabled());
    EXPECT_FALSE(pane_->DeleteAction()->isEnabled());
}

// Deleting asks first (No keeps everything); Yes removes exactly the row's record and its file, and
// refills the pane and the project explorer.
TEST_F(AttachmentsTest, DeletingAnAttachmentRemovesItsRecordAndItsFile) {
    doc().SelectItem(line_, true);
    const std::string before = FileRows();
    {
        ModalScript script({Press(QMessageBox::No)});
        Ui::PropertyGridProperty* row = Select("notes.txt");
        ASSERT_NE(row, nullptr);
        row->SetValue(QStringLiteral("Delete"));
        pane_->OnPropertyChanged(row);
        EXPECT_EQ(script.asked, (std::vector<std::string>{"Are you sure you want to delete \"notes.txt\"?"}));
        EXPECT_EQ(script.defaults, (std::vector<QMessageBox::StandardButton>{QMessageBox::No}));
    }
    EXPECT_EQ(FileRows(), before);
    EXPECT_TRUE(fs::exists(work_ / "set1" / "notes.txt"));

    QSignalSpy refreshed(&frame_->app->Hub(), &CMessageHub::refreshTree);
    {
        ModalScript script({Press(QMessageBox::Yes)});
        Select("notes.txt");
        ASSERT_TRUE(pane_->DeleteAction()->isEnabled());
        pane_->DeleteAction()->trigger();
        EXPECT_TRUE(script.Finished());
    }
    EXPECT_EQ(std::stoi(FileRows()), std::stoi(before) - 1);
    EXPECT_FALSE(fs::exists(work_ / "set1" / "notes.txt"));
    EXPECT_TRUE(fs::exists(work_ / "set1" / "run.sh"));
    EXPECT_EQ(Shown(), (std::vector<std::string>{
                           "Positioning Files/LINE02.GP2[Open]", "Attachments/run.sh[Open,Delete]",
                           "Attachments/missing.pdf[Open,Delete]", "Attachments/Add a file[]"}));
    EXPECT_EQ(refreshed.count(), 1);
    EXPECT_TRUE(doc().IsModified());
}

// Records that lead out of the work folder, or to anything but a regular file, delete nothing: the
// user is told, the record stays, and the file beside the work folder keeps its bytes.
TEST_F(AttachmentsTest, CraftedRecordsDeleteNothingOutsideTheWorkFolder) {
    const fs::path outside = work_.parent_path() / "outside.txt";
    WriteFileBytes(outside, "keep me\n");
    const std::string hash = RunCommand("sha256sum '" + outside.string() + "'");
    fs::create_symlink(outside, work_ / "set1" / "link_out.txt");
    fs::create_symlink(work_ / "set1" / "run.sh", work_ / "set1" / "link_in.txt");
    struct SCase {
        const char* stored;
        int owner;  ///< 0 the project, else LINE02
        const char* row;
    };
    const SCase cases[] = {
        {"../outside.txt", 0, "outside.txt"},
        {"..\\..\\outside.txt", 1, "outside.txt"},
        {"link_out.txt", 1, "link_out.txt"},
        {"link_in.txt", 1, "link_in.txt"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.stored);
        Attach(c.stored, c.owner ? line_ : 0);
        doc().SelectItem(c.owner ? line_ : 0, true);
        pane_->Populate(0);  // the record was added behind the program's back
        const std::string rows = FileRows();
        ModalScript script({Press(QMessageBox::Yes), Press(QMessageBox::Ok)});
        ASSERT_NE(Select(c.row), nullptr);
        pane_->DeleteAction()->trigger();
        EXPECT_TRUE(script.Finished());
        EXPECT_EQ(script.asked.size(), 2u);
        EXPECT_EQ(FileRows(), rows);
        EXPECT_EQ(RunCommand("sha256sum '" + outside.string() + "'"), hash);
    }
    EXPECT_TRUE(fs::is_symlink(work_ / "set1" / "link_in.txt"));
    EXPECT_EQ(ReadFileBytes(work_ / "set1" / "run.sh"), "#!/bin/sh\necho ran\n");

    // Line data are deleted with their line, never as attachments.
    Attach("old.HD", 0);
    doc().SelectItem(0, true);
    pane_->Populate(0);
    ModalScript script({Press(QMessageBox::Ok)});
    Select("old.HD");
    pane_->DeleteAction()->trigger();
    EXPECT_EQ(script.asked,
              (std::vector<std::string>{"To delete a .dt1 or an hd file you should delete the whole line"}));
}

// "Open" hands a file to the document's opener, which refuses programs and scripts: the script opens
// nothing, the text file goes to the desktop's opener.
TEST_F(AttachmentsTest, OpenGoesThroughTheDocumentsCheckedOpener) {
    doc().SelectItem(line_, true);
    {
        ModalScript script({Press(QMessageBox::Ok)});
        Select("run.sh");
        ASSERT_TRUE(pane_->OpenAction()->isEnabled());
        pane_->OpenAction()->trigger();
        EXPECT_EQ(script.asked.size(), 1u);
    }
    ModalScript none;
    Ui::PropertyGridProperty* row = Select("notes.txt");
    ASSERT_NE(row, nullptr);
    row->SetValue(QStringLiteral("Open"));
    pane_->OnPropertyChanged(row);
    EXPECT_TRUE(row->Value().toString().isEmpty());
    EXPECT_TRUE(none.asked.empty());
    EXPECT_EQ(Opened(1), (std::vector<std::string>{fs::canonical(work_ / "set1" / "notes.txt").string()}));
}

}  // namespace
}  // namespace Orlo::ProjectManager
