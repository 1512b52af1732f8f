// A line's status bits recomputed from its header, trace file and rows, where its files are, and the
// attachment look-ups of lines and collections.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "database/records/collections/collection.h"
#include "database/records/lines/gpr_line.h"
#include "database/tests/line_status_fixture.h"
#include "testing/scratch_dir.h"
#include "utils/core/orlo_error.h"
#include "utils/gpr/gprparam.h"

using namespace Orlo::DB;
using namespace Orlo::DB::Testing;

namespace {

std::filesystem::path LineFile(LineFolderProject& p, const std::string& name) {
    return p.project.dir / "Coll" / "A" / name;
}

/// The path column of every row of a stepped file statement, each followed by ";".
std::string Paths(CDatabase& db, StmtPtr stmt) {
    std::string paths;
    for (; db.Status() == DB_ROW; db.Step(stmt)) {
        const char* path = nullptr;
        db.GetColumn(stmt, &path, "pathname");
        paths += std::string(path ? path : "") + ";";
    }
    return paths;
}

}  // namespace

// Each case starts from a line "A" of five traces with its two files, changes one thing, and names the
// status UpdateStatus must give. The stored row starts with every error bit set, so each case also
// shows that the recomputation starts afresh.
TEST(LineStatus, UpdateStatusFollowsTheFilesAndRowsOfTheLine) {
    struct Case {
        const char* what;
        std::function<void(LineFolderProject&, int32_t line)> change;
        int32_t status;
    };
    const Case cases[] = {
        {"two good files", [](LineFolderProject&, int32_t) {}, 0},
        {"header missing",
         [](LineFolderProject& p, int32_t) { std::filesystem::remove(LineFile(p, "A.HD")); },
         CDBGprLine::STATUS_HD_MISSING},
        {"header unreadable",
         [](LineFolderProject& p, int32_t) { Orlo::Testing::WriteFileBytes(LineFile(p, "A.HD"), ""); },
         CDBGprLine::STATUS_HD_UNREADABLE},
        {"trace file missing",
         [](LineFolderProject& p, int32_t) { std::filesystem::remove(LineFile(p, "A.DT1")); },
         CDBGprLine::STATUS_DT1_MISSING},
        // A trace file shorter than its header says cannot be read as a whole.
        {"trace file short",
         [](LineFolderProject& p, int32_t) {
             const auto dt1 = LineFile(p, "A.DT1");
             std::filesystem::resize_file(dt1, std::filesystem::file_size(dt1) / 2);
         },
         CDBGprLine::STATUS_DT1_UNREADABLE},
        // Bytes beyond the traces the header counts are not read: the line loads.
        {"trace file longer",
         [](LineFolderProject& p, int32_t) {
             const auto dt1 = LineFile(p, "A.DT1");
             std::filesystem::resize_file(dt1, std::filesystem::file_size(dt1) + 1000);
         },
         0},
        {"processed",
         [](LineFolderProject& p, int32_t) {
             Orlo::Testing::SyntheticLineOptions o;
             o.comments = {"Dewow = Restore point 1"};
             p.WriteLine("A", 5, o);
         },
         CDBGprLine::STATUS_PROCESSED},
        {"topography file", [](LineFolderProject& p, int32_t line) { p.AddLineFile(line, "A\\A.top"); },
         CDBGprLine::STATUS_TOPO},
        {"GPS set",
         [](LineFolderProject& p, int32_t line) {
             p.db->Exec("INSERT INTO position_set (name, gpr_line_id, type) VALUES ('A', " +
                        std::to_string(line) + ", 'GPS');");
         },
         CDBGprLine::STATUS_GPS},
        {"an interpretation",
         [](LineFolderProject& p, int32_t line) {
             p.db->Exec(
                 "INSERT INTO interpretation (interpretation_id, name) VALUES (77, 'Pipe');"
                 "INSERT INTO observation (interpretation_id, gpr_line_id, trace_num) VALUES (77, " +
                 std::to_string(line) + ", 2);");
         },
         CDBGprLine::STATUS_INTERPS},
        // Fiducials are observations too, but not interpretations.
        {"a fiducial only",
         [](LineFolderProject& p, int32_t line) {
             p.db->MakeFids();
             ASSERT_NE(p.db->GetFIDId(), 0);
             p.db->Exec("INSERT INTO observation (interpretation_id, gpr_line_id, trace_num) VALUES (" +
                        std::to_string(p.db->GetFIDId()) + ", " + std::to_string(line) + ", 2);");
         },
         0},
    };
    for (const Case& c : cases) {
        LineFolderProject p;
        p.WriteLine("A", 5);
        int32_t id = 0;
        {
            CDBGprLine made(*p.db, p.collection, LineFolderProject::Header("A"));
            id = made.Id();
        }
        p.db->Exec("UPDATE gpr_line SET status = 15;");
        c.change(p, id);
        CDBGprLine line(*p.db, id);
        line.UpdateStatus();
        EXPECT_EQ(line.Status(), c.status) << c.what;
        // The row keeps what was stored until the line is written.
        EXPECT_EQ(Count(*p.db, "SELECT status FROM gpr_line;"), 15) << c.what;
        line.Write();
        EXPECT_EQ(Count(*p.db, "SELECT status FROM gpr_line;"), c.status) << c.what;
    }
}

