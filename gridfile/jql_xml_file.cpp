/*
 * Reads and writes a grid file's XML through a cursor kept by the document object, and converts
 * node texts and attributes to typed values. Initialize has to come before navigation, because Dom
 * throws while no document is held. The CJQLNodeValue getters and setters work through the file's
 * string methods, and string reads pass through one exchange buffer, pTmpTxt_. Saved positions
 * form a stack of node handles that must be released while their document still exists. In the
 * navigation and text methods 1 means success and 0 failure.
 */
#include "gridfile/jql_xml_file.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "utils/core/file_type.h"
#include "utils/core/units/number_text.h"

namespace Orlo {

namespace {
const char kBanner[] = "JQLXmlFile\t1.1.1.0\tVersion 1 Release 1\t2005-10-14";
}

void JQLXmlFile_GetVerStr(char* buffer, int size) {
    CopyVersionBanner(kBanner, buffer, size);
}

CJQLXmlFile::CJQLXmlFile(MessengerPtr messenger) : pTmpTxt_(256, '\0'), messenger_(std::move(messenger)) {
    JQLVersionToNum("1.1.0", version_);
}

CJQLXmlFile::~CJQLXmlFile() {
    // Runs in the destructor body, when hXmlDom_ is still alive and can take its handles back.
    DiscardPositions();
}

// Single access point to the document: methods that need one go through here, so use before
// Initialize or after Uninitialize ends in an exception and not in a null dereference.
CXmlDom& CJQLXmlFile::Dom() const {
    if (!hXmlDom_) throw CXmlDomError(kXmlPointerError, "The grid file cursor holds no document");
    return *hXmlDom_;
}

void CJQLXmlFile::DiscardPositions() {
    // PopPosition answers 0 once the stack is empty, which ends the loop.
    while (PopPosition() == 1) {
    }
}

int CJQLXmlFile::Uninitialize() {
    // Must precede the reset: PopPosition hands handles back only while hXmlDom_ is set.
    DiscardPositions();
    hXmlDom_.reset();
    return 1;
}

int CJQLXmlFile::Initialize(const std::string& path) {
    // Saved handles belong to the old document, so they are released before it is replaced.
    DiscardPositions();
    hXmlDom_.reset();
    hXmlDom_ = std::make_unique<CXmlDom>();
    if (hXmlDom_->LoadFile(path.c_str()) == 1) {
        // Remembered only after a successful load; a failed one leaves the earlier path in place.
        strFilePathName_ = path;
        return 1;
    }
    if (messenger_)
        messenger_->Message("Failed to load file:\n" + path +
                            "\nFile does not appear to be in XML format.\nOperation aborted.");
    return 0;
}

int CJQLXmlFile::Save(const std::string& path) {
    // A non-empty path becomes the remembered one, even if the save then fails; an empty path
    // saves under the name remembered from the last Initialize or Save.
    if (!path.empty()) strFilePathName_ = path;
    return Dom().SaveFile(strFilePathName_.empty() ? nullptr : strFilePathName_.c_str());
}

// Copies a document value into out by way of pTmpTxt_. The size variable goes in as the buffer's
// capacity and comes back as the length including the terminator, hence the size - 1 below. On
// failure out is left untouched, which the methods with a combined name and value parameter
// inherit.
int CJQLXmlFile::ReadThrough(const std::optional<std::string>& value, std::string& out) {
    int size = nMaxTxtSz_;
    if (CopyOutValue(value, pTmpTxt_.data(), &size) != 1) return 0;
    out.assign(pTmpTxt_.data(), static_cast<size_t>(size - 1));
    return 1;
}

int CJQLXmlFile::GotoRootNode() {
    return Dom().MoveToRootNode();
}

int CJQLXmlFile::GotoParentNode() {
    return Dom().MoveToParentNode(nullptr);
}

// Moves to the child called name, counting from 0 among siblings of that name: index 2 takes the
// first match and then two sibling steps. An empty name means the first child of whatever name,
// and index is then ignored. A negative index acts like 0.
int CJQLXmlFile::GotoChildNode(const std::string& name, int index) {
    CXmlDom& dom = Dom();
    if (name.empty()) return dom.MoveToFirstChildNode(nullptr);
    if (dom.MoveToFirstChildNode(name.c_str()) != 1) return 0;
    for (; index > 0; --index) {
        if (dom.MoveToNextSiblingNode(name.c_str()) != 1) {
            // The cursor already stands on a child here, so it is taken back to the starting node;
            // callers rely on a failed search not moving them.
            dom.MoveToParentNode(nullptr);
            return 0;
        }
    }
    return 1;
}

int CJQLXmlFile::GotoNextSibling() {
    return Dom().MoveToNextSiblingNode(nullptr);
}

int CJQLXmlFile::GotoNextSibling(const std::string& name) {
    return Dom().MoveToNextSiblingNode(name.c_str());
}

void CJQLXmlFile::PushPosition() {
    // The stack owns this handle until PopPosition releases it, so each push needs a matching pop.
    positions_.push_back(Dom().GetCurrentNodeHandle());
}

// Returns to the last saved position but keeps it on the stack; PopPosition is the call that drops
// it.
int CJQLXmlFile::GotoTopPosition() {
    if (positions_.empty()) return 0;
    Dom().MoveToHandleNode(positions_.back());
    return 1;
}

// Drops the last saved position without moving the cursor. To go back and drop it, call
// GotoTopPosition first, since the handle is released here.
int CJQLXmlFile::PopPosition() {
    if (positions_.empty()) return 0;
    if (hXmlDom_) hXmlDom_->ReleaseNodeHandle(positions_.back());
    positions_.pop_back();
    return 1;
}

XmlNodeHandle CJQLXmlFile::GetCurrentNodeHandle() {
    // This handle is not put on the positions_ stack, so neither PopPosition nor DiscardPositions
    // releases it.
    return Dom().GetCurrentNodeHandle();
}

void CJQLXmlFile::MoveToHandleNode(XmlNodeHandle handle) {
    Dom().MoveToHandleNode(handle);
}

void CJQLXmlFile::ReleaseNodeHandle(XmlNodeHandle handle) {
    Dom().ReleaseNodeHandle(handle);
}

int CJQLXmlFile::GetNodeName(std::string& name) {
    return ReadThrough(Dom().NodeName(), name);
}

int CJQLXmlFile::GetNodeText(std::string& text) {
    return ReadThrough(Dom().NodeText(), text);
}

// The parameter carries the attribute name in and its value out. After a failure it still holds
// the name, so the result must be checked before the text is used.
int CJQLXmlFile::GetNodeAttribute(std::string& nameInValueOut) {
    // A name that does not fit the exchange area cannot be passed to the document.
    if (nameInValueOut.size() + 1 > static_cast<size_t>(nMaxTxtSz_)) return 0;
    return ReadThrough(Dom().NodeAttribute(nameInValueOut), nameInValueOut);
}

int CJQLXmlFile::GetSubNodeText(std::string& childNameInTextOut, int index) {
    // On failure the cursor has not moved, so returning without GotoParentNode is right; after
    // success the step back is needed whether or not the read worked.
    if (GotoChildNode(childNameInTextOut, index) != 1) return 0;
    int r = GetNodeText(childNameInTextOut);
    GotoParentNode();
    return r;
}

int CJQLXmlFile::GetSubNodeAttribute(std::string& nameInValueOut, const std::string& childName, int index) {
    if (GotoChildNode(childName, index) != 1) return 0;
    int r = GetNodeAttribute(nameInValueOut);
    GotoParentNode();
    return r;
}

// Tries to set the text directly, and appends a text child only if that fails and no child is text
// or CDATA. An element that has no children, or only element children, therefore gains a text
// node.
int CJQLXmlFile::SetNodeText(const std::string& text) {
    CXmlDom& dom = Dom();
    if (dom.SetNodeText(text.c_str()) == 1) return 1;
    // A text child further on is never replaced, and no second one is added.
    if (dom.MoveToFirstChildNode(nullptr) == 1) {
        bool text_child = false;
        do {
            if (dom.NodeType() == kXmlText || dom.NodeType() == kXmlCData) text_child = true;
        } while (!text_child && dom.MoveToNextSiblingNode(nullptr) == 1);
        // The search moved the cursor among the children; without this step the text would be
        // appended to a child instead of the node itself.
        dom.MoveToParentNode(nullptr);
        if (text_child) return 0;
    }
    return dom.AppendTextChildNode(text.c_str());
}

int CJQLXmlFile::SetNodeAttribute(const std::string& name, const std::string& value) {
    return Dom().SetNodeAttributeText(name.c_str(), value.c_str());
}

int CJQLXmlFile::SetSubNodeText(const std::string& childName, const std::string& text, int index) {
    // As with the reading counterparts, the cursor ends on the node it started from, whatever the
    // outcome.
    if (GotoChildNode(childName, index) != 1) return 0;
    int r = SetNodeText(text);
    GotoParentNode();
    return r;
}

int CJQLXmlFile::SetSubNodeAttribute(const std::string& childName, const std::string& name,
                                     const std::string& value, int index) {
    if (GotoChildNode(childName, index) != 1) return 0;
    int r = SetNodeAttribute(name, value);
    GotoParentNode();
    return r;
}

int CJQLXmlFile::AppendChildNode(const std::string& name) {
    return Dom().AppendChildNode(name.c_str());
}

int CJQLXmlFile::AppendTextChildNode(const std::string& text) {
    return Dom().AppendTextChildNode(text.c_str());
}

int CJQLXmlFile::RemoveCurrentNode() {
    return Dom().RemoveCurrentNode();
}

// Splits a text at its first two points; parts that are absent count as 0, so "2.5" gives 2, 5 and
// 0. Each conversion receives the whole rest of the text, and so depends on ToInt32 stopping at
// the next point.
void CJQLXmlFile::JQLVersionToNum(const std::string& text, SVersion& version) {
    version.text = text;
    version.major = Orlo::NumberText::ToInt32(text);
    size_t dot1 = text.find('.');
    version.minor = dot1 == std::string::npos ? 0 : Orlo::NumberText::ToInt32(text.substr(dot1 + 1));
    size_t dot2 = dot1 == std::string::npos ? std::string::npos : text.find('.', dot1 + 1);
    version.revision = dot2 == std::string::npos ? 0 : Orlo::NumberText::ToInt32(text.substr(dot2 + 1));
}

// Built from the three numbers and not from the stored text, so a version read from "2.5" is
// written as "2.5.0".
std::string CJQLXmlFile::JQLVersionToStr(const SVersion& version) {
    return Orlo::NumberText::Integer(version.major) + "." + Orlo::NumberText::Integer(version.minor) + "." +
           Orlo::NumberText::Integer(version.revision);
}

// Compares the current node's version with the one passed in, then replaces version with the
// node's text. Each result is -1, 0 or 1, positive when the node is newer. A node of 1.2.0 against
// 1.1.5 gives major 0, minor 1, revision -1 and overall 1. Without a version attribute it returns
// 0 and changes no argument.
int CJQLXmlFile::NodeVersionCompatibility(std::string& version, int& overall, int& major, int& minor,
                                          int& revision) {
    std::string node = "version";
    if (GetNodeAttribute(node) != 1) return 0;
    SVersion n, c;
    JQLVersionToNum(node, n);
    JQLVersionToNum(version, c);
    version = n.text;
    auto cmp = [](int a, int b) { return a < b ? -1 : (a > b ? 1 : 0); };
    revision = cmp(n.revision, c.revision);
    minor = cmp(n.minor, c.minor);
    major = cmp(n.major, c.major);
    // The first part that differs decides, from major down to revision.
    overall = major != 0 ? major : (minor != 0 ? minor : revision);
    return 1;
}

void CJQLXmlFile::ReadCreatedBy(SCreatedBy& record, bool withComment) {
    CJQLNodeValue::Get(record.name, this, "name");
    CJQLNodeValue::Get(record.version, this, "version");
    CJQLNodeValue::Get(record.DIP, this, "DIP");
    if (withComment) CJQLNodeValue::Get(record.comment, this, "comment");
    std::string date, time;
    CJQLNodeValue::Get(date, this, "date");
    CJQLNodeValue::Get(time, this, "time");
    // Date and time are separate attributes, joined by a space for a single parse.
    record.time = SJqlDateTime::Parse(date + " " + time);
}

// Fills records[0] from the CreatedBy node, which may be the current node or a child of it, and
// the following entries from its ModifiedBy children. Returns the number of records filled, which
// stays within count when count is at least 1. The array needs room for one record in any case.
int CJQLXmlFile::GetCreatedByBlock(SCreatedBy* records, int count) {
    if (!records) return 0;
    PushPosition();
    std::string name;
    if ((GetNodeName(name) != 1 || name != "CreatedBy") && GotoChildNode("CreatedBy") != 1) {
        PopPosition();
        return 0;
    }
    ReadCreatedBy(records[0], false);
    int filled = 1;
    if (count > 1 && GotoChildNode("ModifiedBy") == 1) {
        do {
            ReadCreatedBy(records[filled], true);
            // Incremented before the loop condition is tested, so a full array ends the loop
            // before another sibling is visited.
            ++filled;
        } while (filled < count && GotoNextSibling("ModifiedBy") == 1);
    }
    // Moving back comes before popping, because PopPosition releases the handle this move needs.
    GotoTopPosition();
    PopPosition();
    // Oldest change first; records whose date cannot be read go last, in document order.
    std::stable_sort(records + 1, records + filled, [](const SCreatedBy& a, const SCreatedBy& b) {
        // A readable date sorts ahead of an unreadable one. Two unreadable dates compare as equal,
        // and the stable sort then keeps their order.
        if (a.time.valid != b.time.valid) return a.time.valid;
        return a.time.valid && a.time.value < b.time.value;
    });
    return filled;
}

int CJQLXmlFile::GetProcess(SProcess* process) {
    std::string name;
    if (!process || GetNodeName(name) != 1 || name != "Process") return 0;
    // One flag serves all the reads: a getter raises it on failure and does not clear it, so a
    // single bad attribute makes the result 0. Fields read by then keep their new values.
    int error = 0;
    CJQLNodeValue::GetUID(process->operationUID, this, "operationUID", &error);
    CJQLNodeValue::Get(process->implementation, this, "implementation", &error);
    CJQLNodeValue::Get(process->version, this, "version", &error);
    CJQLNodeValue::Get(process->DIP, this, "DIP", &error);
    std::string buffer;
    CJQLNodeValue::Get(buffer, this, "buffer", &error);
    CJQLNodeValue::Get(process->ID, this, "ID", &error);
    if (!error) {
        const char first =
            static_cast<char>(std::toupper(static_cast<unsigned char>(buffer.empty() ? '\0' : buffer[0])));
        // Only the first letter counts, in either case: "yes" gives 1 and "No" gives 0. Another
        // letter or an empty text is an error and leaves process->buffer as it was.
        if (first == 'Y')
            process->buffer = 1;
        else if (first == 'N')
            process->buffer = 0;
        else
            error = 1;
    }
    return error ? 0 : 1;
}

int CJQLXmlFile::GetComponent(SComponent* component) {
    std::string name;
    if (!component || GetNodeName(name) != 1 || name != "Component") return 0;
    std::string uid;
    CJQLNodeValue::Get(uid, this, "typeUID");
    component->typeUID = Str2UID(uid.c_str());
    CJQLNodeValue::Get(component->name, this, "name");
    CJQLNodeValue::Get(component->SN, this, "SN");
    CJQLNodeValue::Get(component->version, this, "version");
    component->status = 0;
    component->sensorID = 0;
    // A component without a Sensor child is still a success, with status and sensorID left at 0.
    if (GotoChildNode("Sensor") != 1) return 1;
    std::string id = "ID", status = "status";
    component->sensorID = GetNodeAttribute(id) == 1 ? Orlo::NumberText::ToInt32(id) : 0;
    // With a sensor present, status is 1 for exactly "on" and -1 for another text or a missing
    // attribute, which keeps 0 for "no sensor".
    component->status = GetNodeAttribute(status) == 1 && status == "on" ? 1 : -1;
    return 1;
}

// ---- typed values ----

void CJQLNodeValue::SetErrFlag(int* error) {
    // Only ever raises the flag, so a caller can pass one variable through several calls after
    // setting it to 0 itself.
    if (error && m_bOk == 0) *error = 1;
}

// Leaves the raw text in m_str for the numeric getters. A null attribute selects the node's own
// text.
bool CJQLNodeValue::ReadText(CJQLXmlFile* file, const char* attribute) {
    if (!file) return false;
    if (attribute) {
        m_str = attribute;
        return file->GetNodeAttribute(m_str) == 1;
    }
    return file->GetNodeText(m_str) == 1;
}

int CJQLNodeValue::Get(std::string& value, CJQLXmlFile* file, const char* attribute, int* error) {
    if (attribute) {
        // The name travels in through value, so after a failed attribute read value holds that
        // name and not its earlier content.
        value = attribute;
        m_bOk = file && file->GetNodeAttribute(value) == 1 ? 1 : 0;
    } else {
        m_bOk = file && file->GetNodeText(value) == 1 ? 1 : 0;
    }
    SetErrFlag(error);
    return m_bOk;
}

// Common path of the numeric getters. If no text can be read, value stays unchanged; if a text is
// read but is not a number, value has already been overwritten when 0 is returned.
template <typename T, typename Convert>
int CJQLNodeValue::GetNumber(T& value, CJQLXmlFile* file, const char* attribute, int* error,
                             Convert convert) {
    m_bOk = 0;
    if (ReadText(file, attribute)) {
        value = convert(m_str);
        // A text that converts to zero counts only when it holds a zero digit.
        m_bOk = (value != T(0) || m_str.find('0') != std::string::npos) ? 1 : 0;
    }
    SetErrFlag(error);
    return m_bOk;
}

int CJQLNodeValue::Get(std::int32_t& value, CJQLXmlFile* file, const char* attribute, int* error) {
    return GetNumber(value, file, attribute, error,
                     [](const std::string& s) { return Orlo::NumberText::ToInt32(s); });
}

int CJQLNodeValue::Get(std::uint32_t& value, CJQLXmlFile* file, const char* attribute, int* error) {
    // As the 32-bit unsigned conversion: a negative text wraps around.
    return GetNumber(value, file, attribute, error, [](const std::string& s) {
        std::int64_t v = Orlo::NumberText::ToInteger(s);
        // "5000000000" is limited to 4294967295, whereas "-1" passes both tests and wraps to that
        // same number in the final cast.
        if (v > static_cast<std::int64_t>(UINT32_MAX)) return static_cast<std::uint32_t>(UINT32_MAX);
        if (v < -static_cast<std::int64_t>(UINT32_MAX)) return static_cast<std::uint32_t>(UINT32_MAX);
        return static_cast<std::uint32_t>(v);
    });
}

int CJQLNodeValue::Get(short& value, CJQLXmlFile* file, const char* attribute, int* error) {
    return GetNumber(value, file, attribute, error, [](const std::string& s) {
        // Keeps the low 16 bits instead of clamping: "70000" becomes 4464.
        return static_cast<short>(static_cast<std::uint16_t>(Orlo::NumberText::ToInt32(s)));
    });
}

int CJQLNodeValue::Get(std::int64_t& value, CJQLXmlFile* file, const char* attribute, int* error) {
    return GetNumber(value, file, attribute, error,
                     [](const std::string& s) { return Orlo::NumberText::ToInteger(s); });
}

int CJQLNodeValue::Get(double& value, CJQLXmlFile* file, const char* attribute, int* error) {
    // The result of GetNumber is not passed on: this getter and the float one return 1 regardless,
    // and a failed read shows only in the error flag.
    GetNumber(value, file, attribute, error,
              [](const std::string& s) { return Orlo::NumberText::ToDouble(s); });
    return 1;
}

int CJQLNodeValue::Get(float& value, CJQLXmlFile* file, const char* attribute, int* error) {
    GetNumber(value, file, attribute, error,
              [](const std::string& s) { return static_cast<float>(Orlo::NumberText::ToDouble(s)); });
    return 1;
}

int CJQLNodeValue::GetUID(std::uint32_t& value, CJQLXmlFile* file, const char* attribute, int* error) {
    m_bOk = ReadText(file, attribute) ? 1 : 0;
    // There is no zero check as in GetNumber: a text that was read counts as success whatever
    // Str2UID makes of it.
    if (m_bOk) value = Str2UID(m_str.c_str());
    SetErrFlag(error);
    return m_bOk;
}

int CJQLNodeValue::SetUID(std::uint32_t value, CJQLXmlFile* file, const char* attribute, int* error) {
    // Room for six characters and the terminator.
    char text[7] = "";
    UID2Str(value, text);
    m_str = text;
    return WriteText(m_str, file, attribute, error);
}

// All setters end here. A null attribute writes the node's text, otherwise the named attribute; a
// null file counts as a failure and raises the error flag.
int CJQLNodeValue::WriteText(const std::string& text, CJQLXmlFile* file, const char* attribute, int* error) {
    if (!file)
        m_bOk = 0;
    else
        m_bOk = (attribute ? file->SetNodeAttribute(attribute, text) : file->SetNodeText(text)) == 1 ? 1 : 0;
    SetErrFlag(error);
    return m_bOk;
}

int CJQLNodeValue::Set(const std::string& value, CJQLXmlFile* file, const char* attribute, int* error) {
    return WriteText(value, file, attribute, error);
}

int CJQLNodeValue::Set(std::int32_t value, CJQLXmlFile* file, const char* attribute, int* error) {
    m_str = Orlo::NumberText::Integer(value);
    return WriteText(m_str, file, attribute, error);
}

int CJQLNodeValue::Set(std::uint32_t value, CJQLXmlFile* file, const char* attribute, int* error) {
    m_str = Orlo::NumberText::Integer(value);
    return WriteText(m_str, file, attribute, error);
}

int CJQLNodeValue::Set(std::int64_t value, CJQLXmlFile* file, const char* attribute, int* error) {
    m_str = Orlo::NumberText::Integer(value);
    return WriteText(m_str, file, attribute, error);
}

int CJQLNodeValue::Set(double value, CJQLXmlFile* file, const char* attribute, int* error) {
    m_str = Orlo::NumberText::Fixed(value, 6);
    return WriteText(m_str, file, attribute, error);
}

int CJQLNodeValue::Set(const SMeasure& value, CJQLXmlFile* file, const char* attribute, int* error) {
    // Only the value member is stored, in the same form as a plain double.
    return Set(value.value, file, attribute, error);
}

}  // namespace Orlo
