#pragma once
// A generated grid opened as the slice viewer opens one: its data block, the recording document with
// settings that slice, and a manager over line set 0.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "apps/slice_viewer/slices/processed_line_mng.h"
#include "apps/slice_viewer/slices/tests/recording_document.h"
#include "apps/slice_viewer/slices/tests/slice_grid.h"
#include "gridfile/blocks/jql_data_block_interface.h"
#include "gridfile/jql_xml_file.h"
#include "testing/scratch_dir.h"

namespace Orlo::Kordel::Testing {

inline const Enum<UNIT_TYPE> kMetresPerNs(int32_t(UNIT_TYPE::METER) << 16 | int32_t(UNIT_TYPE::NANOSECOND));

/// Every step off, velocity 0.1 m/ns, slices of 0.25 m to 1 m at a 0.1 m resolution; caching on.
inline SProcessParams PlainParams() {
    SProcessParams p;
    p.sliceProcessing = true;
    p.gprVelocity = SMeasure(0.1, kMetresPerNs);
    p.sliceResolution = SMeasure(0.1, UNIT_TYPE::METER);
    p.sliceThickness = SMeasure(0.25, UNIT_TYPE::METER);
    p.maxSliceDepth = SMeasure(1.0, UNIT_TYPE::METER);
    return p;
}

struct OpenGrid {
    /// The grid goes into the scratch folder, or into a folder `below` it when given.
    explicit OpenGrid(const Grid& grid, const std::string& below = "") : dir("kordel") {
        std::filesystem::create_directories(dir.path() / below);
        path = WriteGrid(dir.path() / below, grid);
        doc.settings.process = PlainParams();
    }
    /// Reads the grid file and loads the manager's lines; the load's error text, empty on success.
    std::string Load() {
        if (file.Initialize(path.string()) != 1) return "grid file not read";
        std::string messages;
        auto iface = CJqlDataBlockInterface::CreateAndInit(&file, 0, &messages);
        block.reset(dynamic_cast<CJqlDataBlockInterface_V110*>(iface.release()));
        if (!block) return "no data block: " + messages;
        mng = std::make_unique<CProcessedLineMng>(&doc, block.get(), 0);
        std::string error;
        if (!mng->LoadDataSet(path, error)) return error.empty() ? "failed" : error;
        mng->DoInitialSetup();
        return {};
    }
    CProcessedGridLine& X(int i) { return *mng->GetProcessedLine(i, 2); }
    CProcessedGridLine& Y(int i) { return *mng->GetProcessedLine(i, 3); }

    Orlo::Testing::ScratchDir dir;
    std::filesystem::path path;
    RecordingDocument doc;
    CJQLXmlFile file;
    std::unique_ptr<CJqlDataBlockInterface_V110> block;
    std::unique_ptr<CProcessedLineMng> mng;
};

/// The buffer's bytes, row after row as it lies in memory.
inline std::string Bytes(const ClvrDataPtr* p) {
    return p ? std::string(static_cast<const char*>(p->block->memory), size_t(p->block->size))
             : std::string();
}

}  // namespace Orlo::Kordel::Testing
