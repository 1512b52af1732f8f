#pragma once
// A project with one lineset (collection 1) holding one synthetic line, and an interpretation of a
// chosen kind owned by a shared pointer, for the tests of observations and interpretations.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "database/core/interp_database.h"
#include "database/interp/interpretation.h"
#include "database/records/lines/gpr_line.h"
#include "database/records/lines/line_settings.h"
#include "database/tests/project_fixture.h"
#include "testing/synthetic/synthetic_line.h"
#include "utils/files/orlo_file.h"

namespace Orlo::DB::Testing {

/// Counts the watch calls it gets.
struct CountingWatcher : IWatcher {
    int redraws = 0;
    std::string calls;
    void Redraw() override { ++redraws; }
    void InterpActivate(int) override { calls += "Activate "; }
    void InterpDelete(int) override { calls += "Delete "; }
    void InterpAdd(int, CObservation*) override { calls += "Add "; }
    void InterpAdd(int, int) override { calls += "Add "; }
    void ObservationDelete(int, int) override { calls += "ObsDelete "; }
    void InterpHide(int) override { calls += "Hide "; }
    void InterpReport(int) override { calls += "Report "; }
    void InterpSetLineSettings(int) override { calls += "SetLineSettings "; }
    void InterpSetInfo(int, const char*) override { calls += "SetInfo "; }
};

/// The line "LINE01" (20 traces, 16 samples, time zero at sample 10, 0.5 ns per sample) in the
/// lineset "Coll"; the work folder is current for the fixture's life.
struct InterpProject {
    TestProject project;
    std::unique_ptr<CInterpDatabase> db = project.Open();
    Orlo::change_directory here{project.dir.path()};
    int32_t lineId = 0;
    const char* lineFile = "LINE01\\LINE01.HD";

    InterpProject() {
        db->Exec(
            "INSERT INTO file (owner_type, owner_id, pathname) VALUES (2, 1, 'Coll');"
            "INSERT INTO collection (collection_id, project_id, name, type, file_id) "
            "VALUES (1, 1, 'Coll', 1, last_insert_rowid());");
        lineId = AddLine("LINE01");
    }

    /// A small synthetic line `name` in the lineset of that id and folder; its row id.
    int32_t AddLine(const std::string& name, int32_t collection = 1, const std::string& folder = "Coll") {
        std::filesystem::create_directories(project.dir / folder / name);
        Orlo::Testing::SyntheticLineOptions o;
        o.traces = 20;
        o.samples = 16;
        o.timeZeroPt = 10;
        o.timeWindow_ns = 8;
        o.layers = 0;
        o.hyperbolas = 0;
        Orlo::Testing::WriteSyntheticLine(project.dir / folder / name / name, o);
        CDBGprLine line(*db, collection, name + "\\" + name + ".HD");
        return line.Id();
    }

    /// A second lineset "Other" (collection 2) holding a line of the same file name as the first,
    /// LINE01; the line's row id.
    int32_t AddOtherLine() {
        db->Exec(
            "INSERT INTO file (owner_type, owner_id, pathname) VALUES (2, 2, 'Other');"
            "INSERT INTO collection (collection_id, project_id, name, type, file_id) "
            "VALUES (2, 1, 'Other', 1, last_insert_rowid());");
        return AddLine("LINE01", 2, "Other");
    }

    /// A new, unsaved interpretation of that kind ("Point", "Polyline", "Box", "Annotation", "Anchor")
    /// with an all-zero style except for the marker type.
    std::shared_ptr<CInterpretation> Interp(const char* name, const char* kind, int32_t markerType = 0) {
        auto interp = std::make_shared<CInterpretation>(*db, name, "test");
        interp->SetShapeType(kind, false);
        SLineSettings style;
        style.line_color = 0x112233;
        style.marker_type = markerType;
        interp->SetLineSettings(style, nullptr, false);
        return interp;
    }
};

/// Drops the observations, which hold their interpretation alive, when the test ends.
struct Owned {
    std::shared_ptr<CInterpretation> p;
    explicit Owned(std::shared_ptr<CInterpretation> interp) : p(std::move(interp)) {}
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    ~Owned() {
        if (p) p->DeleteAllObservations();
    }
    CInterpretation* operator->() const { return p.get(); }
    CInterpretation& operator*() const { return *p; }
};

}  // namespace Orlo::DB::Testing
