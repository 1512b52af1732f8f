// The fiducial editor on the fixture's "line 1" (fiducials "start" at trace 5 and "pipe crossing" at
// trace 31 of 40, and a skipped trace 21 whose header is marked "SKIP", which no edit may touch): what OK
// writes into the trace headers (read back by an independent reader), the project database and the
// backup file; Reset from the backup, also from a damaged one; a failed save;
// the command's enable rule; and the zoom commands handed to the line preview.

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QMdiArea>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "apps/project_manager/app/app_services.h"
#include "apps/project_manager/document/commands/commands.h"
#include "apps/project_manager/frame/main_frame.h"
#include "apps/project_manager/tests/project_frame.h"
#include "apps/project_manager/views/edit_fids.h"
#include "apps/project_manager/views/map/map_frame.h"
#include "apps/project_manager/views/previews/preview_frames.h"
#include "database/core/interp_database.h"
#include "database/records/lines/gpr_line.h"
#include "dialogs/modal_run.h"
#include "project/project.h"
#include "testing/scratch_dir.h"

namespace Orlo::ProjectManager {
namespace {

namespace fs = std::filesystem;
using Orlo::Testing::ReadFileBytes;
using Orlo::Testing::RunCommand;
using Orlo::Testing::WriteFileBytes;

constexpr const char* kStored = "5:1:start\n21:1:SKIP\n31:1:pipe crossing\n";
constexpr const char* kBlank = "Input can not be blank!";
constexpr const char* kOffLine = "The new position is not valid for current line!";

std::string Repeat(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

/// Answers the fiducial editor with `edit` (a dialog it leaves open is cancelled) and every message box
/// with OK, noting the boxes' texts.
class EditorAnswer {
public:
    explicit EditorAnswer(std::function<void(CEditFids&)> edit) : edit_(std::move(edit)) {
        scope_.emplace([this](QDialog& dialog) {
            if (auto* editor = dynamic_cast<CEditFids*>(&dialog)) {
                ++opened;
                edit_(*editor);
            } else if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
                asked.push_back(box->text().toStdString());
                box->button(QMessageBox::Ok)->click();
            }
        });
    }
    EditorAnswer(const EditorAnswer&) = delete;
    EditorAnswer& operator=(const EditorAnswer&) = delete;

    std::vector<std::string> asked;
    int opened = 0;

private:
    std::function<void(CEditFids&)> edit_;
    std::optional<CScopedModalAnswer> scope_;
};

class FidsTest : public UiTesting::ProjectFrameTest {
protected:
    void SetUp() override {
        Testing::ModalScript opening;
        ASSERT_NO_FATAL_FAILURE(OpenFrame());
        work_ = doc().ProjectPtr().WorkDir();
        doc().SelectItem(frame_->setLines.at(0), false);
        WriteFileBytes(frame_->home / "markers.py",
                       "import struct, sys\n"
                       "data = open(sys.argv[1], 'rb').read()\n"
                       "traces = int(sys.argv[2])\n"
                       "size = len(data) // traces\n"
                       "for t in range(traces):\n"
                       "    head = data[t * size + 96:t * size + 128]\n"
                       "    flag, = struct.unpack('<f', head[:4])\n"
                       "    if flag != 0:\n"
                       "        text = head[4:].split(b'\\0')[0].decode('utf-8')\n"
                       "        print('%d:%g:%s' % (t + 1, flag, text))\n");
    }

    CVADRO_ProjectDoc& doc() { return *frame_->document; }
    fs::path Dt1() const { return work_ / "set1" / "line 1.DT1"; }
    fs::path Backup() const { return work_ / "set1" / "line 1.HD.fid"; }
    /// "trace:marker:comment" of every marked trace, from the trace file's bytes.
    std::string Markers() {
        return RunCommand("python3 '" + (frame_->home / "markers.py").string() + "' '" + Dt1().string() +
                          "' " + std::to_string(Orlo::Testing::FixtureProject::kSetTraces));
    }
    /// "trace:title" of the line's fiducial observations, as the database holds them.
    std::string Observations() {
        const std::string query =
            "SELECT group_concat(t, ';') FROM (SELECT round(trace_num, 3) || ':' || title AS t FROM "
            "observation "
            "WHERE gpr_line_id = " +
            std::to_string(frame_->setLines.at(0)) +
            " AND interpretation_id = " + std::to_string(doc().ProjectPtr().DB()->GetFIDId()) +
            " ORDER BY observation_id)";
        std::string answer =
            RunCommand("sqlite3 '" + (work_ / "interp.sdb").string() + "' \"" + query + "\"");
        if (!answer.empty() && answer.back() == '\n') answer.pop_back();
        return answer;
    }
    /// Runs the command with the editor answered by `edit`; the message boxes it showed.
    std::vector<std::string> Edit(const std::function<void(CEditFids&)>& edit) {
        EditorAnswer answer(edit);
        doc().OnCommand(kEditFlags);
        EXPECT_EQ(answer.opened, 1);
        return answer.asked;
    }
    bool Enabled(int id) {
        Ui::SCommandState state;
        return doc().OnUpdateCommand(id, state) && state.enabled;
    }

