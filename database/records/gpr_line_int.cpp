// The interpretation file (".int") that may come beside a GPR line: a JSON list of interpretations whose
// points, polylines and fiducials are given in traces and samples. Importing it adds interpretations,
// observations and fiducials to the project, all of the file or nothing.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <exception>
#include <fstream>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <type_traits>
#include <utility>
#include <vector>

#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include "database/core/interp_database.h"
#include "database/interp/interp_list.h"
#include "database/interp/interpretation.h"
#include "database/interp/observation.h"
#include "database/interp/shape.h"
#include "database/records/collection.h"
#include "database/records/gpr_line.h"
#include "database/records/line_settings.h"
#include "utils/core/orlo_error.h"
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

/// The whole text as a number, read without regard to the locale.
template <typename T>
T Number(const ptree& node, const char* key) {
    const std::string& text = Scalar(node, key);
    T value{};
    const char* last = text.data() + text.size();
    auto [end, ec] = std::from_chars(text.data(), last, value);
    if (ec != std::errc() || end != last) Malformed(std::string("\"") + key + "\" is not a number: " + text);
    if constexpr (std::is_floating_point_v<T>)
        if (!std::isfinite(value)) Malformed(std::string("\"") + key + "\" is out of range: " + text);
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

/// Sample numbers to two-way time in ns, from the line's header.
struct STimeScale {
    double timeZero = 0;
    double nsPerSample = 0;
    double Time(double sample) const { return (sample - timeZero) * nsPerSample; }
};

/// One observation of the file: its vertices (trace, time) and its reference trace and sample.
struct SFileObservation {
    std::vector<std::pair<double, double>> vertices;
    double trace = 0;
    double sample = 0;
};

SFileObservation ReadObservation(const ptree& node, const STimeScale& scale) {
    SFileObservation out;
    bool first = true;
    auto add = [&](double sample, double trace) {
        out.vertices.emplace_back(trace, scale.Time(sample));
        // The reference point is the vertex of the smallest trace, the first one on ties.
        if (first || trace < out.trace) {
            out.trace = trace;
            out.sample = sample;
            first = false;
        }
    };
    auto vertices = node.find("vertices");
    if (vertices != node.not_found()) {
        for (const auto& [key, vertex] : Elements(node, "vertices")) {
            const double sample = Number<double>(Member(vertex, "sample_number"), "sample_number");
            add(sample, Number<double>(Member(vertex, "trace_number"), "trace_number"));
        }
    } else {
        const double sample = Number<double>(Member(node, "sample_number"), "sample_number");
        add(sample, Number<double>(Member(node, "trace_number"), "trace_number"));
    }
    return out;
}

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

/// The line's interpretation file: its header's path inside the collection's folder, with the extension
/// ".int". Empty when a stored name would lead out of the work folder or the collection's folder.
fs::path InterpFileOf(const CDBGprLine& line) {
    fs::path name = line.FileName();
    if (name.empty()) return fs::path();
    name.replace_extension(".int");
    const std::string folder = CDBCollection(line.DB(), line.CollectionID()).Folder().string();
    if (folder.empty()) return fs::path();

    // The collection's folder lies in the work folder. A line import makes the collection's folder
    // current; at any other time the work folder is.
    std::error_code ec;
    const fs::path current = fs::current_path(ec);
    if (ec) return fs::path();
    fs::path work = current;
    for (size_t parts = StoredPathParts(folder).size(); parts > 0 && work.has_relative_path(); --parts)
        work = work.parent_path();
    std::optional<fs::path> base = CheckedJoin(work, folder);
    if (!base || !fs::equivalent(*base, current, ec) || ec) base = CheckedJoin(current, folder);
    if (!base) return fs::path();
    std::optional<fs::path> file = CheckedJoin(*base, name.generic_string());
    return file ? *file : fs::path();
}

}  // namespace

