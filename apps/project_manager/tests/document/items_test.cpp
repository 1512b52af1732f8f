// Deleting, renaming, cutting, copying, pasting and dragging the project's lines and collections, as the
// explorer's menus, the Edit menu and the label editor run them: what changes on disk, in the project's
// database and in the tree, and what is left alone.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "apps/project_manager/app/app_services.h"
#include "apps/project_manager/app/vadro_project_app.h"
#include "apps/project_manager/document/commands/commands.h"
#include "apps/project_manager/document/items/doc_clipboard.h"
#include "apps/project_manager/document/vadro_project_doc.h"
#include "apps/project_manager/frame/main_frame.h"
#include "apps/project_manager/frame/tree_context_menu.h"
#include "apps/project_manager/panes/project_tree_view.h"
#include "apps/project_manager/panes/view_tree.h"
#include "apps/project_manager/tests/project_frame.h"
#include "database/records/collections/collection.h"
#include "database/records/lines/gpr_line.h"
#include "dialogs/modal_run.h"
#include "project/project.h"
#include "testing/fixture_project/fixture_project.h"
#include "testing/scratch_dir.h"
#include "testing/ui/modal_script.h"
#include "utils/core/data_kinds.h"
#include "utils/files/orlo_file.h"

namespace Orlo::ProjectManager {
namespace {

namespace fs = std::filesystem;
using Orlo::Testing::ReadFileBytes;
using Orlo::Testing::RunCommand;
using Testing::ModalScript;
using Testing::Press;

const QString kCopyFormat = QString::fromLatin1(CVADRO_ProjectApp::kClipboardCopyFormat);
const QString kCutFormat = QString::fromLatin1(CVADRO_ProjectApp::kClipboardCutFormat);
/// The fixture's grid lines, as LinesIn lists them.
const std::string kGrid = "Grid1/GRIDC1B1\nGrid1/GRIDC2B1\nGrid1/GRIDC3B1\n";

/// Every line of the project as "collection/line", as the project's database lists them.
std::string LinesIn(const fs::path& work) {
    return RunCommand("sqlite3 '" + (work / "interp.sdb").string() +
                      "' \"SELECT c.name || '/' || f.title FROM gpr_line g JOIN collection c USING "
                      "(collection_id) JOIN file f ON f.file_id = g.gpr_file_id ORDER BY 1;\"");
}

/// The samples of a lineset line's traces, without their headers (an import writes positions there).
std::string Samples(const std::string& traces) {
    const size_t traceSize = traces.size() / Orlo::Testing::FixtureProject::kSetTraces;
    std::string samples;
    for (size_t at = 0; at + traceSize <= traces.size(); at += traceSize)
        samples += traces.substr(at + 128, traceSize - 128);
    return samples;
}

/// The program on the fixture project, with its explorer.
class ItemsTest : public UiTesting::ProjectFrameTest {
protected:
    void SetUp() override { QApplication::clipboard()->clear(); }

    /// Starts the program; `prepare` may change the fixture first.
    void Start(const std::function<void(Orlo::Testing::FixtureProject&)>& prepare = {}) {
        ASSERT_NO_FATAL_FAILURE(OpenFrame(prepare));
        explorer_ = frame_->DockedPane<CProjectTreeView>(CMainFrame::kProjectExplorer);
        ASSERT_NE(explorer_, nullptr);
        work_ = doc().ProjectPtr().WorkDir();
    }

