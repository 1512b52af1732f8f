#pragma once
// Queries over a grid file's Data block by integer addresses (LineSet, line, extension, file slot), and
// access to its SiteDefinition. Every answer is copied into a caller's record.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gridfile/blocks/jql_data_block.h"
#include "gridfile/blocks/jql_site_definition.h"
#include "gridfile/jql_xml_file.h"

namespace Orlo {

/// The query interface over a Data block; made by CreateAndInit.
class CJqlDataBlockInterface {
public:
    using SPosition = CJqlDataBlock_V110::CDataFile::SPosition;
    using SFidComment = CJqlDataBlock_V110::CDataFile::SFidComment;

    /// A line as a walk finds it; set is -2 for a line outside every LineSet.
    struct SLineInfo {
        std::string name;
        ELineType type = 0;
        double startX = 0.0, endX = 0.0, startY = 0.0, endY = 0.0;
        double positionCount = 0.0;
        char direction = 'N';
        std::int32_t index = 0;
        std::int32_t set = 0;
    };
    /// A file slot; positions point into the block and live as long as the interface.
    struct SFileInfo {
        std::string path;
        const SPosition* positions = nullptr;
        std::int32_t positionCount = 0;
        std::string extension;
        ELineType lineType = 0;
        double odometerStart = 0.0, odometerEnd = 0.0, odometerStep = 0.0;
        std::int32_t dim0 = 0, dim1 = 0, dim2 = 0;
        const CJqlSettingsBlock_V110* settings = nullptr;
    };
    struct LineInfo {
        std::int32_t index = 0;
        std::string name;
        std::int32_t extensionCount = 0;
        CReferenceConverter* converter = nullptr;
        double lateralOffset = 0.0;
    };
    struct ExtensionInfo {
        std::int32_t index = 0;
        std::string name;
        std::int32_t fileCount = 0;
    };
    struct FileInfo {
        std::string name, directory, extension;
        double odometerStart = 0.0, odometerEnd = 0.0, odometerStep = 0.0;
        const CJqlSettingsBlock_V110* settings = nullptr;
        std::int32_t dim0 = 0, dim1 = 0, dim2 = 0;
    };
    struct SLineSetInfo {
        std::string name;
        std::int32_t index = 0;
        double offsetX = 0.0, offsetY = 0.0, offsetZ = 0.0;
        double spare1 = 0.0, spare2 = 0.0, spare3 = 0.0;
        double scale = 1.0, rotation = 0.0, spare4 = 0.0;
    };

    CJqlDataBlockInterface() = default;
    CJqlDataBlockInterface(const CJqlDataBlockInterface&) = delete;
    CJqlDataBlockInterface& operator=(const CJqlDataBlockInterface&) = delete;
    virtual ~CJqlDataBlockInterface() = default;

    /// Reads the file's Data block. Null when there is none or the reader fails. Messages go to errors
    /// (when given) and, with showErrors, to the cursor's messenger. Leaves one position pushed on the
    /// cursor for the caller to pop.
    static std::unique_ptr<CJqlDataBlockInterface> CreateAndInit(CJQLXmlFile* file, int showErrors,
                                                                 std::string* errors);

    virtual std::string GetDataDir() const = 0;
    virtual int GetNumLines(int set, int type) const = 0;
    virtual int GetLineInfo(int index, LineInfo& info) const = 0;
    virtual int GetExtensionInfo(int index, int extension, ExtensionInfo& info) const = 0;
    virtual int GetExtensionInfo(int index, const std::string& extension, ExtensionInfo& info) const = 0;
    virtual int GetFileInfo(int index, int extension, int slot, FileInfo& info) const = 0;
    virtual int GetFileInfo(int index, const std::string& extension, int slot, FileInfo& info) const = 0;
    virtual int GetLine(SLineInfo& info, int line, int set, int type, int order) const = 0;
    virtual int GetLineSet(SLineSetInfo& info, int set) const = 0;
    virtual int GetSetCount() const = 0;

protected:
    virtual int Initialize(CJQLXmlFile* file, std::string& messages) = 0;
};

/// The version 1.1 query interface; owns the data block it reads.
class CJqlDataBlockInterface_V110 : public CJqlDataBlockInterface {
public:
    CJqlDataBlockInterface_V110() = default;
    ~CJqlDataBlockInterface_V110() override = default;

