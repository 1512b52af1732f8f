// Adding lines, linesets and grids, and attaching files to the project's items: what each command makes
// and where, what a cancel or a folder without lines leaves (nothing), the questions and messages of
// attaching, and names in a received project's database that lead out of the work folder.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDragEnterEvent>
#include <QEvent>
#include <QMimeData>
#include <QProgressBar>
#include <QProgressDialog>
#include <QSignalSpy>
#include <QUrl>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "apps/project_manager/app/message_hub.h"
#include "apps/project_manager/document/app_strings.h"
#include "apps/project_manager/document/commands/commands.h"
#include "apps/project_manager/document/commands/document_commands.h"
#include "apps/project_manager/panes/attachment_wnd.h"
#include "apps/project_manager/panes/project_tree_view.h"
#include "apps/project_manager/panes/view_tree.h"
#include "apps/project_manager/tests/project_frame.h"
#include "database/core/interp_database.h"
#include "database/records/collections/collection.h"
#include "database/records/lines/gpr_line.h"
#include "project/project.h"
#include "testing/scratch_dir.h"
#include "testing/synthetic/grid_file.h"
#include "testing/synthetic/synthetic_gps.h"
#include "testing/synthetic/synthetic_line.h"
#include "utils/files/stored_path.h"

namespace Orlo::ProjectManager {
namespace {

namespace fs = std::filesystem;
using Orlo::Testing::ReadFileBytes;
using Orlo::Testing::RunCommand;
using Orlo::Testing::WriteFileBytes;
using Testing::CancelDialog;
using Testing::ModalScript;
using Testing::OpenFiles;
using Testing::Press;
using Testing::SaveTo;
using UiTesting::Snapshot;

constexpr const char* kRefused = "Cannot attach hd, dt1, jql or ini files.";
constexpr const char* kNoLines = "The selected folder does not contain any GPR lines.";

/// A small synthetic line: `stem` with the two extensions; the header's path.
fs::path WriteLine(const fs::path& stem, const std::string& hd = ".HD", const std::string& dt1 = ".DT1",
                   uint32_t traces = 20) {
    Orlo::Testing::SyntheticLineOptions options;
    options.traces = traces;
    options.samples = 64;
    options.hdExtension = hd;
    options.dt1Extension = dt1;
    return Orlo::Testing::WriteSyntheticLine(stem, options).hd;
}

/// The names directly in a folder.
std::vector<std::string> Entries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

/// The program on the fixture project (as `Prepare` leaves it), and a folder beside the work folder with
/// the files a user picks.
class AddAttachTest : public UiTesting::ProjectFrameTest {
protected:
    void SetUp() override {
        // Whatever the program asks while it opens the project is answered no and shows up below.
        ModalScript opening;
        OpenFrame([this](Orlo::Testing::FixtureProject& fixture) { Prepare(fixture); });
        EXPECT_EQ(opening.asked, std::vector<std::string>());
        if (HasFatalFailure()) return;  // no document opened
        work_ = doc().ProjectPtr().WorkDir();
        picked_ = frame_->home / "picked";
        fs::create_directories(picked_);
    }
    virtual void Prepare(Orlo::Testing::FixtureProject&) {}

    CVADRO_ProjectDoc& doc() { return *frame_->document; }
    Project& project() { return doc().ProjectPtr(); }
    bool Run(int command) { return frame_->app->Commands().Execute(command); }
    bool Enabled(int command) {
        Ui::SCommandState state;
        return doc().OnUpdateCommand(command, state) && state.enabled;
    }
    /// The query's answer from the project's database, without the last line end.
    std::string Sql(const std::string& query) {
        std::string answer =
            RunCommand("sqlite3 '" + (work_ / "interp.sdb").string() + "' \"" + query + "\"");
        if (!answer.empty() && answer.back() == '\n') answer.pop_back();
        return answer;
    }
    /// The titles of a collection's lines in the order they were added.
    std::string LineTitles(int collection) {
        return Sql(
            "SELECT group_concat(title, '|') FROM (SELECT title FROM gpr_line JOIN file ON "
            "gpr_file_id = file_id WHERE collection_id = " +
            std::to_string(collection) + " ORDER BY gpr_line_id)");
    }
    std::string FileRows() { return Sql("SELECT count(*) FROM file"); }
    /// A ".gps" track for the fixture's lineset lines (their traces, one fix every five).
    fs::path WriteTrack(const std::string& name) {
        Orlo::Testing::SyntheticGpsOptions options;
        options.fixes = 8;
        const fs::path file = picked_ / name;
        Orlo::Testing::WriteSyntheticFile(file, Orlo::Testing::SyntheticGpsV1Text(options));
        return file;
    }

