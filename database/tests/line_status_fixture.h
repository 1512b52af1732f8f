#pragma once
// A project with one lineset whose folder lies in the work folder, which stays current for the
// fixture's life, and synthetic lines written into it: for the tests of a line's status, attachments and
// GPS positions.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "database/core/interp_database.h"
#include "database/tests/project_fixture.h"
#include "testing/synthetic/synthetic_line.h"
#include "utils/files/orlo_file.h"

namespace Orlo::DB::Testing {

struct LineFolderProject {
    TestProject project;
    std::unique_ptr<CInterpDatabase> db = project.Open();
    Orlo::change_directory here{project.dir.path()};
    int32_t collection = 1;

    /// The lineset "Coll" (collection 1) kept in the stored folder `folder`.
    explicit LineFolderProject(const std::string& folder = "Coll") {
        auto stmt = db->Prepare("INSERT INTO file (owner_type, owner_id, pathname) VALUES (2, 1, ?1);");
        db->Bind(stmt, 1, folder);
        db->Step(stmt);
        db->Exec(
            "INSERT INTO collection (collection_id, project_id, name, type, file_id) "
            "VALUES (1, 1, 'Coll', 1, last_insert_rowid());");
        std::filesystem::create_directories(project.dir / "Coll");
    }

    /// Writes Coll/<name>/<name>.HD and .DT1: `traces` traces of 16 samples, start 0, step 1 m.
    Orlo::Testing::SyntheticLine WriteLine(const std::string& name, uint32_t traces,
                                           Orlo::Testing::SyntheticLineOptions o = {}) {
        o.traces = traces;
        o.samples = 16;
        o.stepSize = 1;
        o.layers = 0;
        o.hyperbolas = 0;
        std::filesystem::create_directories(project.dir / "Coll" / name);
        return Orlo::Testing::WriteSyntheticLine(project.dir / "Coll" / name / name, o);
    }

    /// The stored header path of a line written by WriteLine.
    static std::string Header(const std::string& name) { return name + "\\" + name + ".HD"; }

    /// Adds a file row owned by the line.
    void AddLineFile(int32_t line, const std::string& stored) {
        auto stmt = db->Prepare("INSERT INTO file (owner_type, owner_id, pathname) VALUES (1, ?1, ?2);");
        db->Bind(stmt, 1, line);
        db->Bind(stmt, 2, stored);
        db->Step(stmt);
    }
};

}  // namespace Orlo::DB::Testing
