#pragma once
// What the interpretation benchmarks share: a scratch project made once and copied afresh for every
// write, a lineset of synthetic lines, shapes written through bare prepared statements, the CPU time of
// the writing thread, and the loop that times the records against the bare statements.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "bench/verdict.h"
#include "database/core/interp_database.h"
#include "database/interp/shapes/scale_info.h"
#include "database/records/lines/gpr_line.h"
#include "testing/scratch_dir.h"
#include "testing/synthetic/synthetic_line.h"
#include "utils/files/orlo_file.h"

namespace InterpBench {

namespace fs = std::filesystem;
using Orlo::DB::CInterpDatabase;

/// Vertices of every benchmark polyline.
inline constexpr int kVertices = 50;
enum Way { BARE = 0, RECORDS = 1 };

/// A scratch folder with a project file made once (`fill` adds rows to it), which OpenFresh copies for
/// every write.
struct ProjectFolder {
    Orlo::Testing::ScratchDir dir;
    fs::path empty = dir / "empty.sdb";
    fs::path db = dir / "interp.sdb";
    fs::path defaults = dir / "GlobalDefaults.sqlite";
    std::ostringstream log;

    explicit ProjectFolder(const std::string& tag, const std::function<void(CInterpDatabase&)>& fill = {})
        : dir(tag) {
        Orlo::change_directory here(dir.path());
        CInterpDatabase made(empty, defaults, Orlo::DB::DB_OPEN_READ | Orlo::DB::DB_OPEN_CREATE, log);
        if (fill) fill(made);
        made.Close();
    }

    /// A copy of the made file, opened as its working copy or as the file itself.
    std::unique_ptr<CInterpDatabase> OpenFresh(bool workingCopy = false) {
        fs::copy_file(empty, db, fs::copy_options::overwrite_existing);
        return std::make_unique<CInterpDatabase>(
            db, defaults, Orlo::DB::DB_OPEN_READ | Orlo::DB::DB_OPEN_WRITE, log, workingCopy);
    }
};

/// The lineset "Coll" of the project in the current folder.
inline void AddLineset(CInterpDatabase& db) {
    db.Exec(
        "INSERT INTO file (owner_type, owner_id, pathname) VALUES (2, 1, 'Coll');"
        "INSERT INTO collection (collection_id, project_id, name, type, file_id) "
        "VALUES (1, 1, 'Coll', 1, last_insert_rowid());");
}

/// A synthetic line without layers or hyperbolas in the lineset "Coll" below `folder`; its row id.
inline int32_t AddLine(CInterpDatabase& db, const fs::path& folder, const std::string& name, uint32_t traces,
                       uint32_t samples) {
    fs::create_directories(folder / "Coll" / name);
    Orlo::Testing::SyntheticLineOptions o;
    o.traces = traces;
    o.samples = samples;
    o.layers = 0;
    o.hyperbolas = 0;
    Orlo::Testing::WriteSyntheticLine(folder / "Coll" / name / name, o);
    return Orlo::DB::CDBGprLine(db, 1, name + "\\" + name + ".HD").Id();
}

/// One shape row and its vertex rows through the prepared statements "INSERT INTO shape (shape_type_id)
/// VALUES (?1)" and "INSERT INTO vertice (vertice_id, shape_id, x, y, z, sequence) VALUES (NULL, ?2, ?3,
/// ?4, ?5, ?6)"; the shape's id.
template <class PointOf>
int32_t InsertBareShape(CInterpDatabase& db, Orlo::DB::StmtPtr& shape, Orlo::DB::StmtPtr& vertex,
                        int32_t typeId, PointOf point) {
    db.Bind(shape, 1, typeId);
    db.Step(shape);
    db.Reset(shape);
    const int32_t id = db.LastRowId();
    for (int v = 0; v < kVertices; ++v) {
        const Orlo::S3DPoint p = point(v);
        db.Bind(vertex, 2, id);
        db.Bind(vertex, 3, p.x);
        db.Bind(vertex, 4, p.y);
        db.Bind(vertex, 5, p.z);
        db.Bind(vertex, 6, v);
        db.Step(vertex);
        db.Reset(vertex);
    }
    return id;
}

inline Orlo::DB::StmtPtr PrepareShapeInsert(CInterpDatabase& db) {
    return db.Prepare("INSERT INTO shape (shape_type_id) VALUES (?1);");
}
inline Orlo::DB::StmtPtr PrepareVertexInsert(CInterpDatabase& db) {
    return db.Prepare(
        "INSERT INTO vertice (vertice_id, shape_id, x, y, z, sequence) VALUES (NULL, ?2, ?3, ?4, ?5, ?6);");
}

inline double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

/// write(way, wall) writes once and gives its CPU seconds and the vertex rows written, and sets the wall
/// seconds. Each iteration writes both ways, bare first, so that both see the same state of the machine;
/// the row's time is that of the records. Counters: the best CPU times; the label: records / bare
/// against `goal`, and when `half` (the best records time of half as much) is given, the growth from it.
/// Returns the best records time.
inline double CompareWithBare(benchmark::State& state, int64_t vertexRows,
                              const std::function<std::pair<double, int32_t>(Way, double&)>& write,
                              double goal, const double* half) {
    double wall = 0;
    write(BARE, wall);  // warms the allocator and the file cache, not counted
    write(RECORDS, wall);
    double bestBare = 1e300, bestRecords = 1e300;
    bool rowsRight = true;
    for (auto _ : state) {
        const auto [bare, bareRows] = write(BARE, wall);
        const auto [records, recordRows] = write(RECORDS, wall);
        state.SetIterationTime(wall);
        bestBare = std::min(bestBare, bare);
        bestRecords = std::min(bestRecords, records);
        rowsRight = rowsRight && bareRows == vertexRows && recordRows == vertexRows;
    }
    if (!rowsRight) state.SkipWithError("wrong number of vertex rows");
    state.counters["bare_cpu_ms"] = bestBare * 1e3;
    state.counters["records_cpu_ms"] = bestRecords * 1e3;
    BenchVerdict::Label label;
    label.Verdict("records / bare statements", bestRecords / bestBare, goal);
    if (half) label.Shown("twice the rows / half", bestRecords / *half);
    state.SetLabel(label.Text());
    state.SetItemsProcessed(state.iterations() * vertexRows);
    return bestRecords;
}

}  // namespace InterpBench