    fs::path work_;
    fs::path picked_;
};

// "Add Line(s) to Lineset..." puts the lines, in the dialog's order, into the selected lineset; with a
// grid (or a grid's line) or the project selected it makes "New Lineset" for them, and removes it again
// when the file dialog is cancelled.
TEST_F(AddAttachTest, AddLinesGoToTheSelectedLinesetElseToANewOneThatACancelRemoves) {
    const fs::path first = WriteLine(picked_ / "FIELD01");
    const fs::path second = WriteLine(picked_ / "field02", ".hd", ".dt1");  // either spelling
    struct SCase {
        const char* selected;
        int item;
        bool cancel;
        const char* into;    ///< the collection that receives the lines
        const char* titles;  ///< its lines afterwards
    };
    const SCase cases[] = {
        {"the lineset", -frame_->lineSet, false, "set1", "line 1|LINE02|LINE03|FIELD01|field02"},
        {"the grid", -frame_->grid, false, "New Lineset", "FIELD01|field02"},
        {"a grid's line, cancelled", frame_->gridLines.at(0), true, nullptr, nullptr},
        {"the project, cancelled", 0, true, nullptr, nullptr},
        {"the lineset, cancelled", -frame_->lineSet, true, nullptr, nullptr},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.selected);
        doc().SelectItem(c.item, true);
        const auto selected = doc().CurrentCollection();
        const bool linesetSelected = selected && !selected->IsGrid();
        EXPECT_TRUE(Enabled(kAddLines));
        doc().SetModifiedFlag(false);
        const size_t collections = project().CollectionsCount();
        const std::vector<std::string> folders = Entries(work_);
        QSignalSpy refreshed(&frame_->app->Hub(), &CMessageHub::refreshTree);
        ModalScript script({c.cancel ? CancelDialog() : OpenFiles({first, second})});
        ASSERT_TRUE(Run(kAddLines));
        EXPECT_TRUE(script.Finished());
        EXPECT_EQ(script.asked, std::vector<std::string>{"<file dialog>"});
        EXPECT_EQ(script.filters, QStringList{QStringLiteral("GPR Lines (*.hd *.HD)")});
        if (c.cancel) {
            EXPECT_EQ(project().CollectionsCount(), collections);
            EXPECT_EQ(Entries(work_), folders);
            EXPECT_EQ(refreshed.count(), 0);
            EXPECT_FALSE(doc().IsModified());
            // A lineset made for the lines goes with its selection; a chosen lineset stays selected.
            EXPECT_EQ(doc().CurrentCollection(), linesetSelected ? selected : nullptr);
            continue;
        }
        const auto into = doc().CurrentCollection();
        ASSERT_NE(into, nullptr);
        EXPECT_EQ(into->Name(), fs::path(c.into));
        EXPECT_FALSE(doc().CurrentIsGrid());
        EXPECT_EQ(doc().CurrentLine(), nullptr);
        EXPECT_EQ(LineTitles(into->Id()), c.titles);
        // The copies are the lines' files, inside the collection's folder.
        const std::string header =
            Sql("SELECT pathname FROM gpr_line JOIN file ON gpr_file_id = file_id WHERE "
                "title = 'FIELD01' AND collection_id = " +
                std::to_string(into->Id()));
        const auto copy = CheckedJoin(work_ / into->Folder(), header);
        ASSERT_TRUE(copy.has_value()) << header;
        EXPECT_EQ(ReadFileBytes(*copy), ReadFileBytes(first));
        ASSERT_GE(refreshed.count(), 1);
        EXPECT_EQ(refreshed.front().at(0).toInt(), into->Id());
        EXPECT_TRUE(doc().IsModified());
    }
}

// Files dragged from the file manager over the project explorer: line files over a lineset (or one of its
// lines) go into that lineset, a folder of lines dropped on any item becomes a lineset of its own. Other
// files, and places off the tree, are refused and import nothing.
TEST_F(AddAttachTest, DroppedLineFilesAndFoldersAreImportedWhereTheyAreDropped) {
    const fs::path header = WriteLine(picked_ / "DROP01");
    const fs::path traces = picked_ / "DROP01.DT1";
    fs::create_directories(picked_ / "Survey B");
    WriteLine(picked_ / "Survey B" / "B01");
    WriteLine(picked_ / "Survey B" / "B02", ".hd", ".dt1");
    WriteFileBytes(picked_ / "notes.txt", "x");
    CMainFrame& main = *frame_->app->MainFrame();
    main.resize(1000, 700);
    main.show();
    auto* explorer = frame_->DockedPane<CProjectTreeView>(CMainFrame::kProjectExplorer);
    ASSERT_NE(explorer, nullptr);
    // The frame's point in the middle of an item's row.
    const auto at = [&](int data) {
        const QModelIndex item = frame_->TreeItem(data);
        EXPECT_TRUE(item.isValid()) << data;
        if (!item.isValid()) return QPoint();
        explorer->Tree()->scrollTo(item);
        const QRect row = explorer->Tree()->visualRect(item);
        return explorer->Tree()->viewport()->mapTo(&main, QPoint(row.left() + 20, row.center().y()));
    };
    const auto drop = [&main](const std::vector<fs::path>& files, QPoint point) {
        QMimeData data;
        QList<QUrl> urls;
        for (const fs::path& file : files)
            urls.push_back(QUrl::fromLocalFile(QString::fromStdString(file.string())));
        data.setUrls(urls);
        QDragEnterEvent enter(point, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&main, &enter);
        if (!enter.isAccepted()) return false;
        EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
        QDropEvent event(QPointF(point), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(&main, &event);
        EXPECT_EQ(event.dropAction(), Qt::CopyAction);
        return event.isAccepted();
    };
    const std::string before = LineTitles(frame_->lineSet);
    const size_t collections = project().CollectionsCount();
    EXPECT_FALSE(drop({picked_ / "notes.txt"}, at(-frame_->lineSet)));
    EXPECT_FALSE(drop({header}, main.centralWidget()->mapTo(&main, main.centralWidget()->rect().center())));
    EXPECT_EQ(LineTitles(frame_->lineSet), before);
    EXPECT_EQ(project().CollectionsCount(), collections);

    // A line's header and trace file dropped on a line of the lineset: the line once, into the lineset.
    doc().SetModifiedFlag(false);
    ASSERT_TRUE(drop({traces, header}, at(frame_->setLines.at(1))));
    EXPECT_EQ(LineTitles(frame_->lineSet), before + "|DROP01");
    const std::string copied =
        Sql("SELECT pathname FROM gpr_line JOIN file ON gpr_file_id = file_id WHERE title = 'DROP01'");
    const auto copy = CheckedJoin(work_ / project().Collection(frame_->lineSet)->Folder(), copied);
    ASSERT_TRUE(copy.has_value()) << copied;
    EXPECT_EQ(ReadFileBytes(*copy), ReadFileBytes(header));
    EXPECT_TRUE(doc().IsModified());
    // A trace file dropped alone brings its line, whose header is found in any case of its name.
    WriteLine(picked_ / "drop02", ".hd", ".dt1");
    ASSERT_TRUE(drop({picked_ / "drop02.dt1"}, at(-frame_->lineSet)));
    EXPECT_EQ(LineTitles(frame_->lineSet), before + "|DROP01|drop02");

    // A folder of lines dropped on the project's item: a lineset of its own, named after the folder.
    ASSERT_TRUE(drop({picked_ / "Survey B"}, at(0)));
    ASSERT_EQ(project().CollectionsCount(), collections + 1);
    std::shared_ptr<DB::CDBCollection> survey;
    for (auto it = project().collection_begin(); it != project().collection_end(); ++it)
        if (it->second->Name() == fs::path("Survey B")) survey = it->second;
    ASSERT_NE(survey, nullptr);
    EXPECT_FALSE(survey->IsGrid());
    EXPECT_EQ(LineTitles(survey->Id()), "B01|B02");
    EXPECT_TRUE(frame_->TreeItem(-survey->Id()).isValid()) << "the explorer shows the new lineset";
}

// "New Lineset" makes an empty lineset, the next free name when the name is taken; the tree hears of
// each.
TEST_F(AddAttachTest, NewLinesetTakesTheNextFreeName) {
    std::vector<std::string> made;
    for (int i = 0; i < 2; ++i) {
        QSignalSpy refreshed(&frame_->app->Hub(), &CMessageHub::refreshTree);
        ASSERT_TRUE(Run(kNewLineset));
        ASSERT_EQ(refreshed.count(), 1);
        const auto collection = project().Collection(refreshed.front().at(0).toInt());
        ASSERT_NE(collection, nullptr);
        EXPECT_FALSE(collection->IsGrid());
        EXPECT_EQ(collection->LineCount(), 0);
        EXPECT_TRUE(fs::is_directory(work_ / collection->Folder()));
        made.push_back(collection->Name().string());
    }
    EXPECT_EQ(made.at(0), "New Lineset");
    EXPECT_NE(made.at(1), made.at(0));
    EXPECT_EQ(made.at(1).rfind("New Lineset", 0), 0u);
    EXPECT_TRUE(doc().IsModified());
}

// The first lines added to a project without any go to a new lineset made for them.
TEST(AddLinesToAnEmptyProjectTest, FirstLinesMakeTheirLineset) {
    Testing::StartApplication();
    Testing::PrivateHome home;
    {
        CVADRO_ProjectApp app(home / "settings.ini");
        {
            ModalScript start;  // the getting-started window is closed unused
            ASSERT_TRUE(app.InitInstance({}));
        }
        CVADRO_ProjectDoc* document = app.ActiveDocument();
        ASSERT_NE(document, nullptr);
        Project& project = document->ProjectPtr();
        ASSERT_EQ(project.LineCount(), 0u);
        fs::create_directories(home / "picked");
        const fs::path a = WriteLine(home / "picked" / "A1");
        const fs::path b = WriteLine(home / "picked" / "A2");
        ModalScript script({OpenFiles({a, b})});
        ASSERT_TRUE(app.Commands().Execute(kAddLines));
        EXPECT_TRUE(script.Finished());
        EXPECT_EQ(script.unexpected, 0);
        EXPECT_EQ(project.LineCount(), 2u);
        const auto lineset = document->CurrentCollection();
        ASSERT_NE(lineset, nullptr);
        EXPECT_EQ(lineset->Name(), fs::path("New Lineset"));
        EXPECT_EQ(lineset->LineCount(), 2);
        const auto copied = Snapshot(project.WorkDir() / "New Lineset", {});
        EXPECT_TRUE(std::any_of(copied.begin(), copied.end(), [&b](const auto& file) {
            return fs::path(file.first).filename() == "A2.HD" && file.second == ReadFileBytes(b);
        }));
        document->SetModifiedFlag(false);
        app.CloseActiveDocument();
    }
    Testing::StopApplication();
}

// "Add Lineset..." imports a folder of lines as a lineset named after it; a folder without lines is
// refused with its message and changes nothing, whichever way it arrives.
TEST_F(AddAttachTest, AddLinesetImportsAFolderAndAFolderWithoutLinesChangesNothing) {
    const fs::path survey = picked_ / "survey A";
    fs::create_directories(survey);
    WriteLine(survey / "S01");
    WriteLine(survey / "S02");
    const fs::path empty = picked_ / "empty";
    fs::create_directories(empty);
    WriteFileBytes(empty / "notes.txt", "no lines here\n");

    {
        QSignalSpy refreshed(&frame_->app->Hub(), &CMessageHub::refreshTree);
        ModalScript script({SaveTo(survey)});
        ASSERT_TRUE(Run(kAddLineset));
        EXPECT_TRUE(script.Finished());
        EXPECT_EQ(script.unexpected, 0);
        ASSERT_EQ(refreshed.count(), 1);
        const auto lineset = project().Collection(refreshed.front().at(0).toInt());
        ASSERT_NE(lineset, nullptr);
        EXPECT_EQ(lineset->Name(), fs::path("survey A"));
        EXPECT_EQ(LineTitles(lineset->Id()), "S01|S02");
        EXPECT_TRUE(doc().IsModified());
    }

    doc().SetModifiedFlag(false);
    const size_t collections = project().CollectionsCount();
    const auto before = Snapshot(work_, {work_ / "interp.sdb"});  // the database and its side files
    {
        ModalScript script({SaveTo(empty), Press(QMessageBox::Ok), CancelDialog()});
        ASSERT_TRUE(Run(kAddLineset));
        EXPECT_TRUE(script.Finished());
        EXPECT_EQ(script.asked, (std::vector<std::string>{"<file dialog>", kNoLines, "<file dialog>"}));
    }
    const auto imported = doc().ImportCollectionFromPath(empty.string()).collections;
    ASSERT_NE(imported, nullptr);
    EXPECT_TRUE(imported->empty());
    EXPECT_EQ(project().CollectionsCount(), collections);
    EXPECT_EQ(Snapshot(work_, {work_ / "interp.sdb"}), before);
    EXPECT_FALSE(doc().IsModified());
}

// A line whose trace file was cut short is named when it is added, by folder or by file, with why; the
// tree's Process says why it cannot process it.
TEST_F(AddAttachTest, ALineWithADamagedTraceFileIsNamedAtImportAndAtProcessing) {
    const std::string damage = "its trace file is damaged (cut short, or not what its header describes)";
    const std::string added =
        "The following line(s) were added, but their files are damaged: they cannot be shown or processed "
        "until they are replaced.\n";
    const fs::path survey = picked_ / "survey B";
    fs::create_directories(survey);
    WriteLine(survey / "S01");
    const fs::path broken = WriteLine(survey / "S02");
    const fs::path traces = fs::path(broken).replace_extension(".DT1");
    fs::resize_file(traces, fs::file_size(traces) / 2 + 7);

    int linesetId = 0;
    {
        QSignalSpy refreshed(&frame_->app->Hub(), &CMessageHub::refreshTree);
        ModalScript script({SaveTo(survey), Press(QMessageBox::Ok)});
        ASSERT_TRUE(Run(kAddLineset));
        EXPECT_EQ(script.unexpected, 0);
        ASSERT_EQ(script.asked.size(), 2u);
        EXPECT_EQ(script.asked[1], added + "survey B/S02: " + damage + "\n");
        ASSERT_EQ(refreshed.count(), 1);
        linesetId = refreshed.front().at(0).toInt();
    }
    const auto lineset = project().Collection(linesetId);
    ASSERT_NE(lineset, nullptr);
    EXPECT_EQ(LineTitles(linesetId), "S01|S02");

    // One by one into the same lineset: the good line says nothing, the damaged one is named.
    {
        doc().SelectCollectionOrLine(linesetId, 0);
        ModalScript script({OpenFiles({survey / "S01.HD", broken}), Press(QMessageBox::Ok)});
        ASSERT_TRUE(Run(kAddLines));
        EXPECT_EQ(script.unexpected, 0);
        ASSERT_EQ(script.asked.size(), 2u);
        EXPECT_EQ(script.asked[1].rfind(added + "survey B/S02", 0), 0u) << script.asked[1];
        EXPECT_NE(script.asked[1].find(": " + damage + "\n"), std::string::npos) << script.asked[1];
    }

    // Processing the damaged line says why it cannot.
    lineset->fill_line_cache();
    int brokenId = 0;
    for (auto it = lineset->line_cbegin(); it != lineset->line_cend(); ++it)
        if (it->second && it->second->Name() == fs::path("S02")) brokenId = it->first;
    ASSERT_NE(brokenId, 0);
    doc().SelectCollectionOrLine(linesetId, brokenId);
    ModalScript script({Press(QMessageBox::Ok)});
    ASSERT_TRUE(Run(kProcessTree));
    EXPECT_EQ(script.asked, std::vector<std::string>{"This line cannot be processed: " + damage + "."});
}

/// Cancels the first progress window once its bar first moves, as a user's Cancel part way through.
class CancelPartWay : public QObject {
public:
    CancelPartWay() { qApp->installEventFilter(this); }
    ~CancelPartWay() override { qApp->removeEventFilter(this); }
    CancelPartWay(const CancelPartWay&) = delete;
    CancelPartWay& operator=(const CancelPartWay&) = delete;

    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* progress = qobject_cast<QProgressDialog*>(watched);
        if (!watching_ && progress && event->type() == QEvent::WindowTitleChange) {
            if (auto* bar = progress->findChild<QProgressBar*>()) {
                watching_ = true;
                connect(bar, &QProgressBar::valueChanged, progress, [this, progress, bar](int value) {
                    if (cancelled || value <= bar->minimum()) return;
                    cancelled = true;
                    progress->cancel();
                });
            }
        }
        return false;
    }
    bool cancelled = false;

private:
    bool watching_ = false;
};

// A folder imported a second time comes in as a copy under a new name, which the user is told; a cancel
// part way through a folder's import, or through Add Lines, takes back what it had added and says so.
TEST_F(AddAttachTest, ASecondImportSaysItIsACopyAndACancelTakesBackWhatItAdded) {
    constexpr const char* kCancelled = "The import was cancelled: nothing was added.";
    const fs::path survey = picked_ / "survey C";
    fs::create_directories(survey);
    for (const char* name : {"C01", "C02", "C03"}) WriteLine(survey / name);

    int first = 0;
    {
        QSignalSpy refreshed(&frame_->app->Hub(), &CMessageHub::refreshTree);
        ModalScript script({SaveTo(survey)});
        ASSERT_TRUE(Run(kAddLineset));
        EXPECT_EQ(script.asked, std::vector<std::string>{"<file dialog>"});
        ASSERT_EQ(refreshed.count(), 1);
        first = refreshed.front().at(0).toInt();
    }
    {
        QSignalSpy refreshed(&frame_->app->Hub(), &CMessageHub::refreshTree);
        ModalScript script({SaveTo(survey), Press(QMessageBox::Ok)});
        ASSERT_TRUE(Run(kAddLineset));
        ASSERT_EQ(refreshed.count(), 1);
        const auto copy = project().Collection(refreshed.front().at(0).toInt());
        ASSERT_NE(copy, nullptr);
        EXPECT_NE(copy->Id(), first);
        ASSERT_EQ(script.asked.size(), 2u);
        EXPECT_EQ(script.asked[1],
                  "A lineset named \"survey C\" is in the project already: the lines were added "
                  "again as a copy, the lineset \"" +
                      copy->Name().string() + "\".");
        EXPECT_EQ(LineTitles(copy->Id()), "C01|C02|C03");
    }

    const size_t collections = project().CollectionsCount();
    const std::string lines = Sql("SELECT count(*) FROM gpr_line");
    const auto folders = Entries(work_);
    {
        CancelPartWay cancel;
        ModalScript script({SaveTo(survey), Press(QMessageBox::Ok)});
        ASSERT_TRUE(Run(kAddLineset));
        EXPECT_TRUE(cancel.cancelled);
        EXPECT_EQ(script.asked, (std::vector<std::string>{"<file dialog>", kCancelled}));
    }
    EXPECT_EQ(project().CollectionsCount(), collections);
    EXPECT_EQ(Sql("SELECT count(*) FROM gpr_line"), lines);
    EXPECT_EQ(Entries(work_), folders);

    // Add Lines into the first lineset: the lines added before the cancel go again.
    doc().SelectCollectionOrLine(first, 0);
    {
        CancelPartWay cancel;
        ModalScript script(
            {OpenFiles({survey / "C01.HD", survey / "C02.HD", survey / "C03.HD"}), Press(QMessageBox::Ok)});
        ASSERT_TRUE(Run(kAddLines));
        EXPECT_TRUE(cancel.cancelled);
        EXPECT_EQ(script.asked, (std::vector<std::string>{"<file dialog>", kCancelled}));
    }
    EXPECT_EQ(LineTitles(first), "C01|C02|C03");
    EXPECT_EQ(Sql("SELECT count(*) FROM gpr_line"), lines);
}

// "Add Grid..." imports the grid file the user picks, with its lines; a cancel does nothing.
TEST_F(AddAttachTest, AddGridImportsThePickedGridFile) {
    Orlo::Testing::GridFileOptions grid;
    grid.lines = 2;
    grid.traces = 20;
    grid.samples = 64;
    const fs::path jql = picked_ / "site" / "site.jql";
    fs::create_directories(jql.parent_path());
    Orlo::Testing::WriteSyntheticGrid(jql, grid);
    for (int l = 1; l <= grid.lines; ++l)
        WriteLine(jql.parent_path() / Orlo::Testing::GridDataFileName(grid, l, 1));

    const size_t collections = project().CollectionsCount();
    {
        ModalScript script({CancelDialog()});
        ASSERT_TRUE(Run(kAddGrid));
        EXPECT_EQ(script.filters, QStringList{QStringLiteral("Grid (*.jql *.JQL)")});
        EXPECT_EQ(project().CollectionsCount(), collections);
    }
    QSignalSpy refreshed(&frame_->app->Hub(), &CMessageHub::refreshTree);
    ModalScript script({SaveTo(jql)});
    ASSERT_TRUE(Run(kAddGrid));
    EXPECT_TRUE(script.Finished());
    EXPECT_EQ(script.unexpected, 0);
    ASSERT_EQ(refreshed.count(), 1);
    const auto imported = project().Collection(refreshed.front().at(0).toInt());
    ASSERT_NE(imported, nullptr);
    EXPECT_TRUE(imported->IsGrid());
    EXPECT_EQ(imported->LineCount(), grid.lines);
    EXPECT_EQ(project().CollectionsCount(), collections + 1);
    EXPECT_TRUE(doc().IsModified());
}

// A grid file none of whose line files is there adds nothing, and says so: which grid, and why.
TEST_F(AddAttachTest, AGridWhoseLineFilesAreAllMissingIsNotAdded) {
    Orlo::Testing::GridFileOptions grid;
    grid.lines = 2;
    grid.traces = 20;
    grid.samples = 64;
    const fs::path jql = picked_ / "bare" / "bare.jql";
    fs::create_directories(jql.parent_path());
    Orlo::Testing::WriteSyntheticGrid(jql, grid);

    doc().SetModifiedFlag(false);
    const size_t collections = project().CollectionsCount();
    const auto before = Snapshot(work_, {work_ / "interp.sdb"});  // the database and its side files
    ModalScript script({SaveTo(jql), Press(QMessageBox::Ok)});
    ASSERT_TRUE(Run(kAddGrid));
    EXPECT_TRUE(script.Finished());
    ASSERT_EQ(script.asked.size(), 2u);
    EXPECT_EQ(script.asked[1].rfind("The grid \"bare\" was not added: none of its 2 line(s) could be read; "
                                    "their files are missing or damaged (the first: ",
                                    0),
              0u)
        << script.asked[1];
    EXPECT_EQ(project().CollectionsCount(), collections);
    EXPECT_EQ(Sql("SELECT count(*) FROM collection WHERE name = 'bare'"), "0");
    EXPECT_EQ(Snapshot(work_, {work_ / "interp.sdb"}), before);
    EXPECT_FALSE(doc().IsModified());
}

// Attaching "track.GPS" to a line stores it as the line's own ".GP2" and says so (message 127); the
// file picked stays as it was.
TEST_F(AddAttachTest, AttachingAGpsFileToALineStoresItUnderTheLinesName) {
    const fs::path track = WriteTrack("track.GPS");
    const std::string bytes = ReadFileBytes(track);
    doc().SelectItem(frame_->setLines.at(0), true);  // "line 1": no position files yet
    EXPECT_TRUE(Enabled(kAttachFile));
    doc().SetModifiedFlag(false);
    ModalScript script({SaveTo(track), Press(QMessageBox::Ok)});
    ASSERT_TRUE(Run(kAttachFile));
    EXPECT_TRUE(script.Finished());
    EXPECT_EQ(script.asked,
              (std::vector<std::string>{"<file dialog>",
                                        "The GP2 file being attached has been automatically renamed from "
                                        "'track.GPS' to 'line 1.GP2' to match the name of the line."}));
    EXPECT_TRUE(fs::is_regular_file(work_ / "set1" / "line 1.GP2"));
    EXPECT_EQ(Sql("SELECT count(*) FROM file WHERE pathname LIKE '%line 1.GP2' AND owner_id = " +
                  std::to_string(frame_->setLines.at(0))),
              "1");
    ASSERT_NE(doc().CurrentLine(), nullptr);
    EXPECT_EQ(doc().CurrentLine()->Id(), frame_->setLines.at(0));
    EXPECT_TRUE(doc().CurrentLine()->HasGps());
    EXPECT_EQ(ReadFileBytes(track), bytes);
    EXPECT_TRUE(doc().IsModified());
}

// Line headers, trace files, grid files and settings files are refused whatever is selected, in any
// case of their extension.
TEST_F(AddAttachTest, LineGridAndSettingsFilesAreRefusedInEverySelectionState) {
    std::vector<fs::path> files;
    for (const char* name : {"a.hd", "b.HD", "c.DT1", "d.jql", "e.ini", "f.INI"}) {
        files.push_back(picked_ / name);
        WriteFileBytes(files.back(), "content\n");
    }
    const int items[] = {0, -frame_->lineSet, frame_->setLines.at(0), -frame_->grid, frame_->gridLines.at(0)};
    const std::string rows = FileRows();
    for (const int item : items) {
        doc().SelectItem(item, true);
        for (const fs::path& file : files) {
            SCOPED_TRACE(file.filename().string() + " on item " + std::to_string(item));
            ModalScript script({Press(QMessageBox::Ok)});
            EXPECT_FALSE(CAttachCommands(doc()).AttachFiles(file.string()));
            EXPECT_EQ(script.asked, std::vector<std::string>{kRefused});
        }
    }
    EXPECT_EQ(FileRows(), rows);
    EXPECT_FALSE(doc().IsModified());
}

// A line's existing position file is replaced only when the user agrees: No attaches nothing.
TEST_F(AddAttachTest, ReplacingAPositionFileAnsweredNoAttachesNothing) {
    const fs::path track = WriteTrack("track.GPS");
    const fs::path topo = picked_ / "levels.top";
    WriteFileBytes(topo, "0 100.0\r\n");
    const fs::path gp2 = work_ / "set1" / "LINE02.GP2";
    const std::string kept = ReadFileBytes(gp2);
    const auto text = [](int id, const QString& a, const QString& b = {}) {
        QString t = QString::fromUtf8(AppString(id));
        return (b.isEmpty() ? t.arg(a) : t.arg(a, b)).toStdString();
    };
    struct SCase {
        fs::path file;
        std::string question;
    };
    const SCase cases[] = {
        {track, text(119, "LINE02.GP2", QString::fromStdString(track.string()))},
        {topo, text(120, QString::fromStdString(topo.string()))},
    };
    ASSERT_EQ(cases[0].question,
              "Are you sure you want to replace the old position file 'LINE02.GP2' with the "
              "new one '" +
                  track.string() +
                  "'? The old position file 'LINE02.GP2' will be renamed to 'LINE02.GP2.BAK' "
                  "and treated as a regular attachment.");
    doc().SelectItem(frame_->setLines.at(1), true);  // LINE02, with its GPS file
    const std::string rows = FileRows();
    const std::vector<std::string> files = Entries(work_ / "set1");
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.file.filename().string());
        ModalScript script({Press(QMessageBox::No)});
        EXPECT_FALSE(CAttachCommands(doc()).AttachFiles(c.file.string()));
        EXPECT_EQ(script.asked, std::vector<std::string>{c.question});
    }
    EXPECT_EQ(ReadFileBytes(gp2), kept);
    EXPECT_EQ(Entries(work_ / "set1"), files);
    EXPECT_EQ(FileRows(), rows);
    EXPECT_FALSE(doc().IsModified());
}

