// Opening a project database as an in-memory working copy and saving it back, at half and full size of a
// large survey (2,000 lines, 200,000 positions, 50,000 vertices). Both must grow linearly; the save is one
// bulk copy into a new file, with no per-row commits.

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "database/core/interp_database.h"
#include "testing/scratch_dir.h"

using namespace Orlo::DB;
namespace fs = std::filesystem;

namespace {

struct Survey {
    Orlo::Testing::ScratchDir dir{"orlo-bench-db"};
    fs::path db = dir / "interp.sdb";
    fs::path defaults = dir / "GlobalDefaults.sqlite";
    std::ostringstream log;
};

/// A project database with `lines` lines of 100 positions each and 25 vertices per line (five
/// observations of five vertices), written in one transaction.
std::unique_ptr<Survey> MakeSurvey(int lines) {
    auto survey = std::make_unique<Survey>();
    CInterpDatabase db(survey->db, survey->defaults, DB_OPEN_READ | DB_OPEN_CREATE, survey->log);
    db.Exec("BEGIN;");
    db.Exec("INSERT INTO collection (collection_id, name, type) VALUES (1, 'Grid A', 1);");
    db.Exec("INSERT INTO interpretation (interpretation_id, name, shape_type_id) VALUES (1, 'Rebar', 4);");
    auto file = db.Prepare("INSERT INTO file (owner_type, owner_id, pathname) VALUES (1, ?1, ?2)");
    auto line =
        db.Prepare("INSERT INTO gpr_line (gpr_line_id, collection_id, gpr_file_id) VALUES (?1, 1, ?2)");
    auto set =
        db.Prepare("INSERT INTO position_set (name, gpr_line_id, type) VALUES ('Straight', ?1, 'Straight')");
    auto pos =
        db.Prepare("INSERT INTO line_position (position_set_id, trace, x, y, z) VALUES (?1, ?2, ?3, ?4, 0)");
    auto shape = db.Prepare("INSERT INTO shape (shape_type_id) VALUES (4)");
    auto obs = db.Prepare(
        "INSERT INTO observation (interpretation_id, shape_id, gpr_line_id, trace_num) VALUES (1, ?1, ?2, "
        "?3)");
    auto vert = db.Prepare("INSERT INTO vertice (shape_id, x, y, z, sequence) VALUES (?1, ?2, 0, ?3, ?4)");
    auto run = [&db](const StmtPtr& stmt) {
        db.Step(stmt);
        db.Reset(stmt);
    };
    for (int l = 1; l <= lines; ++l) {
        const std::string name = "LINE" + std::to_string(l) + ".DT1";
        db.Bind(file, 1, l);
        db.Bind(file, 2, name);
        run(file);
        db.Bind(line, 1, l);
        db.Bind(line, 2, db.LastRowId());
        run(line);
        db.Bind(set, 1, l);
        run(set);
        const int32_t setId = db.LastRowId();
        for (int t = 1; t <= 100; ++t) {
            db.Bind(pos, 1, setId);
            db.Bind(pos, 2, static_cast<double>(t));
            db.Bind(pos, 3, 0.05 * t);
            db.Bind(pos, 4, 0.5 * l);
            run(pos);
        }
        for (int o = 0; o < 5; ++o) {
            run(shape);
            const int32_t shapeId = db.LastRowId();
            db.Bind(obs, 1, shapeId);
            db.Bind(obs, 2, l);
            db.Bind(obs, 3, 10.0 * o + 1);
            run(obs);
            for (int v = 0; v < 5; ++v) {
                db.Bind(vert, 1, shapeId);
                db.Bind(vert, 2, 10.0 * o + v + 1);
                db.Bind(vert, 3, 4.0 * v);
                db.Bind(vert, 4, v);
                run(vert);
            }
        }
    }
    db.Exec("COMMIT;");
    db.Close();
    return survey;
}

Survey& SurveyOf(int lines) {
    static std::map<int, std::unique_ptr<Survey>> surveys;
    auto& survey = surveys[lines];
    if (!survey) survey = MakeSurvey(lines);
    return *survey;
}

void BM_OpenWorkingCopy(benchmark::State& state) {
    Survey& survey = SurveyOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto db = std::make_unique<CInterpDatabase>(survey.db, survey.defaults, DB_OPEN_READ | DB_OPEN_WRITE,
                                                    survey.log, true);
        benchmark::DoNotOptimize(db->LastRowId());
        state.PauseTiming();  // destruction without Close discards the copy; not part of opening
        db.reset();
        state.ResumeTiming();
    }
    state.SetComplexityN(state.range(0));
}

void BM_SaveWorkingCopy(benchmark::State& state) {
    Survey& survey = SurveyOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        CInterpDatabase db(survey.db, survey.defaults, DB_OPEN_READ | DB_OPEN_WRITE, survey.log, true);
        db.Exec("UPDATE gpr_line SET status = status + 1 WHERE gpr_line_id = 1;");
        state.ResumeTiming();
        db.Close();
    }
    state.SetComplexityN(state.range(0));
}

}  // namespace

// Half and full size in one run; the fitted complexity shows whether the time grows linearly.
BENCHMARK(BM_OpenWorkingCopy)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_SaveWorkingCopy)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
