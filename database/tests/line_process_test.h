#pragma once
// A work folder beside other folders, a project database in it with collections and generated lines, and
// manifests of folder trees, for the tests that process, rename and delete lines and collections.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>

#include "database/core/file.h"
#include "database/core/interp_database.h"
#include "database/records/collections/collection.h"
#include "database/records/lines/gpr_line.h"
#include "testing/scratch_dir.h"
#include "testing/synthetic/synthetic_line.h"
#include "utils/core/orlo_error.h"
#include "utils/files/orlo_file.h"

namespace Orlo::DB::Testing {

/// The CError that `f` raises; a test failure when it raises none.
template <typename F>
Orlo::CError Raised(F&& f) {
    try {
        f();
    } catch (const Orlo::CError& e) {
        return e;
    }
    ADD_FAILURE() << "no CError raised";
    return Orlo::CError(0, "", 0, "");
}

/// Exposes the deletion the collection calls.
class DeletableLine : public CDBGprLine {
public:
    using CDBGprLine::CDBGprLine;
    using CDBGprLine::Delete;
};

/// The tree below `dir`: one line per entry, sorted, with its kind, mode, link target and, for files, the
/// sha256 of the content. The project database's own files are left out: its rows are compared on
/// their own. Empty when `dir` does not exist.
inline std::string Manifest(const std::filesystem::path& dir) {
    if (!std::filesystem::exists(dir)) return {};
    const std::string command =
        "cd '" + dir.string() +
        "' && find . -not -name 'interp.sdb*' -printf '%y %m %p -> %l\\n' | sort && find . -type f "
        "-not -name 'interp.sdb*' -print0 | sort -z | xargs -0 -r sha256sum";
    return Orlo::Testing::RunCommand(command);
}

/// The permission bits of a file ("444").
inline std::string Mode(const std::filesystem::path& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) return "missing";
    char text[8];
    std::snprintf(text, sizeof text, "%o", static_cast<unsigned>(st.st_mode & 0777));
    return text;
}

/// outer/work holds the project database and is current for the object's life; outer/beside holds a few
/// files that no operation may touch. The lineset "Coll" exists with its folder.
struct WorkFolder {
    Orlo::Testing::ScratchDir outer{"orlo-lines"};
    std::filesystem::path work = MakeFolders(outer.path());
    std::ostringstream log;
    std::unique_ptr<CInterpDatabase> db = std::make_unique<CInterpDatabase>(
        work / "interp.sdb", work / "GlobalDefaults.sqlite", DB_OPEN_READ | DB_OPEN_CREATE, log, false);
    Orlo::change_directory here{work};
    std::shared_ptr<CDBCollection> coll = AddCollection("Coll", COLLECTION_LINESET);

    static std::filesystem::path MakeFolders(const std::filesystem::path& outer) {
        std::filesystem::create_directories(outer / "work");
        std::filesystem::create_directories(outer / "beside" / "deeper");
        Orlo::Testing::WriteFileBytes(outer / "beside" / "keep.txt", "beside the work folder");
        Orlo::Testing::WriteFileBytes(outer / "beside" / "deeper" / "keep.bin", std::string(300, '\x7f'));
        return outer / "work";
    }

    std::shared_ptr<CDBCollection> AddCollection(const std::string& name, CollectionType type) {
        std::filesystem::create_directories(work / name);
        auto c = std::make_shared<CDBCollection>(*db, 1, name.c_str(), type);
        c->Write();
        return c;
    }

    static Orlo::Testing::SyntheticLineOptions Options(uint32_t seed, uint32_t traces = 20) {
        Orlo::Testing::SyntheticLineOptions o;
        o.traces = traces;
        o.samples = 32;
        o.seed = seed;
        o.layers = 1;
        o.hyperbolas = 1;
        o.fiducials = {{2, "marker"}};  // a new line takes it as a fiducial observation
        return o;
    }

    /// Writes <collection>/<name>/<name>.HD and .DT1 and records the line with its trace file as a row.
    std::shared_ptr<CDBGprLine> AddLine(const std::string& name, const std::string& collection = "Coll",
                                        uint32_t seed = 1) {
        std::filesystem::create_directories(work / collection / name);
        Orlo::Testing::WriteSyntheticLine(work / collection / name / name, Options(seed));
        CDBCollection c(*db, 1, collection.c_str(), COLLECTION_LINESET);
        auto line =
            std::make_shared<CDBGprLine>(*db, c.Id(), std::filesystem::path(name + "\\" + name + ".HD"));
        AddRow(*line, name + "\\" + name + ".DT1");
        return line;
    }

    /// A file row of the line.
    void AddRow(const CDBGprLine& line, const std::string& stored) {
        CFile(*db, std::filesystem::path(stored), FILE_OWNER_GPR_LINE, line.Id()).Write();
    }

    /// Writes a processed pair <stem>.HD/.DT1 beside the line's files, marked as processed.
    Orlo::Testing::SyntheticLine WriteProcessed(const std::filesystem::path& stem, uint32_t seed) {
        auto o = Options(seed);
        o.comments = {"Gain applied = Restore point"};
        return Orlo::Testing::WriteSyntheticLine(stem, o);
    }
};

}  // namespace Orlo::DB::Testing
