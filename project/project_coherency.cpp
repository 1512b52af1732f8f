// The copy of a line's fiducial observations into its trace headers.

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "database/core/database.h"
#include "database/core/interp_database.h"
#include "database/interp/observation.h"
#include "database/interp/shape.h"
#include "database/interp/shape_type.h"
#include "database/records/gpr_line.h"
#include "project/gpr_line_data.h"
#include "project/project.h"
#include "utils/core/orlo_error.h"
#include "utils/files/orlo_file.h"

namespace fs = std::filesystem;

namespace Orlo {

namespace {

/// Where the trace header keeps its flag and its comment.
constexpr std::size_t kFlagOffset = 96;
constexpr std::size_t kCommentOffset = 100;
constexpr std::size_t kCommentBytes = 28;

void WriteFlag(char* header, float value) {
    std::memcpy(header + kFlagOffset, &value, sizeof value);
}

}  // namespace

void Project::SyncFlags(int lineId, bool clearFirst) {
    if (lineId <= 0 || !db_) return;
    const DB::CDBGprLine row(*db_, lineId);
    if (row.Id() == 0) return;
    change_directory inWork(WorkDir());
    const fs::path location = row.GprFileLocation(false);
    if (location.empty()) return;
    const std::shared_ptr<IGprLineData> data = GprLineData::MakeGprLine(weak_from_this().lock(), location);
    if (!data) return;
    std::optional<TraceHeaderView> headers = data->TraceHeaders(nullptr);
    if (!headers) return;
    const long long first = data->TraceIdxBegin();
    const long long last = data->TraceIdxLast();

    if (clearFirst)
        for (long long trace = first; trace <= last; ++trace) WriteFlag(&(*headers)[trace][0], 0.0f);

    bool written = false;
    for (auto it = row.ObservationsBegin(), end = row.ObservationsEnd(); it != end; ++it) {
        const DB::CObservation& observation = *it;
        if (!observation.HasShape() || observation.GetShape().ShapeId() != DB::CShapeType::Fiducial) continue;
        // Positions and titles come from outside files: a flag lands only on a trace the line has, and the
        // title never runs past its field.
        const double position = std::floor(observation.Get().trace_num + 0.5) - 1.0;
        if (!std::isfinite(position) || position < static_cast<double>(first) ||
            position > static_cast<double>(last))
            continue;
        char* header = &(*headers)[static_cast<long long>(position)][0];
        WriteFlag(header, 1.0f);
        const char* title = observation.Get().title.get();
        const std::size_t length = title ? ::strnlen(title, kCommentBytes - 1) : 0;
        std::memset(header + kCommentOffset, 0, kCommentBytes);
        if (length) std::memcpy(header + kCommentOffset, title, length);
        written = true;
    }
    if (!written) return;
    if (data->Save(location.string(), nullptr) != 0)
        throw CError(-1600, "Cannot save the flags of the line " + location.string(), 5, "project");
}

}  // namespace Orlo
