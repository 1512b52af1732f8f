#pragma once
// The grid document that callers create: the grid document's cursor over one XML document, the slice
// viewer's settings as the project library shows them, and the copy of a grid reduced to one lineset.

#include <array>
#include <filesystem>
#include <memory>
#include <string>

#include "gridfile/qrb_jql.h"
#include "utils/core/units/measure.h"

namespace Orlo {

class CXmlDom;

/// The slice viewer's settings of a grid, as LoadSettings reads them.
struct JqlSliceSettings {
    std::string created_by;
    double depth_limit_m = 0.0;
    std::string colour_map;
    int slice_sensitivity = 100;
    int contrast = 0;
    int gain_mode = 0;  ///< 0 no gain, 1 + level a fixed level, 13 the user's values
    std::array<double, 3> gain_values{0.0, 0.0, 0.0};  ///< media attenuation, start gain, maximum gain
    double velocity_m_per_ns = 0.1;
    bool background_subtraction = true;
    /// The slices are cut in two-way time (their spacing was handed over as depth at the velocity).
    bool slice_by_time = false;
};

/// The grid document over an XML document (the version written is "1.2.0"). Not copyable.
class QrbJql120 : public QrbJql {
public:
    QrbJql120();
    ~QrbJql120() override;

    /// The unit of the positions read: fixed by the first Position of each load.
    Enum<UNIT_TYPE> Units() const { return units_; }
    /// Reads the creator and the slice viewer's settings without building the index.
    bool LoadSettings(const std::filesystem::path& path);
    /// Writes a copy of `source` holding the one lineset (renamed when new_name is given), with data
    /// paths prefixed; over the source when destination is empty. An empty lineset names the lines that
    /// stand directly in Data; with a new name they are written as a LineSet of that name.
    static bool CreateSingleLinesetJql(const std::filesystem::path& destination,
                                       const std::filesystem::path& source, std::string lineset,
                                       std::string new_name, std::string prefix);

    bool Save(const char* file_name) override;
    bool LoadXmlJql(const std::filesystem::path& path) override;
    bool NextNode(bool& first, const char* name) override;
    bool ParentNode(const char* name) override;
    bool ChildNode(const char* name, EJqlQrbCreate how) override;
    bool GetNodeTxt(std::string& out, const char* attribute) override;
    bool SetNodeTxt(std::string value, const char* attribute) override;
    bool DataFileInfo(std::filesystem::path& out, int& seq) override;
    bool ModifyFileDirPath(bool reset, std::string part) override;
    bool PosInfo(JqlLinePos& out) override;
    void DeleteNode() override;
    void* GetNodeHandle() override;
    void ReleaseNodeHandle(void* handle) override;
    bool MoveToHandleNode(void* handle) override;
    bool AppendNodeCopy(void* handle, bool deep) override;

    JqlSliceSettings slice_settings;

private:
    std::unique_ptr<CXmlDom> dom_;
    Enum<UNIT_TYPE> units_{UNIT_TYPE::NONE};
};

}  // namespace Orlo
