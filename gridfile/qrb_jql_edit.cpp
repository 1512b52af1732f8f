// Editing of a loaded grid document: reducing it to one lineset, renaming a lineset, prefixing data paths,
// and writing a line's positions, fiducials, acquisition settings and GPS data file.

#include <cmath>
#include <vector>

#include "gridfile/qrb_jql.h"
#include "utils/core/orlo_error.h"
#include "utils/core/units/measure.h"
#include "utils/gpr/gprparam.h"

namespace Orlo {
namespace {

constexpr const char* kNoData = "Malformed JQL file: <ORLO_JQL><Data> not found.";
constexpr const char* kNoLineSet = "Malformed JQL file: <LineSet name=?\?\?> not found.";
constexpr const char* kNavigation = "Malformed JQL file: XML file navigation failure.";

[[noreturn]] void Throw(int code, const char* message) {
    throw CError(code, message, 5, Detail::kQrbJqlSource);
}

const char* FidFlag(int kind) {
    switch (kind) {
        case 0:
            return "D";
        case 1:
            return "C";
        case 2:
            return "I";
        default:
            return "N";
    }
}

}  // namespace

// Deleting a node puts the cursor back on its parent, so each deletion restarts the walk from the
// first child and passes a kept lineset again. With A kept and B after it, A is passed, B is
// deleted, A is passed once more, and the walk ends on A, which the climb afterwards leaves. An
// empty name keeps the lines directly in Data; a name that no lineset has removes them all without
// an error.
void QrbJql::MakeSingleLineSet(const char* lineset) {
    if (!lineset) Throw(-1, "Null parameter not allowed.");
    const std::string keep = lineset;
    ClimbToData(-18);
    bool first = true;
    if (!keep.empty()) {
        while (NextNode(first, "Line")) {
            DeleteNode();
            first = true;
        }
        if (!first) ParentNode(nullptr);
    }
    first = true;
    while (NextNode(first, "LineSet")) {
        std::string name;
        if (!GetNodeTxt(name, "name")) Throw(-19, kNoLineSet);
        if (name != keep) {
            DeleteNode();
            first = true;
        }
    }
    if (!first) ParentNode(nullptr);
    // Until this runs, the index still lists what was deleted from the document; option 0 asks for
    // no renaming of data files.
    RebuildIndex(0);
}

// Renames the first lineset that has the old name and leaves any later one alone. It never returns
// false: success gives true, and a name that is not found ends in CError -31.
bool QrbJql::RenameLineSet(const char* old_name, const char* new_name) {
    if (!old_name || !new_name) Throw(-27, "Null parameter not allowed.");
    ParentNode("ORLO_JQL");
    bool first = true;
    if (!NextNode(first, "Data")) Throw(-28, kNoData);
    first = true;
    while (NextNode(first, "LineSet")) {
        std::string name;
        if (!GetNodeTxt(name, "name")) Throw(-29, kNoLineSet);
        if (name != old_name) continue;
        if (!SetNodeTxt(new_name, "name"))
            Throw(-30, "Malformed JQL file: Unable to update <LineSet name=?\?\?> entry.");
        RebuildIndex(0);
        return true;
    }
    Throw(-31, "Malformed JQL file: Uable to find <LineSet name=?\?\?> to rename.");
}

bool QrbJql::GatherLooseLines(const std::string& lineset) {
    if (lineset.empty()) return false;
    ClimbToData(-18);
    bool first = true;
    if (NextNode(first, "LineSet")) {
        ParentNode(nullptr);
        return false;
    }
    // Handles of the lines, released however the move ends; the lines go only once all are copied.
    struct Handles {
        QrbJql& document;
        std::vector<void*> lines;
        ~Handles() {
            for (void* line : lines) document.ReleaseNodeHandle(line);
        }
    } handles{*this, {}};
    first = true;
    while (NextNode(first, "Line")) handles.lines.push_back(GetNodeHandle());
    if (!first) ParentNode(nullptr);
    // Appending moves the cursor onto the new LineSet, so the name and the copies land there. The
    // copies rely on AppendNodeCopy leaving the cursor in place, otherwise the second line would
    // end up inside the first.
    bool ok = !handles.lines.empty() && ChildNode("LineSet", Append) && SetNodeTxt(lineset, "name");
    for (void* line : handles.lines) ok = ok && line && AppendNodeCopy(line, true);
    if (!ok) return false;
    // The handles still point at the lines in Data, not at their copies, so with L1 and L2
    // gathered this removes the two originals and leaves the pair in the LineSet.
    for (void* line : handles.lines) {
        if (!MoveToHandleNode(line)) Throw(-9, kNavigation);
        DeleteNode();
    }
    RebuildIndex(0);
    return true;
}

bool QrbJql::PrefixDataPath(const char* prefix) {
    if (!prefix) Throw(-1, "Null parameter not allowed.");
    if (!data_dir_text_.empty()) return false;
    ClimbToData(-23);
    if (!PrefixLinesDataFilePath(prefix))
        Throw(-24, "Malformed JQL file: Unable to update <FileDirPath> entry.");
    bool first = true;
    while (NextNode(first, "LineSet"))
        if (!PrefixLinesDataFilePath(prefix))
            Throw(-25, "Malformed JQL file: Unable to update <FileDirPath> entry.");
    if (!first && !ParentNode(nullptr)) Throw(-26, "Malformed JQL file: XML file navigation failure.");
    RebuildIndex(0);
    return true;
}

bool QrbJql::PrefixLinesDataFilePath(const char* prefix) {
    if (!prefix) return false;
    bool first_line = true;
    while (NextNode(first_line, "Line")) {
        bool first_file = true;
        while (NextNode(first_file, "DataFile")) {
            // A data file without the element gets none; the failed search leaves the cursor on
            // the data file, so the walk goes on to the next.
            if (!ChildNode("FileDirPath", Find)) continue;
            std::string text;
            GetNodeTxt(text, nullptr);
            if (!SetNodeTxt(prefix + text, nullptr)) return false;
            if (!ParentNode(nullptr)) return false;
        }
        // The file walk ends on the last data file; without this climb the next step would look
        // for a Line among the data files.
        if (!first_file && !ParentNode(nullptr)) return false;
    }
    if (!first_line && !ParentNode(nullptr)) return false;
    return true;
}

// The HD+DT1 entry decides the result. The GPS entry gets the same positions when there is one,
// and its failure is ignored because a line may have none.
bool QrbJql::SetPos(std::list<JqlLinePos>::const_iterator first, std::list<JqlLinePos>::const_iterator last) {
    if (!SetPos("HD+DT1", first, last)) return false;
    SetPos("GPS", first, last);
    return true;
}

// Replaces the old positions, so an empty range leaves the data file with none. A failed climb
// ends the work at once, since later nodes would land in the wrong place.
bool QrbJql::SetPos(const std::string& ext, std::list<JqlLinePos>::const_iterator first,
                    std::list<JqlLinePos>::const_iterator last) {
    if (!FindSubnode("DataFile", "ext", ext)) return false;
    bool walk = true;
    while (NextNode(walk, "Position")) {
        DeleteNode();
        walk = true;
    }
    bool ok = true;
    for (auto it = first; it != last; ++it) {
        if (!ChildNode("Position", Append)) {
            ok = false;
            continue;
        }
        if (ok) {
            const double z = it->Z(UNIT_TYPE::METER);
            ok = SetNodeVal(it->X(UNIT_TYPE::METER), "X") && SetNodeVal(it->Y(UNIT_TYPE::METER), "Y") &&
                 (std::isnan(z) ? SetNodeTxt("NA", "Z") : SetNodeVal(z, "Z")) && SetNodeTxt("m", "units") &&
                 SetNodeVal(it->normalized_file_pos, "normalized_file_pos");
        }
        if (!ParentNode(nullptr)) return false;
    }
    // The climb comes first in the test so that it is made even when a write failed.
    return ParentNode(nullptr) && ok;
}

bool QrbJql::SetFids(FidIterator first, FidIterator last) {
    if (!FindSubnode("DataFile", "ext", "HD+DT1")) return false;
    bool walk = true;
    while (NextNode(walk, "FIDComment")) {
        DeleteNode();
        walk = true;
    }
    bool ok = true;
    for (auto it = first; it != last; ++it) {
        if (!ChildNode("FIDComment", Append)) {
            ok = false;
            continue;
        }
        if (ok) {
            const JqlLineFid& fid = *it;
            // A fid of kind 1 at 12.5 becomes fileflag C with ododist 12.5; its comment is the
            // text of the node itself.
            ok = SetNodeTxt("m", "units") && SetNodeVal(fid.distance, "ododist") &&
                 SetNodeTxt(FidFlag(fid.kind), "fileflag") && SetNodeTxt(fid.comment, nullptr);
        }
        if (!ParentNode(nullptr)) return false;
    }
    return ParentNode(nullptr) && ok;
}

bool QrbJql::SetGprParamSettings(const SGprParam& param) {
    if (!IsNode("Line")) return false;
    const Enum<UNIT_TYPE> step_unit = param.StepSizeUsed.Units();
    const std::string step_units = CMeasure::UnitToString(step_unit);
    bool ok = true;
    bool has_settings = false;
    bool first = true;
    while (ok && NextNode(first, "DataFile")) {
        std::string ext;
        GetNodeTxt(ext, "ext");
        if (ext == "HD+DT1") {
            // Start and end are asked for in the unit of the step size, so that the one units
            // attribute holds for all three values.
            ok = SetSubNodeText(step_units, "Odometer", "units") &&
                 SetSubNodeValue(param.StepSizeUsed.Value(), "Odometer", "step") &&
                 SetSubNodeValue(param.StartPosition(step_unit), "Odometer", "start") &&
                 SetSubNodeValue(param.FinalPosition(step_unit), "Odometer", "end") &&
                 SetSubNodeText("NA", "DataSampleCnt", "dim3") &&
                 SetSubNodeValue(static_cast<unsigned long>(param.NumTraces), "DataSampleCnt", "dim2") &&
                 SetSubNodeValue(static_cast<unsigned long>(param.PtsPerTrace), "DataSampleCnt", "dim1") &&
                 SetSubNodeText("2", "DataSampleCnt", "dim0");
            if (ok && ChildNode("Settings", Find)) {
                has_settings = true;
                ok = SetSettings(param) && ParentNode(nullptr);
            }
        } else if (ChildNode("Settings", Find)) {
            DeleteNode();  // back on the data file
        }
    }
    if (!ok) return false;
    if (!first && !ParentNode(nullptr)) return false;
    // Settings are looked for in three places: inside the HD+DT1 entry, then directly under the
    // line, then in the nearest ancestor that has some, from which they are copied down.
    if (has_settings) return true;
    if (ChildNode("Settings", Find)) return SetSettings(param) && ParentNode(nullptr);
    if (CopyLinesetSettingsToLine() == 0) return false;
    // After a copy this finds the copied block; when no ancestor had settings (-1) it appends an
    // empty one. Only a result of 0, a failed copy or a lost place, ends the call before this.
    return ChildNode("Settings", FindOrAppend) && SetSettings(param) && ParentNode(nullptr);
}

bool QrbJql::SetSettings(const SGprParam& param) {
    if (!IsNode("Settings")) return false;
    return SetNodeTxt("1.2.0", "version") &&
           SetSubNodeValue(param.OdometerCal, "OdometerCal", "ticks_per_m") &&
           SetSubNodeValue(param.SampleInterval_ns, "Trace", "interval_ns") &&
           SetSubNodeValue(param.TimeZeroPt, "Trace", "time_zero_cnt") &&
           SetSubNodeValue(static_cast<unsigned long>(param.PtsPerTrace), "Trace", "sample_cnt") &&
           SetSubNodeText(CMeasure::UnitToString(param.StepSizeUsed.Units()), "StepSize", "units") &&
           SetSubNodeValue(param.StepSizeUsed.Value(), "StepSize", nullptr) &&
           SetSubNodeText("MHz", "NominalFrequency", "units") &&
           SetSubNodeValue(param.Freq_MHz, "NominalFrequency", nullptr) &&
           SetSubNodeText("Vpp", "Pulse", "units") &&
           SetSubNodeValue(param.PulserVoltage, "Pulse", nullptr) &&
           SetAntennaSeperation(param.AntennaSeparation.Value(),
                                CMeasure::UnitToString(param.AntennaSeparation.Units())) &&
           SetSubNodeText(param.SurveyMode, "SurveyMode", nullptr);
}

// The separation is split evenly about zero: 1.0 puts the receiver at Y 0.5 and the transmitter at
// Y -0.5. The transmitter's result includes the receiver's, so one flag answers for both.
bool QrbJql::SetAntennaSeperation(double separation, std::string units) {
    if (!ChildNode("Antenna", FindOrAppend)) return false;
    bool receiver = false;
    if (ChildNode("Receiver", FindOrAppend)) {
        receiver = SetSubNodeText(units, "AntPosition", "units") &&
                   SetSubNodeValue(separation * 0.5, "AntPosition", "Y");
        ParentNode(nullptr);
    }
    bool transmitter = false;
    if (ChildNode("Transmitter", FindOrAppend)) {
        transmitter = receiver && SetSubNodeText(units, "AntPosition", "units") &&
                      SetSubNodeValue(separation * -0.5, "AntPosition", "Y");
        ParentNode(nullptr);
    }
    ParentNode(nullptr);
    return transmitter;
}

// Climbs from the line until an ancestor has Settings, so the nearest one wins. Gives 1 after a
// copy, 0 when the line could not be reached again or the copy failed, and -1 when there was
// nothing to copy.
int QrbJql::CopyLinesetSettingsToLine() {
    void* line = GetNodeHandle();
    if (!line) return -1;
    int result = -1;
    while (ParentNode(nullptr)) {
        if (!ChildNode("Settings", Find)) continue;
        void* settings = GetNodeHandle();
        if (!MoveToHandleNode(line)) {
            result = 0;
        } else {
            result = settings && AppendNodeCopy(settings, true) ? 1 : (settings ? 0 : -1);
        }
        ReleaseNodeHandle(settings);
        ReleaseNodeHandle(line);
        return result;
    }
    if (!MoveToHandleNode(line)) result = 0;
    ReleaseNodeHandle(line);
    return result;
}

bool QrbJql::SetGpsFile(const std::string& name, std::string folder) {
    if (!IsNode("Line")) return false;
    // First make sure the new entry can be made from the line's first two positions and its odometer;
    // only then do the old GPS entries go.
    void* handles[3] = {nullptr, nullptr, nullptr};
    auto release = [&] {
        for (void*& h : handles) {
            if (h) ReleaseNodeHandle(h);
            h = nullptr;
        }
    };
    if (FindSubnode("DataFile", "ext", "HD+DT1")) {
        bool first = true;
        // Stops after two positions even when the file has more; with fewer, a handle stays null
        // and the check below refuses the change.
        for (int i = 0; i < 2 && NextNode(first, "Position"); ++i) handles[i] = GetNodeHandle();
        if (!first) ParentNode(nullptr);
        if (ChildNode("Odometer", Find)) {
            handles[2] = GetNodeHandle();
            ParentNode(nullptr);
        }
        if (!ParentNode(nullptr)) {
            release();
            return false;
        }
    }
    if (!handles[0] || !handles[1] || !handles[2]) {
        release();
        return false;
    }
    bool first = true;
    while (NextNode(first, "DataFile")) {
        std::string ext;
        if (GetNodeTxt(ext, "ext") && ext == "GPS") {
            DeleteNode();
            first = true;
        }
    }
    if (!first && !ParentNode(nullptr)) {
        release();
        return false;
    }
    // The handles point into the HD+DT1 entry, which the removal of the GPS entries does not
    // touch, so they can still be copied. A failure from here on returns false with the old GPS
    // entries already gone.
    const bool ok = ChildNode("DataFile", Append) && SetNodeTxt(name, "name") && SetNodeTxt("GPS", "ext") &&
                    SetNodeTxt("1", "seq") && SetSubNodeText("GPS@@@", "FileType", "UID") &&
                    ModifyFileDirPath(true, folder) && AppendNodeCopy(handles[0], true) &&
                    AppendNodeCopy(handles[1], true) && AppendNodeCopy(handles[2], true) &&
                    ParentNode(nullptr);
    release();
    return ok;
}

}  // namespace Orlo
