#include "gridfile/qrb_jql120.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <system_error>

#include "utils/files/stored_path.h"
#include "platform/xml/xml_dom.h"

namespace fs = std::filesystem;

namespace Orlo {

QrbJql120::QrbJql120() = default;
QrbJql120::~QrbJql120() = default;

bool QrbJql120::Save(const char* file_name) {
    if (!dom) return false;
    const std::string target = file_name ? std::string(file_name) : jql_path.string();
    if (target.empty()) return false;
    return dom->SaveFile(target.c_str()) == kXmlSaved;
}

bool QrbJql120::LoadXmlJql(const fs::path& path) {
    dom.reset();
    auto fresh = std::make_unique<CXmlDom>();
    if (fresh->LoadFile(path.string().c_str()) != 1) return false;
    dom = std::move(fresh);
    units = UNIT_TYPE::NONE;
    return true;
}

bool QrbJql120::NextNode(bool& first, const char* name) {
    if (!dom || !name) return false;
    if (dom->MoveToFirstChildNode(name) == 1) {
        first = false;
        return true;
    }
    return dom->MoveToNextSiblingNode(name) == 1;
}

bool QrbJql120::ParentNode(const char* name) { return dom && dom->MoveToParentNode(name) == 1; }

bool QrbJql120::ChildNode(const char* name, EJqlQrbCreate how) {
    if (!dom || !name) return false;
    switch (how) {
        case Find:
            return dom->MoveToFirstChildNode(name) == 1;
        case FindOrAppend:
            return dom->MoveToFirstChildNode(name) == 1 || dom->AppendChildNode(name) == 1;
        case Append:
            return dom->AppendChildNode(name) == 1;
    }
    return false;
}

bool QrbJql120::GetNodeTxt(std::string& out, const char* attribute) {
    if (!dom) return false;
    // Values of any length are read whole: paths and comments may be long.
    std::optional<std::string> value = !attribute    ? dom->NodeText()
                                       : !*attribute ? dom->NodeName()
                                                     : dom->NodeAttribute(attribute);
    if (!value) return false;
    out = std::move(*value);
    return true;
}

bool QrbJql120::SetNodeTxt(std::string value, const char* attribute) {
    if (!dom) return false;
    if (attribute) return dom->SetNodeAttributeText(attribute, value.c_str()) == 1;
    if (dom->SetNodeText(value.c_str()) == 1) return true;
    return dom->AppendTextChildNode(value.c_str()) == 1;
}

bool QrbJql120::DataFileInfo(fs::path& out, int& seq) {
    if (!dom) return false;
    std::string text, name, ext;
    if (!GetNodeTxt(text, "seq")) return false;
    seq = std::atoi(text.c_str());
    if (!GetNodeTxt(name, "name") || !GetNodeTxt(ext, "ext")) return false;
    std::string folder;
    GetSubNodeText(folder, "FileDirPath", nullptr);
    const fs::path file = StoredToNative(name + "." + ext);
    out = folder.empty() ? file : StoredToNative(folder) / file;
    return true;
}

bool QrbJql120::ModifyFileDirPath(bool reset, std::string part) {
    if (!dom || (!reset && part.empty())) return false;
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
    if (!dom) return false;
    std::string text;
    if (!GetNodeTxt(text, "units")) return false;
    const Enum<UNIT_TYPE> unit = CMeasure::StringToUnit(text, false);
    if (units == UNIT_TYPE::NONE) units = unit;
    double factor = 1.0;
    CMeasure::GetConversionFactor(unit, units, factor);
    const double scale = unit != units ? factor : 1.0;
    if (!GetNodeTxt(text, "X")) return false;
    out.X(std::atof(text.c_str()) * scale, UNIT_TYPE::METER);
    if (!GetNodeTxt(text, "Y")) return false;
    out.Y(std::atof(text.c_str()) * scale, UNIT_TYPE::METER);
    if (!GetNodeTxt(text, "Z")) return false;
    out.Z(text == "NA" ? std::numeric_limits<double>::quiet_NaN() : std::atof(text.c_str()) * scale,
          UNIT_TYPE::METER);
    if (!GetNodeTxt(text, "normalized_file_pos")) return false;
    const double along = std::atof(text.c_str());
    out.normalized_file_pos = along >= 0.0 && along <= 1.0 ? along : 0.0;
    return true;
}

void QrbJql120::DeleteNode() {
    if (dom) dom->RemoveCurrentNode();
}

void* QrbJql120::GetNodeHandle() { return dom ? static_cast<void*>(dom->GetCurrentNodeHandle()) : nullptr; }

void QrbJql120::ReleaseNodeHandle(void* handle) {
    if (dom && handle) dom->ReleaseNodeHandle(static_cast<XmlNodeHandle>(handle));
}

bool QrbJql120::MoveToHandleNode(void* handle) {
    return dom && handle && dom->MoveToHandleNode(static_cast<XmlNodeHandle>(handle)) == 1;
}

bool QrbJql120::AppendNodeCopy(void* handle, bool deep) {
    return dom && handle && dom->AppendNodeCopy(static_cast<XmlNodeHandle>(handle), deep ? 1 : 0) == 1;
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
            const double value = std::atof(text.c_str());
            s.depth_limit_m = unit == "ft" ? Convert(value, UNIT_TYPE::FOOT, UNIT_TYPE::METER, -1) : value;
        }
        if (GetSubNodeText(text, "Slice_Sensitivity", nullptr))
            s.slice_sensitivity = static_cast<int>(std::atof(text.c_str()));
        if (GetSubNodeText(text, "Contrast", nullptr)) s.contrast = static_cast<int>(std::atof(text.c_str()));
        if (GetSubNodeText(text, "Colour_Map", nullptr) && !text.empty()) s.colour_map = text;
        if (GetSubNodeText(text, "Gain", nullptr) && text == "Y") {
            s.gain_mode = 0;
            std::string kind;
            if (GetSubNodeText(kind, "User_Gain", nullptr) && !kind.empty()) {
                if (kind == "L") {
                    s.gain_mode = 1;
                    if (GetSubNodeText(text, "Gain_Level", nullptr) && !text.empty())
                        s.gain_mode = 1 + std::atoi(text.c_str());
                } else if (kind == "U") {
                    s.gain_mode = 13;
                }
                const char* const names[3] = {"Media_Attenuation", "Start_Gain", "Maximum_Gain"};
                for (int i = 0; i < 3; ++i) {
                    if (GetSubNodeText(text, names[i], nullptr) && !text.empty())
                        s.gain_values[i] = std::atof(text.c_str());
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
                const double value = std::atof(text.c_str());
                s.velocity_m_per_ns = unit == "m/ns" ? value : Convert(value, UNIT_TYPE::FOOT, UNIT_TYPE::METER, -1);
                if (s.velocity_m_per_ns == 0.0) s.velocity_m_per_ns = 0.1;
            }
        } else if (ChildNode("GPRVelocity", Find)) {  // present without text
            s.velocity_m_per_ns = 0.1;
            ParentNode(nullptr);
        }
        s.background_subtraction = true;
        if (GetSubNodeText(text, "BackgroundSubtraction", nullptr) && text != "Y") s.background_subtraction = false;
        ParentNode(nullptr);
    }
    if (s.created_by.empty() && ChildNode("CreatedBy", Find)) {
        std::string name;
        if (GetNodeTxt(name, "name") && !name.empty()) s.created_by = name;
        ParentNode(nullptr);
    }
    return true;
}

bool QrbJql120::CreateSingleLinesetJql(const fs::path& destination, const fs::path& source, std::string lineset,
                                       std::string new_name, std::string prefix) {
    QrbJql120 document;
    document.Load(source);
    if (!lineset.empty()) {
        document.MakeSingleLineSet(lineset.c_str());
        if (!new_name.empty() && !document.RenameLineSet(lineset.c_str(), new_name.c_str())) return false;
    }
    if (!prefix.empty() && !document.PrefixDataPath(prefix.c_str())) return false;
    const std::string target = destination.empty() ? source.string() : destination.string();
    return document.Save(target.c_str());
}

}  // namespace Orlo