// The document's attach opens no window itself: its questions go to the caller's answer and what the user
// is to be told goes to its host's box.
TEST_F(AddAttachTest, TheDocumentsAttachAsksThroughItsCallerAndTellsThroughItsHost) {
    const fs::path refused = picked_ / "a.hd";
    WriteFileBytes(refused, "content\n");
    {
        ModalScript told({Press(QMessageBox::Ok)});
        EXPECT_FALSE(doc().AttachFiles(refused.string(), {}, nullptr).attached);
        EXPECT_EQ(told.asked, std::vector<std::string>{kRefused});
        EXPECT_EQ(told.unexpected, 0);
    }

    const fs::path track = WriteTrack("track.GPS");
    const fs::path gp2 = work_ / "set1" / "LINE02.GP2";
    const std::string kept = ReadFileBytes(gp2);
    doc().SelectItem(frame_->setLines.at(1), true);  // LINE02, with its GPS file
    std::vector<std::string> asked;
    const auto answerNo = [&asked](const QString& question) {
        asked.push_back(question.toStdString());
        return false;
    };
    ModalScript none;
    EXPECT_FALSE(doc().AttachFiles(track.string(), answerNo, nullptr).attached);
    EXPECT_TRUE(none.asked.empty());
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked.front().find("LINE02.GP2"), std::string::npos) << asked.front();
    EXPECT_EQ(ReadFileBytes(gp2), kept);
    EXPECT_FALSE(doc().IsModified());
}