    CVADRO_ProjectDoc& doc() { return *frame_->document; }
    Project& project() { return doc().ProjectPtr(); }
    QTreeView& tree() { return *explorer_->Tree(); }
    /// An item's row (a line's collection fetched first); invalid when none.
    QModelIndex item(int data) { return explorer_->ItemIndex(data); }
    /// The line names under a collection's row, in tree order (its rows fetched first).
    std::vector<std::string> Shown(int collectionId) {
        std::vector<std::string> names;
        CProjectTreeModel& model = *explorer_->Model();
        if (const QModelIndex parent = item(-collectionId); parent.isValid()) {
            if (model.canFetchMore(parent)) model.fetchMore(parent);
            for (int i = 0; i < model.rowCount(parent); ++i)
                names.push_back(CProjectTreeView::NameFromLabel(
                    CProjectTreeModel::Text(model.index(i, 0, parent)).toStdString()));
        }
        return names;
    }
    /// Makes an item current as the user's click does.
    void Select(int data) {
        ASSERT_TRUE(item(data).isValid()) << data;
        tree().setCurrentIndex(item(data));
    }
    /// Runs a command as its menu entry does: only while it is enabled. False when it was disabled.
    bool Run(int command) {
        auto& commands = frame_->app->Commands();
        const std::unique_ptr<QMenu> menu = TreeContextMenu(doc(), commands);  // the explorer's entries
        commands.UpdateAll();
        QAction* action = commands.Find(command);
        if (!action || !action->isEnabled()) return false;
        action->trigger();
        return true;
    }
    int NewLineset(const std::string& name) {
        const int id = project().NewCollection(COLLECTION_LINESET, name, CB_RENAME_NEW);
        doc().RefreshTree(id);
        return id;
    }