    /// The settings factory of the reader: null when the Settings element cannot be read.
    static std::unique_ptr<CJqlSettingsBlock_V110> CreateSettings(CJQLXmlFile* file, std::string& messages);
    void SetStepSizeTolerance(double metres) { block_.SetStepSizeTolerance(metres); }
    /// Sort predicate: a's lateral offset below b's.
    static int CompareLines(const LineInfo& a, const LineInfo& b);
    /// The name, upper-cased, holds "DT1".
    static bool IsGPRData(std::string name);

    std::string GetDataDir() const override { return block_.m_DataDir; }
    int GetSetCount() const override { return static_cast<int>(block_.m_LineSets.size()); }
    int GetLineSet(SLineSetInfo& info, int set) const override;
    int GetNumLines(int set, int type) const override;
    /// order 2 main lists, any other value the positional ones.
    int GetFileCount(int line, int set, int type, int order) const;
    /// order 2 main, 1 positional; 1 found, 0 not, -1 bad argument.
    int GetLineInfo(SLineInfo& info, int line, int type, int set, int order) const;
    /// order 1 main, any other value positional; 0 also for a negative line.
    int GetLine(SLineInfo& info, int line, int set, int type, int order) const override;
    int GetLineAddress(int* line, int* type, int* set, int order) const;
    int GetFileInfo(SFileInfo& info, int file, int line, int type, int set, int order) const;
    /// The running slot count (1 or more) when found, 0 not found, -1 bad argument.
    int GetFileAddress(int* file, int* line, int* type, int* set, int order) const;
    bool GetFidComment(SFidComment& fid, int set, int line, int file, int fidIndex, int type,
                       int order) const;

    int GetLineInfo(int index, LineInfo& info) const override;
    int GetExtensionInfo(int index, int extension, ExtensionInfo& info) const override;
    int GetExtensionInfo(int index, const std::string& extension, ExtensionInfo& info) const override;
    int GetFileInfo(int index, int extension, int slot, FileInfo& info) const override;
    int GetFileInfo(int index, const std::string& extension, int slot, FileInfo& info) const override;

    const CJqlDataBlock_V110& Block() const { return block_; }

protected:
    int Initialize(CJQLXmlFile* file, std::string& messages) override;

private:
    using CLine = CJqlDataBlock_V110::CLine;
    template <typename Visit>
    void Walk(int set, int type, bool mainLists, bool onlyFirstSet, Visit visit) const;
    const CLine* FindLine(int line, int set, int type, bool mainLists, int* listIndex, int* lineSet,
                          bool onlyFirstSet = false) const;
    const CLine* TopLine(int index) const;
    /// Makes the per-list index of lines by type, after the block is read.
    void IndexLines();

    CJqlDataBlock_V110 block_;
    /// For each level (the line sets, then the lines outside every set), for its main and its positional
    /// list, the list positions of the lines of each type 0..3: a query for the n-th line of a type is
    /// answered without walking the lines before it, so asking for every line in turn stays linear.
    struct SLevelIndex {
        std::vector<int> byType[2][4];
    };
    std::vector<SLevelIndex> index_;
};

/// Access to a grid file's SiteDefinition and CreatedBy blocks.
class CJqlInterface {
public:
    explicit CJqlInterface(CJQLXmlFile* cursor) : file_(cursor) {}
    CJqlInterface(const CJqlInterface&) = default;
    CJqlInterface& operator=(const CJqlInterface&) = default;
    virtual ~CJqlInterface() = default;

    /// Null when the cursor is null or has no root. Warnings go to the cursor's messenger.
    static std::unique_ptr<CJqlInterface> CreateAndInit(CJQLXmlFile* file);
    int GetCreatedByBlock(SCreatedBy* records, int count) { return file_->GetCreatedByBlock(records, count); }

    /// The cursor on the root's first child of that name (any child for an empty name), or null.
    virtual CJQLXmlFile* GotoBlock(const std::string& name) = 0;
    virtual CSiteDefinition* GetSiteDefinition() = 0;
    virtual int LoadSiteDefinition(std::string& messages) = 0;

protected:
    CJQLXmlFile* file_;
};

class CJqlInterface_V110 : public CJqlInterface {
public:
    explicit CJqlInterface_V110(CJQLXmlFile* cursor) : CJqlInterface(cursor) {}
    CJQLXmlFile* GotoBlock(const std::string& name) override;
    CSiteDefinition* GetSiteDefinition() override { return &site_; }
    /// Reads the first SiteDefinition child of where the cursor stands; always 1.
    int LoadSiteDefinition(std::string& messages) override;

private:
    CSiteDefinition site_;
};

void JQLDataBlockInterfaceRM_GetVerStr(char* buffer, int size);
void JQLInterface_GetVerStr(char* buffer, int size);

}  // namespace Orlo