    fs::path work_;
};

TEST(FidBackupText, TracesAreWrittenInFullAndReadBackAsWholeNumbers) {
    struct SCase {
        double trace;
        const char* title;
        const char* line;
        long readBack;
    };
    const SCase cases[] = {
        {120, "A", "120,A", 120},
        {1000000, "A", "1000000,A", 1000000},
        {15.5, "B", "15.5,B", 15},
        {7, "a,b", "7,a,b", 7},
    };
    std::string file = "no comma\r\n";
    for (const SCase& c : cases) {
        EXPECT_EQ(FidBackupLine(c.trace, c.title), c.line);
        file += FidBackupLine(c.trace, c.title) + "\r\n";
    }
    std::istringstream in(file);
    const std::vector<SFidBackupEntry> entries = ReadFidBackup(in);
    ASSERT_EQ(entries.size(), std::size(cases));
    for (size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].trace, cases[i].readBack);
        EXPECT_EQ(entries[i].title, cases[i].title);
    }
}

TEST(FidBackupText, CommentsAreCutOnACharacterBoundary) {
    const std::string omega = "\xce\xa9";     // two bytes
    const std::string euro = "\xe2\x82\xac";  // three bytes
    const struct {
        std::string text, cut;
    } cases[] = {
        {"short", "short"},
        {Repeat(omega, 14), Repeat(omega, 14)},
        {"a" + Repeat(omega, 14), "a" + Repeat(omega, 13)},
        {Repeat(euro, 10), Repeat(euro, 9)},
        {Repeat("x", 40), Repeat("x", 28)},
    };
    for (const auto& c : cases) EXPECT_EQ(CutUtf8(c.text, kFidCommentBytes), c.cut) << c.text;
}

TEST_F(FidsTest, TheCommandIsOnlyForALineWithFiducials) {
    const struct {
        int item;
        bool enabled;
    } cases[] = {
        {0, false},
        {-frame_->lineSet, false},
        {-frame_->grid, false},
        {frame_->setLines.at(1), false},
        {frame_->setLines.at(0), true},
    };
    for (const auto& c : cases) {
        doc().SelectItem(c.item, false);
        EXPECT_EQ(Enabled(kEditFlags), c.enabled) << c.item;
        EditorAnswer answer([](CEditFids&) {});
        doc().OnCommand(kEditFlags);
        EXPECT_EQ(answer.opened, c.enabled ? 1 : 0) << c.item;
    }
}

TEST_F(FidsTest, OkMovesTheMarkerRetitlesAndKeepsTheFirstStateInTheBackup) {
    ASSERT_EQ(Markers(), kStored);
    const std::string omega = "\xce\xa9";
    const std::string longTitle = "a" + Repeat(omega, 30);
    const auto asked = Edit([&](CEditFids& editor) {
        QTableWidget& list = *editor.List();
        ASSERT_EQ(list.rowCount(), 2);
        EXPECT_EQ(list.horizontalHeaderItem(1)->text(), QStringLiteral("Position (m)"));
        EXPECT_EQ(list.item(0, 1)->text(), QStringLiteral("0.20"));
        EXPECT_EQ(list.item(1, 2)->text(), QStringLiteral("pipe crossing"));
        EXPECT_FALSE(editor.ResetButton()->isEnabled());
        EXPECT_TRUE(editor.EditCell(1, CEditFids::kCommentColumn, QString::fromStdString(longTitle)));
        // OK straight after typing in the cell: the edit still counts.
        editor.EditorClosed(0, CEditFids::kPositionColumn, QStringLiteral("0.45"));
        // The list keeps 28 characters; the header field keeps what of them fits in 28 bytes.
        EXPECT_EQ(list.item(1, 2)->text().size(), 28);
        editor.accept();
    });
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(Markers(), "10:1:start\n21:1:SKIP\n31:1:a" + Repeat(omega, 13) + "\n");
    EXPECT_EQ(Observations(), "10.0:start;31.0:a" + Repeat(omega, 27));
    EXPECT_EQ(ReadFileBytes(Backup()), "5,start\r\n31,pipe crossing\r\n");

    // A second edit keeps the backup of the first state.
    Edit([](CEditFids& editor) {
        EXPECT_TRUE(editor.EditCell(0, CEditFids::kPositionColumn, QStringLiteral("1.95")));
        editor.accept();
    });
    EXPECT_EQ(Markers(), "21:1:SKIP\n31:1:a" + Repeat(omega, 13) + "\n40:1:start\n");
    EXPECT_EQ(ReadFileBytes(Backup()), "5,start\r\n31,pipe crossing\r\n");
}

