// The interpretation file (".int") that may come beside a GPR line: a JSON list of interpretations whose
// points, polylines and fiducials are given in traces and samples. Importing it adds interpretations,
// observations and fiducials to the project, all of the file or nothing. Observations at places the line
// does not have are passed over and told once a kind in the project's log.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <exception>
#include <fstream>
#include <iterator>
#include <limits>
#include <locale>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <type_traits>
#include <utility>
#include <vector>

#include <boost/property_tree/ptree.hpp>

#include "database/core/interp_database.h"
#include "database/interp/interpretation.h"
#include "database/interp/lists/interp_list.h"
#include "database/interp/observation.h"
#include "database/interp/shapes/shape.h"
#include "database/records/collections/collection.h"
#include "database/records/lines/gpr_line.h"
#include "database/records/lines/line_settings.h"
#include "utils/core/orlo_error.h"
#include "utils/core/tree_node.h"
#include "utils/files/path_lookup.h"
#include "utils/files/stored_path.h"
#include "utils/gpr/gprparam.h"

namespace fs = std::filesystem;
using boost::property_tree::ptree;

namespace Orlo::DB {

namespace {

constexpr const char* kSource = "Orlo::DB::CDBGprLine::LoadInterpFile";

// Interpretation kinds of the file.
constexpr int kPointItem = 1;
constexpr int kPolylineItem = 2;
constexpr int kFiducialItem = 6;

[[noreturn]] void Malformed(const std::string& what) {
    throw CError(-1600, "Interpretation file: " + what, 3, kSource);
}

/// The member `key` of an object; a missing member makes the file malformed.
const ptree& Member(const ptree& node, const char* key) {
    auto it = node.find(key);
    if (it == node.not_found()) Malformed(std::string("missing \"") + key + "\"");
    return it->second;
}

/// The elements of an array member (a scalar is no array).
const ptree& Elements(const ptree& node, const char* key) {
    const ptree& array = Member(node, key);
    if (!array.data().empty()) Malformed(std::string("\"") + key + "\" is not a list");
    return array;
}

/// A plain value of the file (never an object or a list).
const std::string& Scalar(const ptree& node, const char* key) {
    if (!node.empty()) Malformed(std::string("\"") + key + "\" is not a value");
    return node.data();
}

/// The deepest the file's lists and objects may nest: the format needs six levels, and the reader recurses
/// once a level.
constexpr int kMaxNesting = 64;

/// The whole text as a number, read without regard to the locale.
template <typename T>
T Number(const ptree& node, const char* key) {
    const std::string& text = Scalar(node, key);
    T value{};
    const char* last = text.data() + text.size();
    auto [end, ec] = std::from_chars(text.data(), last, value);
    if (ec != std::errc() || end != last) Malformed(std::string("\"") + key + "\" is not a number: " + text);
    return value;
}

/// A trace or sample position: a number, or no value when it is one but a double cannot hold it (too
/// large or too small, infinite or not a number).
std::optional<double> Position(const ptree& node, const char* key) {
    const std::string& text = Scalar(node, key);
    double value = 0;
    const char* last = text.data() + text.size();
    auto [end, ec] = std::from_chars(text.data(), last, value);
    if (end != last || (ec != std::errc() && ec != std::errc::result_out_of_range))
        Malformed(std::string("\"") + key + "\" is not a number: " + text);
    if (ec != std::errc() || !std::isfinite(value)) return std::nullopt;
    return value;
}

/// red + green × 256 + blue × 65536 from three whole numbers, each kept within 0 to 255.
uint32_t FillColour(const ptree& item) {
    const ptree& colour = Elements(item, "fill_color");
    if (colour.size() != 3) Malformed("\"fill_color\" does not hold three values");
    uint32_t packed = 0;
    uint32_t shift = 0;
    for (const auto& [key, component] : colour) {
        const int value = std::clamp(Number<int32_t>(component, "fill_color"), 0, 255);
        packed |= static_cast<uint32_t>(value) << shift;
        shift += 8;
    }
    return packed;
}

/// The active and the inactive style of a new point or polyline interpretation.
std::pair<SLineSettings, SLineSettings> NewStyles(int kind, uint32_t colour) {
    SLineSettings active;
    active.line_type = 2;
    if (kind == kPointItem) {
        active.marker_style = 1;
        active.marker_color = colour;
        active.marker_bgcolor = colour;
        active.marker_size = 6;
        active.marker_type = 1;
        active.marker_draw_type = 2;
        SLineSettings inactive = active;
        inactive.line_weight = 1;
        inactive.marker_size = 5;
        return {active, inactive};
    }
    active.line_color = colour;
    active.line_weight = 3;
    active.marker_size = 1;
    SLineSettings inactive = active;
    inactive.line_weight = 2;
    return {active, inactive};
}

/// Sample numbers to two-way time in ns, and the extent of the line, from the line's header.
struct STimeScale {
    double timeZero = 0;
    double nsPerSample = 0;
    double traces = 0;   ///< the line's last trace; 0 when the header does not say
    double samples = 0;  ///< the samples of a trace
    double Time(double sample) const { return (sample - timeZero) * nsPerSample; }
};

/// Why an observation is passed over.
enum class ESkip { None, NotFinite, Negative, TraceOutside, SampleOutside };

/// One observation of the file: its vertices (trace, time) and its reference trace and sample.
struct SFileObservation {
    std::vector<std::pair<double, double>> vertices;
    double trace = 0;
    double sample = 0;
    ESkip skip = ESkip::None;
};

/// Traces and samples are accepted from 0 to the line's last trace and the trace's sample count, so that
/// files counting from 0 and files counting from 1 both fit.
ESkip Check(std::optional<double> sample, std::optional<double> trace, const STimeScale& scale) {
    if (!sample || !trace) return ESkip::NotFinite;
    if (*sample < 0 || *trace < 0) return ESkip::Negative;
    if (scale.traces > 0 && *trace > scale.traces) return ESkip::TraceOutside;
    if (*sample > scale.samples) return ESkip::SampleOutside;
    return ESkip::None;
}

SFileObservation ReadObservation(const ptree& node, const STimeScale& scale) {
    SFileObservation out;
    bool first = true;
    auto add = [&](std::optional<double> sample, std::optional<double> trace) {
        if (out.skip != ESkip::None) return;
        out.skip = Check(sample, trace, scale);
        if (out.skip != ESkip::None) return;
        out.vertices.emplace_back(*trace, scale.Time(*sample));
        // The reference point is the vertex of the smallest trace, the first one on ties.
        if (first || *trace < out.trace) {
            out.trace = *trace;
            out.sample = *sample;
            first = false;
        }
    };
    auto vertices = node.find("vertices");
    if (vertices != node.not_found()) {
        for (const auto& [key, vertex] : Elements(node, "vertices")) {
            const auto sample = Position(Member(vertex, "sample_number"), "sample_number");
            add(sample, Position(Member(vertex, "trace_number"), "trace_number"));
        }
    } else {
        const auto sample = Position(Member(node, "sample_number"), "sample_number");
        add(sample, Position(Member(node, "trace_number"), "trace_number"));
    }
    if (out.skip != ESkip::None) out.vertices.clear();
    return out;
}

/// The count of the result that a skip adds to; null for none.
int32_t* Tally(SInterpFileImport& result, ESkip skip) {
    switch (skip) {
        case ESkip::NotFinite:
            return &result.notFinite;
        case ESkip::Negative:
            return &result.negative;
        case ESkip::TraceOutside:
            return &result.traceOutside;
        case ESkip::SampleOutside:
            return &result.sampleOutside;
        case ESkip::None:
            break;
    }
    return nullptr;
}

/// The number text of a bound, for the log.
std::string Text(double value) {
    std::ostringstream s;
    s.imbue(std::locale::classic());
    s << value;
    return s.str();
}

/// One line in the project's log for each kind of thing the import passed over.
void LogSkipped(std::ostream& log, const fs::path& file, const SInterpFileImport& result,
                const STimeScale& scale) {
    const std::string head = "Interpretation file " + file.string() + ": ";
    auto line = [&](int32_t count, const char* what, const std::string& why) {
        if (count > 0)
            log << head << count << ' ' << what << (count == 1 ? "" : "s") << " skipped: " << why
                << std::endl;
    };
    line(result.notFinite, "observation", "a trace or sample number is beyond the range of numbers");
    line(result.negative, "observation", "a trace or sample number is negative");
    line(result.traceOutside, "observation",
         "a trace lies outside the line (0 to " + Text(scale.traces) + ")");
    line(result.sampleOutside, "observation",
         "a sample lies outside the trace (0 to " + Text(scale.samples) + ")");
    line(result.unknownType, "item", "its \"interp_type\" is none of 1, 2 and 6");
}

/// A page cache of up to 64 MB for the length of an import, the connection's own size back afterwards: the
/// indexes of many new rows otherwise spill a small cache again and again, and the import slows down
/// faster than the file grows.
class CImportCache {
public:
    explicit CImportCache(CDatabase& db) : db_(db) {
        auto size = db.Prepare("PRAGMA cache_size;");
        if (db.Step(size) == DB_ROW) db.GetSingleColumn(size, &size_);
        db.Exec("PRAGMA cache_size = -65536;");
    }
    CImportCache(const CImportCache&) = delete;
    CImportCache& operator=(const CImportCache&) = delete;
    ~CImportCache() {
        try {
            db_.Exec("PRAGMA cache_size = " + std::to_string(size_) + ";");
        } catch (const CError&) {
            // The larger cache stays with the connection; nothing else depends on its size.
        }
    }

private:
    CDatabase& db_;
    int32_t size_ = -2000;
};

/// What the import changed in the interpretations held in memory, so that a failed import can take it
/// back after its rows were rolled back.
class CMemoryUndo {
public:
    explicit CMemoryUndo(CInterpDatabase& project) : project_(project) {
        for (const auto& interp : project.Interpretations())
            if (interp) counts_.emplace_back(interp, interp->CountObservations());
    }