// A line whose header is spelt "a.hd" beside "A.HD" and "A.DT1": the trace file is read with the counts
// of the header a load of the pair finds beside it (A.HD, five traces), not with those of the line's own
// header (eight), which would find the file short.
TEST(LineStatus, TheTraceFileIsReadWithTheCountsOfTheHeaderBesideIt) {
    LineFolderProject p;
    p.WriteLine("A", 5);
    const auto eight = p.WriteLine("B", 8);
    std::filesystem::rename(eight.hd, LineFile(p, "a.hd"));
    const int32_t dataBits = CDBGprLine::STATUS_DT1_MISSING | CDBGprLine::STATUS_DT1_UNREADABLE;

    CDBGprLine made(*p.db, p.collection, "A\\a.hd");
    ASSERT_NE(made.GetGprParam(), nullptr);
    ASSERT_EQ(made.GetGprParam()->GetGprParam()->NumTraces, 8);
    CDBGprLine again(*p.db, made.Id());
    again.UpdateStatus();
    EXPECT_EQ(again.Status() & dataBits, 0);
}

// A header cached before the files changed is read again in place, so those who hold it see the new
// values; one whose file has gone keeps its values and the status says the file is missing.
TEST(LineStatus, UpdateStatusReadsACachedHeaderAgain) {
    LineFolderProject p;
    p.WriteLine("A", 5);
    CDBGprLine line(*p.db, p.collection, LineFolderProject::Header("A"));
    const auto held = line.GetGprParam();
    ASSERT_NE(held, nullptr);
    ASSERT_EQ(held->GetGprParam()->NumTraces, 5);

    Orlo::Testing::SyntheticLineOptions o;
    o.comments = {"Dewow = Restore point 1"};
    p.WriteLine("A", 8, o);
    line.UpdateStatus();
    EXPECT_EQ(line.GetGprParam(), held);
    EXPECT_EQ(held->GetGprParam()->NumTraces, 8);
    EXPECT_EQ(line.Status(), CDBGprLine::STATUS_PROCESSED);

    std::filesystem::remove(LineFile(p, "A.HD"));
    line.UpdateStatus();
    EXPECT_EQ(held->GetGprParam()->NumTraces, 8);
    EXPECT_EQ(line.Status() & CDBGprLine::STATUS_HD_MISSING, CDBGprLine::STATUS_HD_MISSING);
    EXPECT_FALSE(line.ValidStatus());
}

// The user attachments are the line's own file rows other than its header, trace data, settings and
// position files; the position files are its GPS, topography and grid files.
TEST(LineStatus, AttachmentsAreTheLinesOwnOtherFiles) {
    LineFolderProject p;
    p.WriteLine("A", 5);
    p.WriteLine("B", 5);
    CDBGprLine a(*p.db, p.collection, LineFolderProject::Header("A"));
    CDBGprLine b(*p.db, p.collection, LineFolderProject::Header("B"));
    EXPECT_FALSE(a.HasAttachment());
    EXPECT_EQ(a.AttachmentCount(), 0);

    for (const char* file :
         {"A\\A.DT1", "A\\A.hdraw", "A\\A.ini", "A\\A.GP2", "A\\photo.JPG", "A\\notes.txt"})
        p.AddLineFile(a.Id(), file);
    p.AddLineFile(b.Id(), "B\\other.jpg");
    EXPECT_TRUE(a.HasAttachment());
    EXPECT_EQ(a.AttachmentCount(), 2);
    EXPECT_EQ(Paths(*p.db, a.AttachmentQuery()), "A\\photo.JPG;A\\notes.txt;");
    EXPECT_EQ(Paths(*p.db, a.PositionFileQuery()), "A\\A.GP2;");
    EXPECT_EQ(b.AttachmentCount(), 1);
    EXPECT_EQ(Paths(*p.db, b.PositionFileQuery()), "");

    // Read for every line at once, the files say the same as the per-line look-ups.
    p.AddLineFile(b.Id(), "B\track.GPS");
    const auto owners = p.db->OwnerFiles(FILE_OWNER_GPR_LINE);
    ASSERT_EQ(owners.count(a.Id()), 1u);
    EXPECT_EQ(owners.at(a.Id()).attachments, a.AttachmentCount());
    EXPECT_EQ(owners.at(a.Id()).gpsFile, a.HasAttachmentType("GPS"));
    EXPECT_EQ(owners.at(b.Id()).attachments, b.AttachmentCount());
    EXPECT_TRUE(owners.at(b.Id()).gpsFile);
}