TEST_F(FidsTest, RefusedEntriesKeepTheCellAndAnUnchangedOkWritesNothing) {
    const std::string before = ReadFileBytes(Dt1());
    const struct {
        int column;
        const char* text;
        const char* message;
    } cases[] = {
        {CEditFids::kPositionColumn, "", kBlank},        {CEditFids::kCommentColumn, "", kBlank},
        {CEditFids::kPositionColumn, "-0.05", kOffLine}, {CEditFids::kPositionColumn, "2.00", kOffLine},
        {CEditFids::kPositionColumn, "x", kOffLine},
    };
    const auto asked = Edit([&](CEditFids& editor) {
        for (const auto& c : cases) {
            const QString cell = editor.List()->item(0, c.column)->text();
            EXPECT_FALSE(editor.EditCell(0, c.column, QString::fromLatin1(c.text))) << c.text;
            EXPECT_EQ(editor.List()->item(0, c.column)->text(), cell) << c.text;
        }
        // The same text again is no change.
        EXPECT_FALSE(editor.EditCell(0, CEditFids::kCommentColumn, QStringLiteral("start")));
        editor.accept();
    });
    std::vector<std::string> expected;
    for (const auto& c : cases) expected.emplace_back(c.message);
    EXPECT_EQ(asked, expected);
    EXPECT_EQ(ReadFileBytes(Dt1()), before);
    EXPECT_FALSE(fs::exists(Backup()));
}

TEST_F(FidsTest, ResetThenOkRestoresTheBackupAndRemovesIt) {
    const std::string stored = Observations();
    Edit([](CEditFids& editor) {
        editor.EditCell(0, CEditFids::kPositionColumn, QStringLiteral("0.45"));
        editor.EditCell(1, CEditFids::kCommentColumn, QStringLiteral("pipe"));
        editor.accept();
    });
    ASSERT_TRUE(fs::exists(Backup()));
    // Reset, then Cancel: nothing changes and the backup stays.
    Edit([](CEditFids& editor) {
        ASSERT_TRUE(editor.ResetButton()->isEnabled());
        editor.ResetButton()->click();
        EXPECT_EQ(editor.List()->item(0, 1)->text(), QStringLiteral("0.20"));
        EXPECT_EQ(editor.List()->item(1, 2)->text(), QStringLiteral("pipe crossing"));
        editor.reject();
    });
    EXPECT_EQ(Markers(), "10:1:start\n21:1:SKIP\n31:1:pipe\n");
    ASSERT_TRUE(fs::exists(Backup()));
    Edit([](CEditFids& editor) {
        editor.ResetButton()->click();
        editor.accept();
    });
    EXPECT_EQ(Markers(), kStored);
    EXPECT_EQ(Observations(), stored);
    EXPECT_FALSE(fs::exists(Backup()));
    Edit([](CEditFids& editor) {
        EXPECT_FALSE(editor.ResetButton()->isEnabled());
        editor.reject();
    });
}

// A backup edited by hand or left by another line: lines past the fiducials are ignored and a trace the
// line does not have is skipped with a message, never written (the sanitizers watch the arrays).
TEST_F(FidsTest, ABackupWithExtraLinesOrTracesOffTheLineRestoresWhatFits) {
    const struct {
        const char* backup;
        const char* skipped;
        const char* markers;
    } cases[] = {
        {"0,zero\r\nno comma\r\n12.7,twelve\r\n7,extra\r\n9,more\r\n", "(0)",
         "5:1:start\n12:1:twelve\n21:1:SKIP\n"},
        {"1000000,far\r\n-3,back\r\n", "(1000000, -3)", "5:1:start\n12:1:twelve\n21:1:SKIP\n"},
        {"3,three\r\n31,pipe crossing\r\n", nullptr, "3:1:three\n21:1:SKIP\n31:1:pipe crossing\n"},
    };
    for (const auto& c : cases) {
        WriteFileBytes(Backup(), c.backup);
        const auto asked = Edit([](CEditFids& editor) {
            editor.ResetButton()->click();
            editor.accept();
        });
        if (c.skipped) {
            ASSERT_EQ(asked.size(), 1U) << c.backup;
            EXPECT_NE(asked[0].find(c.skipped), std::string::npos) << asked[0];
        } else {
            EXPECT_TRUE(asked.empty()) << c.backup;
        }
        EXPECT_EQ(Markers(), c.markers) << c.backup;
    }
}

