#pragma once
// The Data element of a grid project file in memory: linesets, lines, extension groups and data files,
// each data file with the settings block in force for it, and each line summarised (type, extent,
// direction) and ordered for the query interface.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gridfile/blocks/jql_settings_block.h"
#include "gridfile/reference_converter.h"
#include "utils/core/units/measure.h"

namespace Orlo {

class CJQLXmlFile;

/// The type of a grid line from its positions: 0 spread in X and Y, 2 along X, 3 along Y; -1 in
/// queries means every type.
using ELineType = std::int32_t;

/// The reader and model of a grid file's Data element (layout 1.1). Not copyable: it owns its lines.
class CJqlDataBlock_V110 {
public:
    /// Makes the settings block of the Settings element at the cursor, or null when it cannot be read.
    using CreateSettingsFn = std::unique_ptr<CJqlSettingsBlock_V110> (*)(CJQLXmlFile* file,
                                                                         std::string& messages);

    /// Sequence numbers above this are refused as an invalid file sequence: a number is a slot count.
    static constexpr int kMaxFileSequence = 100000;

    /// One DataFile element.
    class CDataFile {
    public:
        struct SPosition {
            double m_X = 0.0, m_Y = 0.0, m_Z = 0.0, m_NormalizedFilePos = 0.0;
            Enum<UNIT_TYPE> m_Units;
        };
        struct SFidComment {
            std::string m_Comment;
            double m_OdoDist = 0.0;
            char m_FileFlag = '\0';
            Enum<UNIT_TYPE> m_Units;
        };

        virtual ~CDataFile() = default;
        /// Reads the DataFile element at the cursor; 0 (with the error text appended) without Odometer.
        /// A missing DataSampleCnt is added to the document from the file's .hd header.
        int ReadFileBlock(CJQLXmlFile* file, std::string& messages);
        /// Equal odometer values, sequence, file type, settings block, folder and name.
        int operator==(const CDataFile& other) const;

        std::string m_Name;
        std::string m_Ext;
        std::uint32_t m_FileType = 0;
        int m_Seq = 0;
        std::string m_FileDirPath;
        double m_OdoStart = 0.0, m_OdoEnd = 0.0, m_OdoStep = 0.0;
        int m_Dim0 = 0, m_Dim1 = 0, m_Dim2 = 0;
        const CJqlSettingsBlock_V110* m_pSettings = nullptr;
        std::vector<SPosition> m_Positions;
        std::vector<int> m_SensorIDs;
        std::vector<SFidComment> m_FidComments;
    };

    /// The files of one line that share an extension, slot i holding sequence number i + 1.
    class CExtension {
    public:
        explicit CExtension(std::string name) : m_Name(std::move(name)) {}
        /// Stores the file in slot m_Seq - 1; -1 (and the file dropped) when the slot is taken.
        int AddFile(std::unique_ptr<CDataFile> file);
        /// Removes the slot (later ones move down) and trailing empty slots; the last occupied slot or -1.
        int RemoveFile(int slot);

        std::string m_Name;
        std::vector<std::unique_ptr<CDataFile>> m_Files;
    };

    /// One Line element.
    class CLine {
    public:
        struct SLinearRef {
            double m_OdoDist = 0.0, m_RefDist = 0.0, m_RefLateral = 0.0;
            Enum<UNIT_TYPE> m_Units;
        };

        CLine() = default;
        virtual ~CLine() = default;
        CLine(const CLine&) = delete;
        CLine& operator=(const CLine&) = delete;

        /// Name and linear references of the Line at the cursor; always 1.
        int ReadLineBlock(CJQLXmlFile* file, std::string& messages);
        /// Index of the group of that name (case ignored), -1 when none.
        int GetExtension(const std::string& name) const;
        /// Files the entry, joining a .hd and a .dt1 of the same file into one "HD+DT1" entry; the
        /// group's index, or -1 for an invalid sequence (the entry is dropped).
        int AddFile(std::unique_ptr<CDataFile> file);
        void ClearEmptyExtLists();

        std::string m_Name;
        ELineType m_LineType = 3;
        double m_StartX = 0.0, m_StartY = 0.0, m_EndX = 0.0, m_EndY = 0.0;
        double m_PositionCount = 0.0;
        int m_LineIndex = 0;
        char m_Direction = 'N';
        std::vector<SLinearRef> m_LinearRefs;
        std::vector<std::unique_ptr<CExtension>> m_Extensions;
        std::unique_ptr<CReferenceConverter> m_pRefConverter;
    };

    /// One LineSet element.
    struct CSetLines {
        std::string m_Name;
        int m_SetIndex = 0;
        std::vector<std::unique_ptr<CLine>> m_Lines;
        std::vector<CLine*> m_SortedLines;
    };

    CJqlDataBlock_V110() = default;
    virtual ~CJqlDataBlock_V110();
    CJqlDataBlock_V110(const CJqlDataBlock_V110&) = delete;
    CJqlDataBlock_V110& operator=(const CJqlDataBlock_V110&) = delete;

    /// Reads the Data element at the cursor: 1 done; 0 when the cursor is not on Data or the read
    /// failed (the reasons appended to messages).
    int ReadJqlDataBlock(CJQLXmlFile* file, std::string& messages);
    virtual int LoadDataLines(CJQLXmlFile* file, std::string& messages);
    /// Type, extent, position count and direction of every line; 0 (with the error text appended) when a
    /// line has no first position to start from.
    int PopulateLineStartandEnd(std::string& messages);
    /// a equals b, or differs by less than the tolerance in that unit.
    bool CheckStepSizeTolerance(double a, double b, Enum<UNIT_TYPE> unit) const;
    void SetStepSizeTolerance(double metres) { m_StepSizeTolerance = metres; }
    double GetStepSizeTolerance() const { return m_StepSizeTolerance; }

    CreateSettingsFn m_pfnCreateSettings = nullptr;
    std::string m_DataDir;
    std::vector<std::unique_ptr<CLine>> m_Lines;
    std::vector<CLine*> m_SortedLines;
    std::vector<std::unique_ptr<CJqlSettingsBlock_V110>> m_Settings;
    std::vector<std::unique_ptr<CSetLines>> m_LineSets;
    double m_StepSizeTolerance = 0.01;

private:
    bool LoadScopeSettings(CJQLXmlFile* file, std::string& messages,
                           std::vector<const CJqlSettingsBlock_V110*>& stack);
    int ReadLines(CJQLXmlFile* file, std::string& messages, std::vector<const CJqlSettingsBlock_V110*>& stack,
                  std::vector<std::unique_ptr<CLine>>& into);
    int SummariseLine(CLine& line, std::string& messages) const;
    void OrderLines();
};

/// The banner of the data block reader, cut to size - 1 characters and terminated.
void JQLDataBlock_GetVerStr(char* buffer, int size);

}  // namespace Orlo