    CProjectTreeView* explorer_ = nullptr;
    fs::path work_;
};

// A line cut in the explorer and pasted with no collection selected moves into a new lineset: its files,
// its rows and its tree item go along, and the clipboard is emptied, so a second paste finds nothing.
TEST_F(ItemsTest, CutAndPasteThroughTheTreeMenuMovesALine) {
    Start();
    const int line02 = frame_->setLines[1];
    const std::string traces = Samples(ReadFileBytes(work_ / "set1" / "LINE02.DT1"));
    ASSERT_EQ(LinesIn(work_), kGrid + "set1/LINE02\nset1/LINE03\nset1/line 1\n");

    Select(line02);
    ASSERT_TRUE(Run(kTreeCut));
    EXPECT_TRUE(QApplication::clipboard()->mimeData()->hasFormat(kCutFormat));
    EXPECT_TRUE(fs::exists(work_ / "set1" / "LINE02.DT1")) << "a cut changes nothing by itself";

    Select(0);
    ModalScript none;
    ASSERT_TRUE(Run(kEditPaste));
    EXPECT_TRUE(none.asked.empty());
    EXPECT_EQ(LinesIn(work_), kGrid + "New Lineset/LINE02\nset1/LINE03\nset1/line 1\n");
    EXPECT_FALSE(fs::exists(work_ / "set1" / "LINE02.DT1"));
    EXPECT_FALSE(fs::exists(work_ / "set1" / "LINE02.HD"));
    EXPECT_FALSE(fs::exists(work_ / "set1" / "LINE02.GP2"));
    EXPECT_TRUE(Samples(ReadFileBytes(work_ / "New Lineset" / "LINE02" / "LINE02.DT1")) == traces);
    EXPECT_TRUE(fs::exists(work_ / "New Lineset" / "LINE02" / "LINE02.GP2"));

    const auto target = project().FindCollection("New Lineset");
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(Shown(target->Id()), std::vector<std::string>{"LINE02"});
    EXPECT_EQ(Shown(frame_->lineSet), (std::vector<std::string>{"LINE03", "line 1"}));
    const fs::path picture = frame_->home / "explorer.png";
    ASSERT_TRUE(explorer_->grab().save(QString::fromStdString(picture.string())));
    EXPECT_EQ(ReadFileBytes(picture).substr(0, 8), std::string("\x89PNG\r\n\x1A\n", 8));

    // The moved line's record is gone from the clipboard: nothing more to paste.
    const QMimeData* left = QApplication::clipboard()->mimeData();
    EXPECT_FALSE(left && (left->hasFormat(kCutFormat) || left->hasFormat(kCopyFormat)));
    EXPECT_EQ(doc().Clipboard().itemCount, 0);
    EXPECT_FALSE(Run(kEditPaste));
    doc().Clipboard().Paste(nullptr);
    EXPECT_EQ(LinesIn(work_), kGrid + "New Lineset/LINE02\nset1/LINE03\nset1/line 1\n");
}

// The Edit menu's Cut takes the checked lines, and a paste moves them together.
TEST_F(ItemsTest, CheckedLinesCutWithTheEditMenuMoveTogether) {
    Start();
    const int target = NewLineset("set2");
    for (const int line : {frame_->setLines[0], frame_->setLines[2]})
        explorer_->Model()->setData(item(line), Qt::Checked, Qt::CheckStateRole);
    Select(frame_->setLines[1]);  // the checks count, not the selection
    ASSERT_TRUE(Run(kEditCut));
    EXPECT_EQ(doc().Clipboard().itemCount, 2);
    Select(-target);
    ModalScript none;
    ASSERT_TRUE(Run(kEditPaste));
    EXPECT_TRUE(none.asked.empty());
    EXPECT_EQ(LinesIn(work_), kGrid + "set1/LINE02\nset2/LINE03\nset2/line 1\n");
}

// A paste whose copy fails keeps the cut line where it was, with its files, and keeps the cut data, so
// that the paste can be tried again.
TEST_F(ItemsTest, FailedCopyKeepsTheCutSource) {
    Start();
    const int target = NewLineset("set2");
    const auto folder = work_ / project().Collection(target)->Folder();
    fs::remove_all(folder);  // the copy cannot make its line folder there

    Select(frame_->setLines[2]);
    ASSERT_TRUE(Run(kTreeCut));
    Select(-target);
    {
        ModalScript script({Press(QMessageBox::Ok)});
        ASSERT_TRUE(Run(kEditPaste));
        ASSERT_EQ(script.asked.size(), 1U);
        EXPECT_NE(script.asked[0].find("Cannot create the line folder"), std::string::npos)
            << script.asked[0];
    }
    EXPECT_EQ(LinesIn(work_), kGrid + "set1/LINE02\nset1/LINE03\nset1/line 1\n");
    EXPECT_TRUE(fs::exists(work_ / "set1" / "LINE03.DT1"));
    EXPECT_TRUE(fs::exists(work_ / "set1" / "LINE03.HD"));
    EXPECT_TRUE(QApplication::clipboard()->mimeData()->hasFormat(kCutFormat));

    fs::create_directory(folder);
    ModalScript none;
    ASSERT_TRUE(Run(kEditPaste));
    EXPECT_TRUE(none.asked.empty());
    EXPECT_EQ(LinesIn(work_), kGrid + "set1/LINE02\nset1/line 1\nset2/LINE03\n");
    EXPECT_FALSE(fs::exists(work_ / "set1" / "LINE03.DT1"));
}

// Dragging a line onto a lineset copies it there; a drop on a grid (which takes no paste) changes nothing.
TEST_F(ItemsTest, DraggingALineOntoALinesetCopiesIt) {
    Start();
    const int target = NewLineset("set2");
    QAbstractItemModel* model = tree().model();
    const auto index = [&](int data) { return item(data); };
    const auto drop = [&](int onto) {
        const std::unique_ptr<QMimeData> dragged(model->mimeData({index(frame_->setLines[2])}));
        if (!dragged) return false;
        tree().scrollTo(index(onto));
        const QPoint point = tree().visualRect(index(onto)).center();
        // Qt delivers the drop to the widget that took the drag's entry.
        QDragEnterEvent enter(point, Qt::CopyAction, dragged.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(tree().viewport(), &enter);
        if (!enter.isAccepted()) return false;
        QDropEvent event(QPointF(point), Qt::CopyAction, dragged.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(tree().viewport(), &event);
        return event.isAccepted();
    };
    ModalScript none;
    EXPECT_TRUE(drop(-frame_->grid));
    EXPECT_TRUE(drop(-target));
    EXPECT_TRUE(none.asked.empty());
    EXPECT_EQ(LinesIn(work_), kGrid +
                                  "set1/LINE02\nset1/LINE03\nset1/line "
                                  "1\nset2/LINE03\n");
    EXPECT_EQ(Shown(target), std::vector<std::string>{"LINE03"});
}

// Names given in the label editor: what is stored, and what is refused.
TEST_F(ItemsTest, RenamingSanitisesRefusesAndLeavesGridLines) {
    Start();
    // Lines in folders of their own, as copies and imports make them.
    const int lineSet = NewLineset("set2");
    bool observations = false;
    const int line02 = project().CopyLine(frame_->setLines[1], lineSet, observations, CB_RENAME_NEW, false);
    const int line03 = project().CopyLine(frame_->setLines[2], lineSet, observations, CB_RENAME_NEW, false);
    doc().RefreshTree(lineSet);
    const int gridLine = frame_->gridLines[0];
    const std::string gridLineName = project().Collection(frame_->grid)->Line(gridLine)->Name().string();
    struct SCase {
        const char* what;
        int item;
        const char* typed;
        bool renamed;
        const char* message;  ///< the box shown, or none
        std::string lines;    ///< the second lineset's lines afterwards
    };
    const std::string set1 = "set1/LINE02\nset1/LINE03\nset1/line 1\n";
    const SCase cases[] = {
        {"dots become underscores", line02, "a.b", true, nullptr, "set2/LINE03\nset2/a_b\n"},
        {"a reserved name", line03, "con", false, "That filename contains illegal characters.",
         "set2/LINE03\nset2/a_b\n"},
        {"the line's own name", line03, "LINE03", false, nullptr, "set2/LINE03\nset2/a_b\n"},
        {"another line's name", line03, "a_b", false, "A line with that name already exists.",
         "set2/LINE03\nset2/a_b\n"},
        {"a line of a grid", gridLine, "x", false, nullptr, "set2/LINE03\nset2/a_b\n"},
        {"a lineset", -lineSet, "s.2", true, nullptr, "s_2/LINE03\ns_2/a_b\n"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        Select(c.item);
        QString text;
        bool readOnly = false;
        ASSERT_TRUE(explorer_->BeginLabelEdit(item(c.item), text, readOnly));
        ModalScript script(c.message ? std::deque<Testing::SAnswer>{Press(QMessageBox::Ok)}
                                     : std::deque<Testing::SAnswer>{});
        EXPECT_EQ(explorer_->EndLabelEdit(QString::fromLatin1(c.typed)), c.renamed);
        EXPECT_EQ(script.asked, c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
        const std::string lines = c.lines[1] == '_' ? kGrid + c.lines + set1 : kGrid + set1 + c.lines;
        EXPECT_EQ(LinesIn(work_), lines);
    }
    EXPECT_EQ(project().Collection(frame_->grid)->Line(gridLine)->Name().string(), gridLineName);
    EXPECT_TRUE(fs::exists(work_ / "s_2" / "a_b" / "a_b.DT1"));
    EXPECT_FALSE(fs::exists(work_ / "set2"));

    // The Rename command opens the label editor on the selection.
    Select(line03);
    ASSERT_TRUE(Run(kRename));
    EXPECT_TRUE(explorer_->LabelEditing());
    EXPECT_TRUE(doc().LabelEditActive());
    explorer_->EndLabelEdit({});
    EXPECT_FALSE(doc().LabelEditActive());

    // The project itself: the container's name follows.
    Select(0);
    QString text;
    bool readOnly = false;
    ASSERT_TRUE(explorer_->BeginLabelEdit(item(0), text, readOnly));
    EXPECT_TRUE(explorer_->EndLabelEdit(QStringLiteral("p.q")));
    EXPECT_EQ(fs::path(doc().PathName().toStdString()).filename(), "p_q.qrb");
}

// The Delete key acts on the checked lines, not while a label is edited; checking every line of a
// lineset deletes the lineset with its folder.
TEST_F(ItemsTest, DeletingCheckedLinesTakesTheLinesetWhenAllAreChecked) {
    Start();
    const auto check = [this](int line) {
        explorer_->Model()->setData(item(line), Qt::Checked, Qt::CheckStateRole);
    };
    check(frame_->setLines[1]);

    QString text;
    bool readOnly = false;
    ASSERT_TRUE(explorer_->BeginLabelEdit(item(frame_->setLines[0]), text, readOnly));
    {
        ModalScript none;
        frame_->app->Commands().Execute(kDelete);
        EXPECT_TRUE(none.asked.empty());
    }
    explorer_->EndLabelEdit({});
    const std::string grid = kGrid;
    EXPECT_EQ(LinesIn(work_), grid + "set1/LINE02\nset1/LINE03\nset1/line 1\n");

    {
        ModalScript script({Press(QMessageBox::Yes)});
        ASSERT_TRUE(Run(kDelete));
        ASSERT_EQ(script.asked.size(), 1U);
        EXPECT_EQ(script.asked[0].substr(0, 60),
                  std::string("Are you sure you want to delete the checked line(s) and attachment(s)?")
                      .substr(0, 60));
        EXPECT_EQ(script.defaults[0], QMessageBox::No);
    }
    EXPECT_EQ(LinesIn(work_), grid + "set1/LINE03\nset1/line 1\n");
    EXPECT_FALSE(fs::exists(work_ / "set1" / "LINE02.DT1"));
    EXPECT_EQ(Shown(frame_->lineSet), (std::vector<std::string>{"LINE03", "line 1"}));

    check(frame_->setLines[0]);
    check(frame_->setLines[2]);
    {
        ModalScript script({Press(QMessageBox::Yes)});
        ASSERT_TRUE(Run(kDelete));
    }
    EXPECT_EQ(LinesIn(work_), grid);
    EXPECT_FALSE(fs::exists(work_ / "set1"));
    EXPECT_FALSE(item(-frame_->lineSet).isValid());
    EXPECT_EQ(RunCommand("sqlite3 '" + (work_ / "interp.sdb").string() + "' 'SELECT name FROM collection;'"),
              "Grid1\n");
}

// A received project whose database names a collection folder and a line file outside the work folder:
// deleting and pasting change nothing outside it.
TEST_F(ItemsTest, NamesLeadingOutOfTheWorkFolderChangeNothingOutside) {
    struct SCase {
        const char* what;
        std::function<std::string(const Orlo::Testing::FixtureProject&)> sql;
    };
    const SCase cases[] = {
        {"a collection folder",
         [](const Orlo::Testing::FixtureProject& f) {
             return "UPDATE file SET pathname = '../x' WHERE file_id = (SELECT file_id FROM collection WHERE "
                    "collection_id = " +
                    std::to_string(f.lineSetId) + ");";
         }},
        {"a line file",
         [](const Orlo::Testing::FixtureProject& f) {
             return "UPDATE file SET pathname = '../../e.HD' WHERE file_id = (SELECT gpr_file_id FROM "
                    "gpr_line "
                    "WHERE gpr_line_id = " +
                    std::to_string(f.setLines[1]) + ");";
         }},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        Start([&c](Orlo::Testing::FixtureProject& fixture) { fixture.Db().Exec(c.sql(fixture)); });
        const fs::path base = work_.parent_path();
        // What a path taken from those names would reach.
        fs::create_directories(base / "x");
        for (const auto& entry : fs::directory_iterator(work_ / "set1"))
            if (entry.is_regular_file()) fs::copy_file(entry.path(), base / "x" / entry.path().filename());
        fs::copy_file(work_ / "set1" / "LINE03.HD", base / "e.HD");
        fs::copy_file(work_ / "set1" / "LINE03.DT1", base / "e.DT1");
        const std::string find = "find '" + base.string() + "' -path '" + work_.string() +
                                 "' -prune -o -printf '%p %s %T@\\n' | sort";
        const std::string before = RunCommand(find);
        ASSERT_NE(before.find("/x/LINE03.DT1"), std::string::npos);

        const int target = NewLineset("set2");
        std::vector<std::string> asked;
        // Every question is answered Yes, every error OK.
        {
            const CScopedModalAnswer answer([&asked](QDialog& dialog) {
                auto* box = qobject_cast<QMessageBox*>(&dialog);
                if (!box) return;
                asked.push_back(box->text().toStdString());
                QAbstractButton* button = box->button(QMessageBox::Yes);
                if (!button) button = box->button(QMessageBox::Ok);
                if (button) button->click();
            });
            for (const int source : {frame_->setLines[1], -frame_->lineSet}) {
                Select(source);
                Run(kTreeCut);
                Select(-target);
                Run(kEditPaste);
            }
            for (const int source : {frame_->setLines[1], -frame_->lineSet}) {
                Select(source);
                Run(kTreeDelete);
            }
        }
        EXPECT_FALSE(asked.empty());
        EXPECT_EQ(RunCommand(find), before);
        frame_.reset();
    }
}

// Only what this open project put on the clipboard is pasted: another project's records (the same ids
// name other lines there) and a payload cut short are left alone; records whose line went meanwhile are
// reported.
class ItemsClipboardTest : public Testing::ApplicationTest {};

TEST_F(ItemsClipboardTest, OnlyThisProjectsWholePayloadIsPasted) {
    Testing::PrivateHome home;
    const fs::path qrb = home / "fixture.qrb";
    int lineSet = 0;
    std::vector<int32_t> lines;
    {
        Orlo::Testing::FixtureProject fixture;
        lineSet = fixture.lineSetId;
        lines = fixture.setLines;
        Orlo::Testing::PackFixtureProject(fixture, qrb);
    }
    fs::copy_file(qrb, home / "other.qrb");
    {
        CVADRO_ProjectApp app(home / "settings.ini");
        CVADRO_ProjectDoc doc(app.DocumentHost(), app.Services()), other(app.DocumentHost(), app.Services());
        ASSERT_TRUE(doc.OnOpenDocument(QString::fromStdString(qrb.string())));
        ASSERT_TRUE(other.OnOpenDocument(QString::fromStdString((home / "other.qrb").string())));
        const auto count = [&doc, lineSet] { return doc.ProjectPtr().Collection(lineSet)->LineCount(); };

        other.SelectItem(lines[1], false);
        other.Clipboard().CopySelection(true);
        const QByteArray foreign = QApplication::clipboard()->mimeData()->data(kCutFormat);
        doc.SelectItem(lines[2], false);
        doc.Clipboard().CopySelection(false);
        const QByteArray own = QApplication::clipboard()->mimeData()->data(kCopyFormat);
        ASSERT_FALSE(own.isEmpty());

        struct SCase {
            const char* what;
            QString format;
            QByteArray bytes;
            int lines;  ///< in the lineset afterwards
        };
        const SCase cases[] = {
            {"another project's cut", kCutFormat, foreign, 3},
            {"cut short", kCopyFormat, own.left(own.size() - 1), 3},
            {"padded", kCopyFormat, own + QByteArray(8, '\0'), 3},
            {"this project's", kCopyFormat, own, 4},
        };
        for (const SCase& c : cases) {
            SCOPED_TRACE(c.what);
            auto data = std::make_unique<QMimeData>();
            data->setData(c.format, c.bytes);
            QApplication::clipboard()->setMimeData(data.release());
            ModalScript none;
            doc.Clipboard().Paste(nullptr);
            EXPECT_TRUE(none.asked.empty());
            EXPECT_EQ(count(), c.lines);
        }
        EXPECT_TRUE(other.ProjectPtr().Exists(lineSet, lines[1])) << "another project's cut source stays";

        // A copied line deleted before the paste: the others' paste would go on, this one is reported.
        doc.SelectItem(lines[0], false);
        doc.Clipboard().CopySelection(false);
        doc.ProjectPtr().DeleteLine("set1", "line 1");
        ModalScript script({Press(QMessageBox::Ok)});
        doc.Clipboard().Paste(nullptr);
        EXPECT_EQ(script.asked,
                  std::vector<std::string>{"Some objects were note pasted from the clipboard because "
                                           "they no longer exist in your project."});
        doc.SetModifiedFlag(false);
        other.SetModifiedFlag(false);
    }
}

}  // namespace
}  // namespace Orlo::ProjectManager