// The save is made to fail at each of its steps, and the backup before it: the line's files stay byte for
// byte, the database keeps the fiducials where they were, no backup is left, and the dialog stays open
// after saying so.
TEST_F(FidsTest, AFailedSaveChangesNeitherTheLineNorTheDatabase) {
    const std::string dt1 = ReadFileBytes(Dt1());
    const std::string hd = ReadFileBytes(work_ / "set1" / "line 1.HD");
    const std::string stored = Observations();
    for (ELinePairStep step : {ELinePairStep::WriteTraces, ELinePairStep::WriteHeader,
                               ELinePairStep::ReplaceTraces, ELinePairStep::ReplaceHeader}) {
        bool closed = true;
        const auto asked = Edit([&](CEditFids& editor) {
            editor.SetSaveFault([step](ELinePairStep at) { return at == step; });
            editor.EditCell(0, CEditFids::kPositionColumn, QStringLiteral("0.45"));
            editor.accept();
            closed = editor.result() == QDialog::Accepted;
        });
        EXPECT_FALSE(closed);
        ASSERT_EQ(asked.size(), 1U);
        EXPECT_NE(asked[0].find("could not be saved"), std::string::npos) << asked[0];
        EXPECT_EQ(ReadFileBytes(Dt1()), dt1);
        EXPECT_EQ(ReadFileBytes(work_ / "set1" / "line 1.HD"), hd);
        EXPECT_EQ(Observations(), stored);
        EXPECT_FALSE(fs::exists(Backup()));
    }
    // A backup that cannot be written (its name leads into a folder that is not there) stops the save
    // before the line changes: otherwise Reset could never bring the first state back.
    fs::create_symlink(frame_->home / "missing" / "line.fid", Backup());
    const auto asked = Edit([&](CEditFids& editor) {
        editor.EditCell(0, CEditFids::kPositionColumn, QStringLiteral("0.45"));
        editor.accept();
        EXPECT_NE(editor.result(), QDialog::Accepted);
    });
    ASSERT_EQ(asked.size(), 1U);
    EXPECT_NE(asked[0].find("backup could not be written"), std::string::npos) << asked[0];
    EXPECT_EQ(ReadFileBytes(Dt1()), dt1);
    EXPECT_EQ(Observations(), stored);
}

/// A line preview that takes the zoom commands it is handed (or leaves them, `takes` clear).
class ZoomingPreview : public QMdiSubWindow, public ILinePreviewFrame {
public:
    void SetLine(std::shared_ptr<DB::CDBGprLine> line) override { shown = std::move(line); }
    fs::path LineLocation() const override { return shown ? shown->GprFileLocation() : fs::path(); }
    void UpdateTitle() override {}
    QMdiSubWindow* SubWindow() override { return this; }
    bool ForwardZoom(int commandId) override {
        zooms.push_back(commandId);
        return takes;
    }
    std::shared_ptr<DB::CDBGprLine> shown;
    std::vector<int> zooms;
    bool takes = true;
};

TEST_F(FidsTest, ZoomCommandsGoToTheActiveLinePreview) {
    frame_->app->Services().linePreview = [](CVADRO_ProjectDoc&) { return new ZoomingPreview; };
    doc().OpenLinePreview();
    auto* preview = dynamic_cast<ZoomingPreview*>(frame_->app->linePreviewFrame.data());
    ASSERT_NE(preview, nullptr);
    QMdiArea& area = *frame_->app->MainFrame()->MdiArea();
    area.setActiveSubWindow(preview);
    for (int id : {kZoomIn, kZoomOut, kZoomFit, kZoomWindow, kMeasure, kPan}) doc().OnCommand(id);
    EXPECT_EQ(preview->zooms, (std::vector<int>{kZoomIn, kZoomOut, kZoomFit, kZoomWindow}));
    // A preview that leaves it: the command goes on to the active project view (none here).
    preview->takes = false;
    doc().OnCommand(kZoomIn);
    EXPECT_EQ(preview->zooms.size(), 5U);
    // Another window active: the preview hears nothing.
    if (CChildFrame* map = frame_->app->MainFrame()->MapFrame()) {
        area.setActiveSubWindow(map);
        doc().OnCommand(kZoomFit);
        EXPECT_EQ(preview->zooms.size(), 5U);
    }
    frame_->app->CloseLinePreview();
}

}  // namespace
}  // namespace Orlo::ProjectManager