// The attachments pane's "Add a file" row attaches through the document: a document attached to the
// project node is listed there.
TEST_F(AddAttachTest, ADocumentAttachedToTheProjectIsListedInTheAttachmentsPane) {
    auto* pane = frame_->DockedPane<CAttachmentWnd>(CMainFrame::kAttachments);
    ASSERT_NE(pane, nullptr);
    const fs::path report = picked_ / "site report.pdf";
    WriteFileBytes(report, "%PDF-1.4 site report\n");
    doc().SelectItem(0, true);
    pane->Populate(0);
    EXPECT_TRUE(pane->AttachAction()->isEnabled());
    Ui::PropertyGridProperty* add = nullptr;
    const auto rows = [pane, &add] {
        std::vector<std::string> shown;
        for (int g = 0; g < pane->Grid().GetPropertyCount(); ++g) {
            Ui::PropertyGridProperty& group = *pane->Grid().GetProperty(g);
            for (int r = 0; r < group.SubItemsCount(); ++r) {
                Ui::PropertyGridProperty* row = group.SubItem(r);
                if (row->IsFilePick()) add = row;
                shown.push_back((group.Name() + "/" + row->Name()).toStdString());
            }
        }
        return shown;
    };
    EXPECT_EQ(rows(), std::vector<std::string>{"Attachments/Add a file"});
    ASSERT_NE(add, nullptr);
    EXPECT_TRUE(add->IsEnabled());

    ModalScript script;
    pane->Grid().CommitValue(add, QString::fromStdString(report.string()));  // the file the user picked
    EXPECT_EQ(script.asked, std::vector<std::string>());
    EXPECT_EQ(rows(), (std::vector<std::string>{"Attachments/site report.pdf", "Attachments/Add a file"}));
    EXPECT_EQ(ReadFileBytes(work_ / "site report.pdf"), ReadFileBytes(report));
    EXPECT_EQ(Sql("SELECT count(*) FROM file WHERE pathname = 'site report.pdf' AND owner_id = 1"), "1");
    EXPECT_TRUE(doc().IsModified());
}

