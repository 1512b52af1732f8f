#pragma once
// Everything of a DXF drawing before its entities: the HEADER section with the variables the drawing
// adds, the TABLES (viewport, line types, layers, text style, view, UCS, application id, dimension style,
// block records) and the BLOCKS section; and the drawing's layers with their styles.

#include <dxflib/dl_attributes.h>
#include <dxflib/dl_codes.h>
#include <dxflib/dl_entities.h>

#include <any>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "database/records/lines/line_settings.h"

class DL_Dxf;

namespace Orlo {

class CadWriter;

/// The style of one DXF layer: its table entry, its attributes (colour, line weight, line type), the
/// style record it was made from and whether its entities are written with z = 0.
struct DrawStyle {
    explicit DrawStyle(const std::string& name);

    DL_LayerData layer;
    DL_Attributes attributes;
    Orlo::DB::SLineSettings settings;
    bool flatten = false;
};

/// The header and tables of one DXF drawing (release AC1015).
class CadHeader {
public:
    CadHeader();
    CadHeader(const CadHeader&) = delete;
    CadHeader& operator=(const CadHeader&) = delete;
    ~CadHeader();

    /// The header variables a drawing may hold, with the group code of each value.
    static const std::map<std::string, int>& VariableCodes();
    /// The DXF colour number of a colour with red in the lowest byte, then green, then blue.
    static int ColorConvert(uint32_t colour);
    /// The name a layer is written under: in the Windows code page of the drawing, line breaks dropped,
    /// characters that CAD programs refuse (or the code page lacks) replaced by '_', never empty.
    static std::string LayerNameFor(const std::string& name);

    bool LayerExists(const std::string& name) const;
    /// The style record of the layer; a name that is no layer, or a built-in layer, gives an empty record.
    const Orlo::DB::SLineSettings& GetSettings(std::string name) const;
    /// Whether the layer's entities get z = 0; false for a name that is no layer.
    bool Flatten(std::string name) const;
    /// The name under which a layer of that name is (or would be) written.
    std::string WrittenLayerName(const std::string& name) const;
    const std::vector<std::pair<std::string, std::any>>& Variables() const { return variables_; }

protected:
    void AddVariable(std::string name, std::any value);
    /// Adds a layer made from a style record unless a layer of that name exists.
    void AddLayer(std::string name, Orlo::DB::SLineSettings settings, bool flatten);
    /// Creates the file (through a temporary file) and writes HEADER, TABLES and BLOCKS; the open writer,
    /// or null with the reason in `error`. A failure leaves no file behind.
    std::unique_ptr<CadWriter> Write(DL_Dxf& dxf, std::filesystem::path path, std::string& error,
                                     std::size_t failAfter);
    void Clear();

    int version_ = DL_Codes::AC1015;
    std::vector<std::pair<std::string, std::any>> variables_;
    std::map<std::string, DrawStyle> layers_;
    /// Names as the callers give them, to the names the layers are written under.
    std::map<std::string, std::string> layerNames_;

private:
    /// The layer of a name as the callers give it, else a layer of exactly that name (a built-in one).
    std::map<std::string, DrawStyle>::const_iterator FindLayer(const std::string& name) const;
    int WriteVariables(DL_Dxf& dxf, CadWriter& writer);
    int WriteLineTypes(DL_Dxf& dxf, CadWriter& writer);
    int WriteLayers(DL_Dxf& dxf, CadWriter& writer);
    void AddLayer(const std::string& name, DrawStyle style);
};

}  // namespace Orlo