bool CDBGprLine::LoadInterpFile() {
    auto* project = dynamic_cast<CInterpDatabase*>(&DB());
    if (!project) throw CError(-1600, "The line's interpretations need the project database", 5, kSource);
    fs::path path;
    try {
        path = InterpFileOf(*this);
    } catch (const CError&) {
        return true;  // a collection that cannot be read has no folder to hold the file
    }
    if (path.empty()) return true;
    const std::optional<fs::path> found = FindExistingPath(path);
    if (!found) return true;

    ptree root;
    STimeScale scale;
    try {
        std::ifstream in(*found, std::ios::binary);
        if (!in) Malformed("cannot open " + found->string());
        std::ostringstream text;
        text << in.rdbuf();
        if (!in.good() && !in.eof()) Malformed("cannot read " + found->string());
        std::istringstream json(text.str());
        boost::property_tree::read_json(json, root);

        const auto header = GetGprParam();
        if (!header) Malformed("the line's header cannot be read");
        const auto values = header->GetGprParam();
        if (values->PtsPerTrace == 0 || !std::isfinite(values->TimeWindow_ns) ||
            !std::isfinite(values->TimeZeroPt))
            Malformed("the line's header gives no sample time");
        scale.timeZero = values->TimeZeroPt;
        scale.nsPerSample = values->TimeWindow_ns / values->PtsPerTrace;
    } catch (const boost::property_tree::ptree_error& e) {
        project->Log() << "Interpretation file " << found->string() << " not imported: " << e.what()
                       << std::endl;
        return false;
    } catch (const CError& e) {
        project->Log() << e.what() << std::endl;
        return false;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        project->Log() << "Interpretation file " << found->string() << " not imported: " << e.what()
                       << std::endl;
        return false;
    }

    // The fiducial interpretation is a standard item of the project, made outside the import so that a
    // failed import does not take it away from the objects that hold it.
    bool hasFiducials = false;
    for (const auto& [key, item] : root) {
        auto type = item.find("interp_type");
        hasFiducials = hasFiducials || (type != item.not_found() && type->second.data() == "6");
    }
    try {
        if (hasFiducials && project->GetFIDId() == 0) project->MakeFids();
    } catch (const CError& e) {
        project->Log() << "Interpretation file " << found->string() << " not imported: " << e.what()
                       << std::endl;
        return false;
    }

    CMemoryUndo undo(*project);
    try {
        CSavePoint savepoint(*project, "load_interp_file");
        CInterpList interps(*project, GprFileLocation().string().c_str(), nullptr, 96);
        for (const auto& [key, item] : root) {
            const uint32_t colour = FillColour(item);
            const int kind = Number<int32_t>(Member(item, "interp_type"), "interp_type");
            const std::string name = Scalar(Member(item, "name"), "name");
            const char* shape = kind == kPointItem      ? "Point"
                                : kind == kPolylineItem ? "Polyline"
                                : kind == kFiducialItem ? "Fiducial"
                                                        : nullptr;
            if (!shape) continue;
            const auto [active, inactive] = NewStyles(kind, colour);

            for (const auto& [obsKey, node] : Elements(item, "observations")) {
                const SFileObservation read = ReadObservation(node, scale);
                const std::string title = kind == kFiducialItem ? Scalar(Member(node, "name"), "name") : "";
                // Nothing to mark where an observation lists no vertex.
                if (read.vertices.empty()) continue;

                if (kind == kFiducialItem) {
                    if (title.empty()) continue;
                    // A fiducial the line already has at that trace under that name is not added again.
                    auto same = project->Prepare(
                        "SELECT COUNT(*) FROM observation WHERE gpr_line_id = ?1 AND interpretation_id = ?2 "
                        "AND "
                        "trace_num = ?3 AND title = ?4;");
                    project->Bind(same, 1, id_);
                    project->Bind(same, 2, int32_t{project->GetFIDId()});
                    project->Bind(same, 3, read.trace);
                    project->Bind(same, 4, title);
                    int32_t count = 0;
                    if (project->Step(same) == DB_ROW) project->GetSingleColumn(same, &count);
                    if (count == 0) AddFID(read.trace, title);
                    continue;
                }

                auto interp = interps.NewInterpretation(shape, active, &inactive, name.c_str(), nullptr);
                // A new interpretation needs its row before its observations can name it.
                if (interp->Id() == 0) interp->Write(false);
                CShape vertices(*project, shape, std::vector<S3DPoint*>());
                int32_t sequence = 0;
                for (const auto& [trace, time] : read.vertices)
                    vertices.Vertices().push_back(
                        std::make_shared<CVertice>(*project, trace, 0.0, time, sequence++));
                auto observation = std::make_unique<CObservation>(*project);
                observation->SetLine(id_);
                observation->SetShape(vertices);
                CObservation& added = interp->AddObservation(observation.release(), false);
                added.SetTrace(read.trace).SetSample(read.sample);
                added.Write(false);
            }
        }
        savepoint.Release();
        return true;
    } catch (const boost::property_tree::ptree_error& e) {
        project->Log() << "Interpretation file " << found->string() << " not imported: " << e.what()
                       << std::endl;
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
    return false;
}

}  // namespace Orlo::DB