/// A received project whose database names the lineset's folder "../x" and a grid line's header
/// "../../e.HD": both lead out of the work folder, where a file of each name waits.
class CraftedProjectTest : public AddAttachTest {
protected:
    void Prepare(Orlo::Testing::FixtureProject& fixture) override {
        DB::CInterpDatabase& db = fixture.Db();
        db.Exec(
            "UPDATE file SET pathname = '../x' WHERE file_id = (SELECT file_id FROM collection WHERE "
            "collection_id = " +
            std::to_string(fixture.lineSetId) + ");");
        db.Exec(
            "UPDATE file SET pathname = '../../e.HD' WHERE file_id = (SELECT gpr_file_id FROM gpr_line "
            "WHERE gpr_line_id = " +
            std::to_string(fixture.gridLines.at(0)) + ");");
        // Without observations on these lines: the map window's drawing of an observation on a line whose
        // header cannot be read is a fault of its own, not what is tested here.
        db.Exec("DELETE FROM observation WHERE gpr_line_id = " + std::to_string(fixture.gridLines.at(0)) +
                " OR gpr_line_id IN (SELECT gpr_line_id FROM gpr_line WHERE collection_id = " +
                std::to_string(fixture.lineSetId) + ");");
    }
};

// Attaching anything to the lineset, to one of its lines or to the grid line changes nothing outside the
// work folder; the user is told.
TEST_F(CraftedProjectTest, AttachingChangesNothingOutsideTheWorkFolder) {
    const fs::path outside = work_.parent_path();
    fs::create_directories(outside / "x");
    WriteFileBytes(outside / "x" / "line 1.HD", "not the project's\n");
    WriteFileBytes(outside / "e.HD", "not the project's\n");
    const fs::path track = WriteTrack("track.GPS");
    const fs::path notes = picked_ / "notes.txt";
    WriteFileBytes(notes, "field notes\n");
    // Everything of the test's private home (the temporary folder that holds the work folder among it)
    // but the work folder and the program's own log and defaults.
    const fs::path home = frame_->home.path();
    const std::vector<fs::path> skip{work_, frame_->home / "config"};
    const auto before = Snapshot(home, skip);
    const std::string rows = FileRows();
    struct SCase {
        const char* item;
        int id;
        fs::path file;
    };
    const SCase cases[] = {
        {"the lineset", -frame_->lineSet, notes},
        {"its line", frame_->setLines.at(0), track},
        {"its line", frame_->setLines.at(0), notes},
        {"the grid's line", frame_->gridLines.at(0), track},
        {"the grid's line", frame_->gridLines.at(0), notes},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::string(c.item) + ", " + c.file.filename().string());
        doc().SelectItem(c.id, true);
        ModalScript script({Press(QMessageBox::Ok)});
        EXPECT_FALSE(CAttachCommands(doc()).AttachFiles(c.file.string()));
        EXPECT_TRUE(script.Finished());
        ASSERT_EQ(script.asked.size(), 1u);
        EXPECT_NE(script.asked.front().find("is not a folder of the project"), std::string::npos)
            << script.asked.front();
        EXPECT_EQ(Snapshot(home, skip), before);
    }
    EXPECT_EQ(FileRows(), rows);
    EXPECT_FALSE(doc().IsModified());
}

}  // namespace
}  // namespace Orlo::ProjectManager
