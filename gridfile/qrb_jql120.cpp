/*
 * Drives one XML document through a single moving cursor and turns the nodes it stands on into
 * data-file paths, positions and viewer settings. The reading methods are built on the small
 * navigation and text methods, so code that enters a child has to climb back before it looks
 * elsewhere. Without a loaded document the cursor methods report failure or do nothing. The
 * position unit is shared state: a load clears it and the positions read afterwards depend on it.
 * The static copy routine runs a whole load, edit and save on a document of its own.
 */
#include "gridfile/qrb_jql120.h"

#include <cmath>
#include <limits>
#include <system_error>

#include "platform/xml/xml_dom.h"
#include "utils/core/units/number_text.h"
#include "utils/files/stored_path.h"

namespace fs = std::filesystem;

namespace Orlo {

QrbJql120::QrbJql120() = default;
QrbJql120::~QrbJql120() = default;

bool QrbJql120::Save(const char* file_name) {
    if (!dom_) return false;
    // Without a name the document goes back to the file it was loaded from, as that load found it: a
    // file opened read-only stays unwritten.
    if (!file_name) return !jql_path_.empty() && dom_->SaveFile(nullptr) == kXmlSaved;
    // An empty name is refused instead of being treated like null, so it cannot overwrite the
    // loaded file.
    if (!*file_name) return false;
    return dom_->SaveFile(file_name) == kXmlSaved;
}

// The old document goes before the new one is read, so a failed load leaves no document at all.
bool QrbJql120::LoadXmlJql(const fs::path& path) {
    dom_.reset();
    auto fresh = std::make_unique<CXmlDom>();
    if (fresh->LoadFile(path.string().c_str()) != 1) return false;
    dom_ = std::move(fresh);
    units_ = UNIT_TYPE::NONE;
    return true;
}

// A child of that name is tried before a sibling, whatever the flag holds on entry. The flag turns
// false only when a child was entered, which tells the caller that one ParentNode is owed after
// the loop.
bool QrbJql120::NextNode(bool& first, const char* name) {
    if (!dom_ || !name) return false;
    if (dom_->MoveToFirstChildNode(name) == 1) {
        first = false;
        return true;
    }
    return dom_->MoveToNextSiblingNode(name) == 1;
}

bool QrbJql120::ParentNode(const char* name) {
    return dom_ && dom_->MoveToParentNode(name) == 1;
}

bool QrbJql120::ChildNode(const char* name, EJqlQrbCreate how) {
    if (!dom_ || !name) return false;
    switch (how) {
        case Find:
            return dom_->MoveToFirstChildNode(name) == 1;
        case FindOrAppend:
            return dom_->MoveToFirstChildNode(name) == 1 || dom_->AppendChildNode(name) == 1;
        case Append:
            return dom_->AppendChildNode(name) == 1;
    }
    return false;
}

bool QrbJql120::GetNodeTxt(std::string& out, const char* attribute) {
    if (!dom_) return false;
    // Values of any length are read whole: paths and comments may be long.
    std::optional<std::string> value = !attribute    ? dom_->NodeText()
                                       : !*attribute ? dom_->NodeName()
                                                     : dom_->NodeAttribute(attribute);
    if (!value) return false;
    out = std::move(*value);
    return true;
}

bool QrbJql120::SetNodeTxt(std::string value, const char* attribute) {
    if (!dom_) return false;
    if (attribute) return dom_->SetNodeAttributeText(attribute, value.c_str()) == 1;
    if (dom_->SetNodeText(value.c_str()) == 1) return true;
    return dom_->AppendTextChildNode(value.c_str()) == 1;
}

bool QrbJql120::DataFileInfo(fs::path& out, int& seq) {
    if (!dom_) return false;
    std::string text, name, ext;
    if (!GetNodeTxt(text, "seq")) return false;
    seq = Orlo::NumberText::ToInt32(text);
    if (!GetNodeTxt(name, "name") || !GetNodeTxt(ext, "ext")) return false;
    std::string folder;
    GetSubNodeText(folder, "FileDirPath", nullptr);
    const fs::path file = StoredToNative(name + "." + ext);
    out = folder.empty() ? file : StoredToNative(folder) / file;
    return true;
}

// Works on the current DataFile and ends on it again when it succeeds. With A stored, part B gives
// A\B, while a reset gives B alone. Without a reset, an empty part is refused before anything is
// touched.
bool QrbJql120::ModifyFileDirPath(bool reset, std::string part) {
    if (!dom_ || (!reset && part.empty())) return false;
    if (!ChildNode("FileDirPath", FindOrAppend)) return false;
    if (reset && !SetNodeTxt("", nullptr)) return false;
    if (!part.empty()) {
        std::string present;
        if (!GetNodeTxt(present, nullptr)) return false;
        if (!present.empty()) present += "\\";
        if (!SetNodeTxt(present + part, nullptr)) return false;
    }
    return ParentNode(nullptr);
}

bool QrbJql120::PosInfo(JqlLinePos& out) {
    if (!dom_) return false;
    std::string text;
    if (!GetNodeTxt(text, "units")) return false;
    const Enum<UNIT_TYPE> unit = CMeasure::StringToUnit(text, false);
    // Later positions are converted into the unit of the first: if that was metres, one in feet is
    // multiplied by the feet-to-metre factor, so the coordinates of one load can be compared.
    if (units_ == UNIT_TYPE::NONE) units_ = unit;
    double factor = 1.0;
    CMeasure::GetConversionFactor(unit, units_, factor);
    const double scale = unit != units_ ? factor : 1.0;
    if (!GetNodeTxt(text, "X")) return false;
    out.X(Orlo::NumberText::ToDouble(text) * scale, UNIT_TYPE::METER);
    if (!GetNodeTxt(text, "Y")) return false;
    out.Y(Orlo::NumberText::ToDouble(text) * scale, UNIT_TYPE::METER);
    if (!GetNodeTxt(text, "Z")) return false;
    // NA marks a missing Z and becomes NaN; SetPos in the editing code writes NaN back as NA.
    out.Z(text == "NA" ? std::numeric_limits<double>::quiet_NaN() : Orlo::NumberText::ToDouble(text) * scale,
          UNIT_TYPE::METER);
    if (!GetNodeTxt(text, "normalized_file_pos")) return false;
    const double along = Orlo::NumberText::ToDouble(text);
    // Values outside 0 to 1 fall to 0 and are not clamped to the nearer end, so 1.2 gives 0; NaN
    // fails both comparisons and gives 0 too.
    out.normalized_file_pos = along >= 0.0 && along <= 1.0 ? along : 0.0;
    return true;
}

void QrbJql120::DeleteNode() {
    if (dom_) dom_->RemoveCurrentNode();
}

void* QrbJql120::GetNodeHandle() {
    return dom_ ? static_cast<void*>(dom_->GetCurrentNodeHandle()) : nullptr;
}

void QrbJql120::ReleaseNodeHandle(void* handle) {
    if (dom_ && handle) dom_->ReleaseNodeHandle(static_cast<XmlNodeHandle>(handle));
}

bool QrbJql120::MoveToHandleNode(void* handle) {
    return dom_ && handle && dom_->MoveToHandleNode(static_cast<XmlNodeHandle>(handle)) == 1;
}

bool QrbJql120::AppendNodeCopy(void* handle, bool deep) {
    return dom_ && handle && dom_->AppendNodeCopy(static_cast<XmlNodeHandle>(handle), deep ? 1 : 0) == 1;
}

bool QrbJql120::LoadSettings(const fs::path& path) {
    std::error_code ec;
    if (path.empty() || !fs::exists(fs::status(path, ec))) return false;
    if (!LoadXmlJql(path)) return false;
    if (!IsNode("ORLO_JQL")) return false;
    JqlSliceSettings& s = slice_settings;
    s.created_by.clear();
    if (GotoNode(fs::path("/ORLO_JQL") / "Data" / "CreatedBy", false)) {
        std::string name;
        if (GetNodeTxt(name, "name") && !name.empty()) s.created_by = name;
    }
    // A grid without the mapper block still counts as read. Only the creator is then fresh; the
    // other settings keep what they held before the call.
    if (!GotoNode(fs::path("/ORLO_JQL") / "VADRO_Mapper_Settings", false)) return true;

    s.depth_limit_m = 0.0;
    s.slice_sensitivity = 100;
    s.contrast = 0;
    s.colour_map.clear();
    s.gain_mode = 0;
    std::string text;
    if (ChildNode("Cross-Section", Find)) {
        if (GetSubNodeText(text, "Depth_Limit", nullptr) && !text.empty()) {
            std::string unit;
            GetSubNodeText(unit, "Depth_Limit", "units");
            const double value = Orlo::NumberText::ToDouble(text);
            s.depth_limit_m = unit == "ft" ? Convert(value, UNIT_TYPE::FOOT, UNIT_TYPE::METER, -1) : value;
        }
        if (GetSubNodeText(text, "Slice_Sensitivity", nullptr))
            s.slice_sensitivity = static_cast<int>(Orlo::NumberText::ToDouble(text));
        if (GetSubNodeText(text, "Contrast", nullptr))
            s.contrast = static_cast<int>(Orlo::NumberText::ToDouble(text));
        if (GetSubNodeText(text, "Colour_Map", nullptr) && !text.empty()) s.colour_map = text;
        // The mode stays 0 unless Gain is Y and User_Gain is L or U. L with Gain_Level 3 gives 1 +
        // 3 = 4, L without a level gives 1, and U gives 13.
        if (GetSubNodeText(text, "Gain", nullptr) && text == "Y") {
            s.gain_mode = 0;
            std::string kind;
            if (GetSubNodeText(kind, "User_Gain", nullptr) && !kind.empty()) {
                if (kind == "L") {
                    s.gain_mode = 1;
                    if (GetSubNodeText(text, "Gain_Level", nullptr) && !text.empty())
                        s.gain_mode = 1 + Orlo::NumberText::ToInt32(text);
                } else if (kind == "U") {
                    s.gain_mode = 13;
                }
                const char* const names[3] = {"Media_Attenuation", "Start_Gain", "Maximum_Gain"};
                // All three values need text for either kind of gain: one missing value puts the
                // mode back to 0.
                for (int i = 0; i < 3; ++i) {
                    if (GetSubNodeText(text, names[i], nullptr) && !text.empty())
                        s.gain_values[i] = Orlo::NumberText::ToDouble(text);
                    else
                        s.gain_mode = 0;
                }
            }
        }
        ParentNode(nullptr);
    }
    if (ChildNode("Processing", Find)) {
        if (GetSubNodeText(text, "GPRVelocity", nullptr)) {
            s.velocity_m_per_ns = 0.1;
            if (!text.empty()) {
                std::string unit;
                GetSubNodeText(unit, "GPRVelocity", "units");
                const double value = Orlo::NumberText::ToDouble(text);
                // The default differs from that of the depth limit, where any unit but ft means
                // metres: here any unit but m/ns is taken as feet per nanosecond, so 0.33 becomes
                // about 0.1.
                s.velocity_m_per_ns =
                    unit == "m/ns" ? value : Convert(value, UNIT_TYPE::FOOT, UNIT_TYPE::METER, -1);
                if (s.velocity_m_per_ns == 0.0) s.velocity_m_per_ns = 0.1;
            }
        } else if (ChildNode("GPRVelocity", Find)) {  // present without text
            s.velocity_m_per_ns = 0.1;
            ParentNode(nullptr);
        }
        // The two flags differ when their element is absent: background subtraction stays on
        // unless text other than Y is found, and slicing by time stays off unless the text is Y.
        s.background_subtraction = true;
        if (GetSubNodeText(text, "BackgroundSubtraction", nullptr) && text != "Y")
            s.background_subtraction = false;
        s.slice_by_time = GetSubNodeText(text, "SliceByTime", nullptr) && text == "Y";
        ParentNode(nullptr);
    }
    // This looks for a child of the mapper block itself, so it depends on the climbs after the two
    // sections.
    if (s.created_by.empty() && ChildNode("CreatedBy", Find)) {
        std::string name;
        if (GetNodeTxt(name, "name") && !name.empty()) s.created_by = name;
        ParentNode(nullptr);
    }
    return true;
}

// The edits happen in memory and the target is written only at the end, so an early false or an
// exception leaves it unwritten. Reducing comes before renaming because it looks for the old name:
// with linesets A and B, keeping A and renaming it to C writes C alone.
bool QrbJql120::CreateSingleLinesetJql(const fs::path& destination, const fs::path& source,
                                       std::string lineset, std::string new_name, std::string prefix) {
    QrbJql120 document;
    document.Load(source);
    if (!lineset.empty()) {
        document.MakeSingleLineSet(lineset.c_str());
        if (!new_name.empty() && !document.RenameLineSet(lineset.c_str(), new_name.c_str())) return false;
    } else if (!new_name.empty()) {
        // The lines that stand directly in Data, alone, become the lineset of the new name: the slice
        // viewer reads only lines of a LineSet, and a later rename keeps the lineset of that name.
        document.MakeSingleLineSet("");
        if (!document.GatherLooseLines(new_name)) return false;
    }
    if (!prefix.empty() && !document.PrefixDataPath(prefix.c_str())) return false;
    const std::string target = destination.empty() ? source.string() : destination.string();
    return document.Save(target.c_str());
}

}  // namespace Orlo