    /// Drops the observations added to interpretations that were there before, and the interpretations
    /// made since.
    void Undo() {
        auto& globals = project_.Interpretations();
        std::vector<std::shared_ptr<CInterpretation>> made;
        for (const auto& interp : globals)
            if (interp && std::none_of(counts_.begin(), counts_.end(),
                                       [&](const auto& c) { return c.first == interp; }))
                made.push_back(interp);
        for (const auto& interp : made) {
            interp->DeleteAllObservations();
            globals.erase(std::find(globals.begin(), globals.end(), interp));
        }
        for (auto& [interp, count] : counts_) {
            while (interp->CountObservations() > count) {
                const unsigned last = static_cast<unsigned>(interp->CountObservations() - 1);
                // Its row went with the rollback.
                interp->Observations()[last]->Id(0);
                interp->DeleteObservation(last, false);
            }
        }
    }

private:
    CInterpDatabase& project_;
    std::vector<std::pair<std::shared_ptr<CInterpretation>, int>> counts_;
};

/// The folder of the collection `collectionId` as its row names it (native separators); empty for a
/// missing collection or folder row. Only the folder's name is read, not the whole collection record.
std::string StoredFolderOf(CDatabase& db, int32_t collectionId) {
    auto stmt = db.Prepare(
        "SELECT file.pathname FROM collection, file WHERE collection.file_id = file.file_id AND "
        "collection.collection_id = ?1;");
    db.Bind(stmt, 1, collectionId);
    const char* stored = nullptr;
    if (db.Step(stmt) == DB_ROW) db.GetColumn(stmt, &stored, "pathname");
    return stored ? StoredToNative(stored).string() : std::string();
}

/// The line's interpretation file: its header's path inside the collection's folder, with the extension
/// ".int". Empty when a stored name would lead out of the work folder or the collection's folder.
fs::path InterpFileOf(const CDBGprLine& line) {
    fs::path name = line.FileName();
    if (name.empty()) return fs::path();
    name.replace_extension(".int");
    const std::string folder = StoredFolderOf(line.DB(), line.CollectionID());
    if (folder.empty()) return fs::path();

    // The collection's folder lies in the work folder. A line import makes the collection's folder
    // current; at any other time the work folder is.
    const std::optional<ResolvedFolder> current = ResolvedFolder::Current();
    if (!current) return fs::path();
    fs::path work = current->Path();
    for (size_t parts = StoredPathParts(folder).size(); parts > 0 && work.has_relative_path(); --parts)
        work = work.parent_path();
    // The current folder is named with its links resolved: when the collection's folder joined to the
    // work folder names it plainly, it is that folder, inside the work folder.
    std::optional<ResolvedFolder> base;
    if (IsStoredNameContained(folder) &&
        (work / StoredToNative(folder)).lexically_normal() == current->Path()) {
        base = current;
    } else {
        std::error_code ec;
        std::optional<fs::path> joined = CheckedJoin(work, folder);
        if (!joined || !fs::equivalent(*joined, current->Path(), ec) || ec)
            joined = CheckedJoin(current->Path(), folder);
        if (!joined) return fs::path();
        base.emplace(*joined);
    }
    std::optional<fs::path> file = base->Join(name.generic_string());
    return file ? *file : fs::path();
}

/// FindExistingPath for a path that usually lies below the current folder (a line import makes the
/// collection's folder current): looked up from there, the folders above it are not asked about again.
std::optional<fs::path> FindFromCurrent(const fs::path& path) {
    std::error_code ec;
    const fs::path here = fs::current_path(ec);
    const fs::path relative = ec ? fs::path() : path.lexically_relative(here);
    if (relative.empty() || *relative.begin() == "..") return FindExistingPath(path);
    std::optional<fs::path> found = FindExistingPath(relative);
    if (found) found = here / *found;
    return found;
}

}  // namespace

bool CDBGprLine::LoadInterpFile() {
    return ImportInterpFile().imported;
}

SInterpFileImport CDBGprLine::ImportInterpFile() {
    SInterpFileImport result;
    auto* project = dynamic_cast<CInterpDatabase*>(&DB());
    if (!project) throw CError(-1600, "The line's interpretations need the project database", 5, kSource);
    fs::path path;
    try {
        path = InterpFileOf(*this);
    } catch (const CError&) {
        return result;  // a collection that cannot be read has no folder to hold the file
    }
    if (path.empty()) return result;
    const std::optional<fs::path> found = FindFromCurrent(path);
    if (!found) return result;

    auto refuse = [&](const char* why) {
        project->Log() << "Interpretation file " << found->string() << " not imported: " << why << std::endl;
        result.imported = false;
        return result;
    };

    // The whole text stays in memory; its items are parsed one at a time, so that a large file never
    // stands in memory as a tree. A first reading checks the whole text and finds whether it holds
    // fiducials before anything is written.
    std::string text;
    STimeScale scale;
    bool hasFiducials = false;
    try {
        std::ifstream in(*found, std::ios::binary);
        if (!in) Malformed("cannot open " + found->string());
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (in.bad()) Malformed("cannot read " + found->string());
        TreeJson::ReadEach(text, found->string(), kMaxNesting, [&](const std::string&, const ptree& item) {
            auto type = item.find("interp_type");
            hasFiducials = hasFiducials || (type != item.not_found() && type->second.data() == "6");
        });

        const auto header = GetGprParam();
        if (!header) Malformed("the line's header cannot be read");
        const auto values = header->GetGprParam();
        if (values->PtsPerTrace == 0 || !std::isfinite(values->TimeWindow_ns) ||
            !std::isfinite(values->TimeZeroPt))
            Malformed("the line's header gives no sample time");
        scale.timeZero = values->TimeZeroPt;
        scale.nsPerSample = values->TimeWindow_ns / values->PtsPerTrace;
        scale.traces = values->NumTraces;
        scale.samples = values->PtsPerTrace;
    } catch (const CError& e) {
        return refuse(e.what());
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        return refuse(e.what());
    }

    // The fiducial interpretation is a standard item of the project, made outside the import so that a
    // failed import does not take it away from the objects that hold it.
    try {
        if (hasFiducials && project->GetFIDId() == 0) project->MakeFids();
    } catch (const CError& e) {
        return refuse(e.what());
    }

    CMemoryUndo undo(*project);
    try {
        CImportCache cache(*project);
        CSavePoint savepoint(*project, "load_interp_file");
        CInterpList interps(*project, GprFileLocation().string().c_str(), nullptr, 96);
        // The interpretations this import reached, by name and kind, so that each is looked up once.
        std::map<std::pair<std::string, int>, std::shared_ptr<CInterpretation>> reached;
        StmtPtr same;
        CObservation::SInserts inserts;
        std::map<int, std::unique_ptr<CShape>> emptyShapes;
        std::shared_ptr<CDBGprLine> lineRecord;
        TreeJson::ReadEach(text, found->string(), kMaxNesting, [&](const std::string&, const ptree& item) {
            const uint32_t colour = FillColour(item);
            const int kind = Number<int32_t>(Member(item, "interp_type"), "interp_type");
            const std::string name = Scalar(Member(item, "name"), "name");
            const char* shape = kind == kPointItem      ? "Point"
                                : kind == kPolylineItem ? "Polyline"
                                : kind == kFiducialItem ? "Fiducial"
                                                        : nullptr;
            if (!shape) {
                ++result.unknownType;
                return;
            }
            const auto [active, inactive] = NewStyles(kind, colour);

            for (const auto& [obsKey, node] : Elements(item, "observations")) {
                const SFileObservation read = ReadObservation(node, scale);
                const std::string title = kind == kFiducialItem ? Scalar(Member(node, "name"), "name") : "";
                if (int32_t* skipped = Tally(result, read.skip)) {
                    ++*skipped;
                    continue;
                }
                // Nothing to mark where an observation lists no vertex.
                if (read.vertices.empty()) continue;

                if (kind == kFiducialItem) {
                    if (title.empty()) continue;
                    // A fiducial the line already has at that trace under that name is not added again.
                    if (!same)
                        same = project->Prepare(
                            "SELECT COUNT(*) FROM observation WHERE gpr_line_id = ?1 AND interpretation_id = "
                            "?2 AND trace_num = ?3 AND title = ?4;");
                    project->Reset(same);
                    project->Bind(same, 1, id_);
                    project->Bind(same, 2, int32_t{project->GetFIDId()});
                    project->Bind(same, 3, read.trace);
                    project->Bind(same, 4, title);
                    int32_t count = 0;
                    if (project->Step(same) == DB_ROW) project->GetSingleColumn(same, &count);
                    project->Reset(same);
                    if (count == 0) {
                        AddFID(read.trace, title);
                        ++result.observations;
                    }
                    continue;
                }

                auto& interp = reached[{name, kind}];
                if (!interp)
                    interp = interps.NewInterpretation(shape, active, &inactive, name.c_str(), nullptr);
                // A new interpretation needs its row before its observations can name it.
                if (interp->Id() == 0) interp->Write(false);
                // The kind of shape and the line are read once and shared; the rows go through
                // statements prepared once, under the import's savepoint.
                auto& empty = emptyShapes[kind];
                if (!empty) empty = std::make_unique<CShape>(*project, shape, std::vector<S3DPoint*>());
                if (!lineRecord) lineRecord = std::make_shared<CDBGprLine>(*project, id_);
                if (!inserts.observation) inserts = CObservation::PrepareInserts(*project);
                CShape vertices(*empty);
                int32_t sequence = 0;
                for (const auto& [trace, time] : read.vertices)
                    vertices.Vertices().push_back(
                        std::make_shared<CVertice>(*project, trace, 0.0, time, sequence++));
                auto observation = std::make_unique<CObservation>(*project);
                observation->SwapFile(lineRecord);
                observation->SetShape(vertices);
                CObservation& added = interp->AddObservation(std::move(observation), false);
                added.SetTrace(read.trace).SetSample(read.sample);
                added.Insert(inserts);
                ++result.observations;
            }
        });
        same.reset();
        inserts = {};
        savepoint.Release();
        LogSkipped(project->Log(), *found, result, scale);
        return result;
    } catch (const CError& e) {
        project->Log() << "Interpretation file " << found->string() << " not imported: " << e.what()
                       << std::endl;
    } catch (const std::bad_alloc&) {
        undo.Undo();
        throw;
    } catch (const std::exception& e) {
        project->Log() << "Interpretation file " << found->string() << " not imported: " << e.what()
                       << std::endl;
    }
    // The rows went back with the savepoint; the objects in memory follow them.
    undo.Undo();
    return SInterpFileImport{false};
}

}  // namespace Orlo::DB
