#pragma once
// Two linesets with lines of the same file name, interpretations written with observations on each line,
// and interpretation lists wired to watchers that forward every notice, as the line viewer wires its
// views: the fixture of the tests of the interpretation list and its notice protocol.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "database/core/interp_database.h"
#include "database/interp/interpretation.h"
#include "database/interp/lists/interp_list.h"
#include "database/interp/observation.h"
#include "database/interp/shapes/shape.h"
#include "database/records/lines/gpr_line.h"
#include "database/records/lines/line_settings.h"
#include "database/tests/interp_fixture.h"
#include "database/tests/project_fixture.h"
#include "testing/interp_fakes/list_watcher.h"
#include "testing/interp_fakes/recording_draw_context.h"
#include "testing/synthetic/synthetic_line.h"

namespace Orlo::DB::Testing {

/// Opens the list's own state to the tests, as the line viewer's class derived from it does.
struct TestList : CInterpList {
    using CInterpList::CInterpList;
    const std::vector<std::shared_ptr<CInterpretation>>& Local() const { return local_interps_; }
    const CDBGprLine& Line() const { return *line_; }
    const std::shared_ptr<CInterpretation>& Anchors() const { return local_anchors_; }
    bool OnLine(const CObservation& o) const { return IsOnLine(o); }
};

/// A list wired to its watcher as the line viewer wires its view.
struct WiredList {
    ListWatcher watcher;
    std::unique_ptr<TestList> list;
    WiredList(CInterpDatabase& db, const char* path)
        : list(std::make_unique<TestList>(db, path, &watcher, 96)) {
        watcher.list = list.get();
    }
};

inline const char* const kLine1 = "Coll/LINE01/LINE01.HD";
inline const char* const kLine2 = "Coll/LINE02/LINE02.HD";
inline const char* const kOtherLine1 = "Other/LINE01/LINE01.HD";

/// The lineset "Coll" with LINE01 and LINE02, and a second lineset "Other" with a LINE01 of its own.
struct ListFixture : ::testing::Test {
    InterpProject p;
    int32_t line2 = p.AddLine("LINE02");
    int32_t otherLine = AddOtherLine();

    int32_t AddOtherLine() { return p.AddOtherLine(); }

    /// A new observation of that kind on the line at the trace; boxes, polylines and text boxes get a
    /// second vertex two traces on.
    std::unique_ptr<CObservation> Obs(int32_t line, const char* kind, double trace) {
        auto o = std::make_unique<CObservation>(*p.db);
        o->SetLine(line);
        o->SetTitle("o", nullptr);
        std::vector<Orlo::S3DPoint> points{{trace, 0, 2}};
        if (std::string(kind) != "Point") points.push_back({trace + 2, 0, 3});
        std::vector<Orlo::S3DPoint*> pointers;
        for (auto& point : points) pointers.push_back(&point);
        o->SetShape(CShape(*p.db, kind, pointers));
        return o;
    }

    /// Writes a displayed interpretation of that kind with the given number of observations on LINE01,
    /// LINE02 and Other's LINE01; its line colour tells it apart in drawings.
    void Stored(const char* name, const char* kind, int onLine1, int onLine2, int onOther,
                uint32_t colour = 1) {
        Owned interp(p.Interp(name, kind));
        SLineSettings style;
        style.line_color = colour;
        style.marker_size = 2;
        interp->SetLineSettings(style, nullptr, false);
        interp->SetDisplay(true, false);
        for (int i = 0; i < onLine1; ++i) interp->AddObservation(Obs(p.lineId, kind, i + 1.0), false);
        for (int i = 0; i < onLine2; ++i) interp->AddObservation(Obs(line2, kind, i + 1.0), false);
        for (int i = 0; i < onOther; ++i) interp->AddObservation(Obs(otherLine, kind, i + 1.0), false);
        interp->Write(false);
    }

    std::vector<std::shared_ptr<CInterpretation>>& Globals() { return p.db->Interpretations(); }

    /// Observation rows of a line, as another reader of the file counts them.
    int Rows(int32_t line) {
        return Count(*p.db, "SELECT COUNT(*) FROM observation WHERE gpr_line_id = " + std::to_string(line));
    }
    /// The same, as a connection of its own on the project file counts them.
    int FileRows(int32_t line) {
        return std::stoi(RowsInFile(
            p.project.db, "SELECT COUNT(*) FROM observation WHERE gpr_line_id = " + std::to_string(line)));
    }

    /// Deletes an observation of a local copy as every deleting member of the list does: announce it with
    /// the global indices, then destroy it through the project's interpretation.
    void DeleteByProtocol(CInterpList& list, int local, int observation) {
        list.InterpIdxLocal2Global(local, observation);
        p.db->NotifyAll(INTERP_DELETE_OBSERVATION, local, nullptr, observation);
        list.DeleteGlobalObs(static_cast<unsigned>(local), static_cast<unsigned>(observation));
    }

    static std::vector<std::string> Names(const std::vector<std::shared_ptr<CInterpretation>>& list) {
        std::vector<std::string> out;
        for (const auto& i : list) out.emplace_back(i->Get().name.get());
        return out;
    }

    /// Touches every observation a list holds; ASan reports any that was destroyed.
    static int Touch(const TestList& list) {
        int count = 0;
        for (const auto& copy : list.Local())
            for (const CObservation* o : copy->Observations()) count += o->Get().title ? 1 : 0;
        RecordingDrawContext context;
        const_cast<TestList&>(list).Draw(context);
        return count;
    }
};

}  // namespace Orlo::DB::Testing
