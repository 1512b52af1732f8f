#pragma once
// The grid file cursor: one grid project document, a current node, a stack of saved positions, and the
// typed readers and writers of values held in attributes or node texts.

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "gridfile/blocks/jql_settings_block.h"
#include "gridfile/jql_date_time.h"
#include "platform/xml/xml_dom.h"
#include "utils/core/interfaces/i_messenger.h"
#include "utils/core/units/measure.h"

namespace Orlo {

class GprParam;

/// A creation or modification record of a grid file block (CreatedBy or ModifiedBy).
struct SCreatedBy {
    std::string name;
    std::string version;
    std::string DIP;
    SJqlDateTime time;
    std::string comment;
};

/// The cursor through which grid project files are read and written. Not copyable: it owns its
/// document and node handles.
class CJQLXmlFile {
public:
    /// A block version: three integers and the text they came from.
    struct SVersion {
        int major = 0;
        int minor = 0;
        int revision = 0;
        std::string text;
    };
    /// One Process element.
    struct SProcess {
        std::uint32_t operationUID = 0;
        std::string implementation;
        std::string version;
        std::string DIP;
        int buffer = 0;
        short ID = 0;
    };
    /// One Component element with its optional Sensor.
    struct SComponent {
        std::string name;
        std::string version;
        std::string SN;
        std::uint32_t typeUID = 0;
        int status = 0;
        int sensorID = 0;
    };

    /// The messenger shows the load failure; an empty one keeps the cursor silent.
    explicit CJQLXmlFile(MessengerPtr messenger = {});
    virtual ~CJQLXmlFile();
    CJQLXmlFile(const CJQLXmlFile&) = delete;
    CJQLXmlFile& operator=(const CJQLXmlFile&) = delete;

    void SetMessenger(MessengerPtr messenger) { messenger_ = std::move(messenger); }
    /// Where the readers of this file show their messages; may be empty.
    const MessengerPtr& GetMessenger() const { return messenger_; }

    /// Discards the saved positions and the document, then loads the file: 1 loaded, 0 not (a warning
    /// goes to the messenger and an empty document stays).
    int Initialize(const std::string& path);
    /// 0 saved, 201 no path, 202 not writable, -200 write failed. A non-empty path becomes the cursor's.
    int Save(const std::string& path);
    const std::string& GetFilePathName() const { return strFilePathName_; }
    void SetFilePathName(const std::string& path) { strFilePathName_ = path; }
    /// The document, for the XmlDom_ functions; null before Initialize.
    XmlDomHandle GetFileHnd() const { return hXmlDom_.get(); }
    int GetMaxTxtSz() const { return nMaxTxtSz_; }
    /// The exchange area of the reads (holds the last value read).
    char* GetPtrTmpTxt() { return pTmpTxt_.data(); }

    int GotoRootNode();
    int GotoParentNode();
    /// The index-th (from 0) child of that name; an empty name takes the first child of any kind.
    /// When there are fewer, the cursor comes back to where it started and the result is 0.
    int GotoChildNode(const std::string& name, int index = 0);
    int GotoNextSibling();
    int GotoNextSibling(const std::string& name);

    void PushPosition();
    int GotoTopPosition();
    int PopPosition();
    XmlNodeHandle GetCurrentNodeHandle();
    void MoveToHandleNode(XmlNodeHandle handle);
    void ReleaseNodeHandle(XmlNodeHandle handle);

    // Reads: a value longer than GetMaxTxtSz() - 1 characters cannot be read (the read answers 0).
    int GetNodeName(std::string& name);
    int GetNodeText(std::string& text);
    /// In: the attribute's name; out: its value. On failure the string keeps the name.
    int GetNodeAttribute(std::string& nameInValueOut);
    int GetSubNodeText(std::string& childNameInTextOut, int index = 0);
    int GetSubNodeAttribute(std::string& nameInValueOut, const std::string& childName, int index = 0);

    /// Replaces the first text child; appends one when the node has no text child at all.
    int SetNodeText(const std::string& text);
    int SetNodeAttribute(const std::string& name, const std::string& value);
    int SetSubNodeText(const std::string& childName, const std::string& text, int index = 0);
    int SetSubNodeAttribute(const std::string& childName, const std::string& name, const std::string& value,
                            int index = 0);
    int AppendChildNode(const std::string& name);
    int AppendTextChildNode(const std::string& text);
    int RemoveCurrentNode();

    /// Compares the current node's "version" with the given one (which then holds the node's version):
    /// each component -1 older, 0 equal, +1 newer; overall from the most significant difference.
    int NodeVersionCompatibility(std::string& version, int& overall, int& major, int& minor, int& revision);
    static void JQLVersionToNum(const std::string& text, SVersion& version);
    static std::string JQLVersionToStr(const SVersion& version);

    /// Reads the Process element at the cursor; 1 when every attribute read and buffer is Y or N.
    int GetProcess(SProcess* process);
    /// Reads the Component element at the cursor; with a Sensor child the cursor stays on the Sensor.
    int GetComponent(SComponent* component);
    /// Reads a CreatedBy block: record 0 the creation, then its ModifiedBy children oldest first, at most
    /// count records in all. Returns the number filled, 0 when there is no CreatedBy element.
    int GetCreatedByBlock(SCreatedBy* records, int count);