TEST(LineStatus, LookUpsOnAnotherDatabaseRaise) {
    Orlo::Testing::ScratchDir dir("orlo-line-status");
    CDatabase plain(dir / "plain.sdb", DB_OPEN_READ | DB_OPEN_CREATE);
    CDBGprLine line(plain, 0);
    EXPECT_THROW(line.UpdateStatus(), Orlo::CError);
    EXPECT_THROW(line.HasAttachment(), Orlo::CError);
    EXPECT_THROW(line.AttachmentQuery(), Orlo::CError);
    EXPECT_THROW(line.AttachmentCount(), Orlo::CError);
    EXPECT_THROW(line.PositionFileQuery(), Orlo::CError);
}

// The collection's folder row decides where the line's files are; a stored folder that leads out of the
// work folder gives no location at all, so nothing is read or saved there.
TEST(LineStatus, GprFileLocationJoinsTheCollectionFolder) {
    struct Case {
        const char* folder;
        const char* location;
    };
    const Case cases[] = {{"Coll", "Coll/A/A.HD"},
                          {"Sites\\Coll", "Sites/Coll/A/A.HD"},
                          {".", "./A/A.HD"},
                          {"", "A/A.HD"},
                          {"..", ""},
                          {"Coll\\..\\..", ""},
                          {"/tmp/x", ""},
                          {"C:\\data", ""},
                          {"\\\\server\\share", ""}};
    for (const Case& c : cases) {
        LineFolderProject p(c.folder);
        CDBGprLine line(*p.db, p.collection, LineFolderProject::Header("A"));
        EXPECT_EQ(line.GprFileLocation().generic_string(), c.location) << c.folder;
    }
    LineFolderProject p;
    p.WriteLine("A", 5);
    CDBGprLine line(*p.db, p.collection, LineFolderProject::Header("A"));
    EXPECT_EQ(line.TraceCount(), 5);
    // Without its collection, or with the collection's folder row gone, the line has no location.
    p.db->Exec("DELETE FROM file WHERE owner_type = 2;");
    EXPECT_EQ(line.GprFileLocation(), std::filesystem::path());
    p.db->Exec("DELETE FROM collection;");
    EXPECT_EQ(line.GprFileLocation(), std::filesystem::path());
}

// A collection's own folder row is one of its file rows but no attachment.
TEST(LineStatus, CollectionAttachmentsAreItsFileRowsBesideItsFolder) {
    LineFolderProject p;
    CDBCollection collection(*p.db, 1);
    EXPECT_FALSE(collection.HasAttachment());
    EXPECT_EQ(Paths(*p.db, collection.AttachmentQuery()), "Coll;");

    p.db->Exec(
        "INSERT INTO file (owner_type, owner_id, pathname) VALUES (2, 1, 'Coll\\L\\L.HD'), "
        "(2, 1, 'Coll\\site.gp2'), (2, 2, 'Other\\site.jpg'), (1, 1, 'Coll\\line.jpg');");
    EXPECT_FALSE(collection.HasAttachment());
    EXPECT_EQ(Paths(*p.db, collection.AttachmentQuery()), "Coll;Coll\\site.gp2;");

    p.db->Exec("INSERT INTO file (owner_type, owner_id, pathname) VALUES (2, 1, 'Coll\\site.JPG');");
    EXPECT_TRUE(collection.HasAttachment());
    EXPECT_EQ(Paths(*p.db, collection.AttachmentQuery()), "Coll;Coll\\site.gp2;Coll\\site.JPG;");

    Orlo::Testing::ScratchDir dir("orlo-collection-attachments");
    CDatabase plain(dir / "plain.sdb", DB_OPEN_READ | DB_OPEN_CREATE);
    CDBCollection elsewhere(plain, 0);
    EXPECT_THROW(elsewhere.HasAttachment(), Orlo::CError);
    EXPECT_THROW(elsewhere.AttachmentQuery(), Orlo::CError);
}