    // Writing new grid files.
    /// Result of CreateNewFile_V110 when the document could not be built (a sensor file without an
    /// odometer, a document error): the messenger was told why and nothing was saved.
    static constexpr int kNewFileNotBuilt = -1;
    /// Replaces the document with a new grid file made from the selected line files (full paths; .DT1
    /// with their .HD beside them, and .SEN sensor files) and saves it. The data folder, when given,
    /// ends with a separator; otherwise it is the first file's folder. A non-empty path becomes the
    /// cursor's. Returns the save's code (0 saved, 201, 202, -200), 1 for an empty selection (nothing
    /// saved), or kNewFileNotBuilt. The line offset, when the files belong to several lines, comes from
    /// AskLineOffset.
    int CreateNewFile_V110(const std::string& path, const SCreatedBy& record,
                           const std::vector<std::string>& files, const char* dataFolder = nullptr);
    /// Appends a Settings element made from the header to the current element, which stays current. A
    /// step size of 0 takes the header's. Always 1.
    int WriteSettingsBlock_V110(const GprParam& header, double stepSize);
    /// The settings record of a header (antenna positions in metres); the cursor is not used.
    std::unique_ptr<CJqlSettingsBlock_V110> LoadSettings110FromHd(const GprParam& header) const;
    /// Appends a CreatedBy record to the current element: 1, or 0 when it already has one (or there is
    /// no document). The cursor stays where it was.
    int AppendCreatedByBlock(const SCreatedBy& record);
    /// Appends a ModifiedBy record to the current CreatedBy element, or to the current element's first
    /// CreatedBy: 1, or 0 when there is neither. The cursor stays where it was.
    int AppendModifiedByBlock(const SCreatedBy& record);

protected:
    int Uninitialize();

    // Writing new grid files: the steps of CreateNewFile_V110.
    /// The SiteDefinition element under the root, dated from the header at that path; the cursor ends on
    /// the root. Always 1.
    int WriteSiteDefinition(const SCreatedBy& record, const std::string& headerPath);
    /// The Data element with one Line per line number; the cursor ends on the root. 1; throws CError
    /// when a sensor file holds no odometer.
    int WriteDataBlock_V110(const SCreatedBy& record, const std::vector<std::string>& files,
                            const std::string& dataFolder);
    /// The Odometer of a sensor file: 1 read (an absent start or end leaves that value, absent units
    /// give "units"), 0 when the file cannot be read or has no Odometer.
    static int GetSenOdometer(const std::string& path, double& start, double& end, std::string& units);

private:
    CXmlDom& Dom() const;
    void DiscardPositions();
    // Copies a value through the scratch buffer; 0 when there is none or it does not fit.
    int ReadThrough(const std::optional<std::string>& value, std::string& out);
    void ReadCreatedBy(SCreatedBy& record, bool withComment);

    SVersion version_;
    std::vector<char> pTmpTxt_;
    int nMaxTxtSz_ = 256;
    std::unique_ptr<CXmlDom> hXmlDom_;
    std::string strFilePathName_;
    std::deque<XmlNodeHandle> positions_;
    MessengerPtr messenger_;
};

/// The banner of the cursor layer, with the banner copy rule.
void JQLXmlFile_GetVerStr(char* buffer, int size);

/// Typed values of the current node: an attribute of the given name, or the node's text when the name is
/// null. Reads of numbers whose text converts to zero succeed only when the text holds a '0'.
class CJQLNodeValue {
public:
    virtual ~CJQLNodeValue() = default;

    static int Get(std::string& value, CJQLXmlFile* file, const char* attribute, int* error = nullptr);
    static int Get(std::int32_t& value, CJQLXmlFile* file, const char* attribute, int* error = nullptr);
    static int Get(std::uint32_t& value, CJQLXmlFile* file, const char* attribute, int* error = nullptr);
    static int Get(short& value, CJQLXmlFile* file, const char* attribute, int* error = nullptr);
    static int Get(std::int64_t& value, CJQLXmlFile* file, const char* attribute, int* error = nullptr);
    /// Always 1; the outcome is in m_bOk and the error flag.
    static int Get(double& value, CJQLXmlFile* file, const char* attribute, int* error = nullptr);
    /// Always 1; the outcome is in m_bOk and the error flag.
    static int Get(float& value, CJQLXmlFile* file, const char* attribute, int* error = nullptr);

    /// The identifier packed from the text.
    static int GetUID(std::uint32_t& value, CJQLXmlFile* file, const char* attribute, int* error = nullptr);

    static int Set(const std::string& value, CJQLXmlFile* file, const char* attribute, int* error = nullptr);
    static int Set(std::int32_t value, CJQLXmlFile* file, const char* attribute, int* error = nullptr);
    static int Set(std::uint32_t value, CJQLXmlFile* file, const char* attribute, int* error = nullptr);
    static int Set(std::int64_t value, CJQLXmlFile* file, const char* attribute, int* error = nullptr);
    static int Set(double value, CJQLXmlFile* file, const char* attribute, int* error = nullptr);
    /// The identifier's six letters.
    static int SetUID(std::uint32_t value, CJQLXmlFile* file, const char* attribute, int* error = nullptr);
    /// "%f" of the value; the unit is not written.
    static int Set(const SMeasure& value, CJQLXmlFile* file, const char* attribute, int* error = nullptr);

    /// The text of the last value read or written, and whether that operation succeeded.
    static inline std::string m_str;
    static inline int m_bOk = 0;

private:
    static void SetErrFlag(int* error);
    static bool ReadText(CJQLXmlFile* file, const char* attribute);
    static int WriteText(const std::string& text, CJQLXmlFile* file, const char* attribute, int* error);
    template <typename T, typename Convert>
    static int GetNumber(T& value, CJQLXmlFile* file, const char* attribute, int* error, Convert convert);
};

}  // namespace Orlo
