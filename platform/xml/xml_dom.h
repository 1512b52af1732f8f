#pragma once
// The document layer under the grid project file: one XML document with a current node (a cursor), read
// and written through small integer results, with the plain-function interface `XmlDom_` over it.
//
// Parsing never loads a DTD, never expands entities other than the five predefined ones and character
// references, and never opens another file: grid files come from outside.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "utils/core/orlo_error.h"

namespace Orlo {

/// A failure reported by the document (the DOM's failure code travels with it), raised through every
/// operation of the layer except the save. It is the suite's `CError` (source "xml_dom", the code's 32 bits
/// as a signed number), so the grid file's calls hand it on as their own.
class CXmlDomError : public CError {
public:
    CXmlDomError(unsigned long code, const std::string& what)
        : CError(static_cast<std::int32_t>(static_cast<std::uint32_t>(code)), what, 5, "xml_dom"),
          code_(code) {}
    /// The DOM's failure code as the layer gives it.
    unsigned long Code() const { return code_; }

private:
    unsigned long code_;
};

/// Failure codes carried by CXmlDomError.
constexpr unsigned long kXmlPointerError = 0x80004003UL;     // no node where one is needed
constexpr unsigned long kXmlOutOfMemory = 0x8007000EUL;      // memory exhausted
constexpr unsigned long kXmlFail = 0x80004005UL;             // the document refused the change
constexpr unsigned long kXmlInvalidArgument = 0x80070057UL;  // a name that XML does not allow

/// Result codes of CXmlDom::SaveFile.
constexpr short kXmlSaved = 0;
constexpr short kXmlNoPath = 201;
constexpr short kXmlNotWritable = 202;
constexpr short kXmlWriteFailed = -200;

/// Node kinds as the layer reports them.
enum EXmlNodeType : int {
    kXmlNoNode = 0,
    kXmlElement = 1,
    kXmlText = 3,
    kXmlCData = 4,
    kXmlProcessingInstruction = 7,
    kXmlComment = 8,
    kXmlDocument = 9,
    kXmlDocumentType = 10,
};

/// Copies a version banner into a caller's buffer: at most size - 1 bytes of the banner with its
/// terminator, and a terminator at index size - 1. A size below 1 writes nothing.
void CopyVersionBanner(const char* banner, char* buffer, int size);

/// Copy-out of a value into a caller's buffer: the size receives the length plus one and the value is
/// copied only when the capacity given in the size holds it. No value: size 0, result 0.
short CopyOutValue(const std::optional<std::string>& value, char* buffer, int* size);

struct XmlNodeCell;
/// A registered node handle: valid until released or until its document object goes.
using XmlNodeHandle = XmlNodeCell*;

/// One XML document with a current node. Not copyable: node handles and the cursor belong to one object.
class CXmlDom {
public:
    CXmlDom();
    virtual ~CXmlDom();
    CXmlDom(const CXmlDom&) = delete;
    CXmlDom& operator=(const CXmlDom&) = delete;

    /// A declaration, a root element named rootName and, when comment is not empty, a comment as the
    /// root's first child; 0 when the document is not empty.
    short InitializeNewXmlFile(const char* comment, const char* rootName);
    /// 1 when loaded; 0 when the file is missing or not well-formed (the old tree and cursor stay).
    short LoadFile(const char* path);
    /// 0 saved, 201 no path, 202 target not writable, -200 write failed. Writes a temporary file beside
    /// the target and renames it over the target, so a failed save leaves the old file as it was. A
    /// document without a root element is not written (-200).
    short SaveFile(const char* path);

    short MoveToRootNode();
    short MoveToParentNode(const char* name);
    short MoveToFirstChildNode(const char* name);
    short MoveToNextSiblingNode(const char* name);
    void GetNodeInfo(short* hasChildren, short* hasAttributes, short* isText) const;

    short GetNodeName(char* buffer, int* size) const;
    short GetNodeText(char* buffer, int* size) const;
    short SetNodeText(const char* text);
    /// The buffer holds the attribute's name on entry and its value on return.
    short GetNodeAttributeText(char* buffer, int* size) const;
    /// A null value removes the attribute.
    short SetNodeAttributeText(const char* name, const char* value);

    short AppendChildNode(const char* name);
    short AppendTextChildNode(const char* text);
    short AppendComment(const char* text);
    short RemoveCurrentNode();

    XmlNodeHandle GetCurrentNodeHandle();
    short MoveToHandleNode(XmlNodeHandle handle);
    void ReleaseNodeHandle(XmlNodeHandle handle);
    short AppendNodeCopy(XmlNodeHandle handle, int deep);

    /// The same reads without a buffer: empty when there is nothing to read.
    std::optional<std::string> NodeName() const;
    std::optional<std::string> NodeText() const;
    std::optional<std::string> NodeAttribute(const std::string& name) const;
    /// The current node's kind, kXmlNoNode when there is none.
    int NodeType() const;
    bool HasCurrentNode() const;

    /// Path of the last load (set even when it failed) and the last write probe's outcome.
    const std::string& FilePath() const { return strFilePath_; }
    bool Writable() const { return bWritable_ == 1; }

    /// The document as the save writes it (for tests and tools).
    std::string Serialize() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::string strFilePath_;
    int bWritable_ = 0;
};

}  // namespace Orlo

/// The plain-function interface: each call forwards to the CXmlDom operation of the same meaning.
using XmlDomHandle = Orlo::CXmlDom*;

void XmlDom_GetVerStr(char* buffer, int size);
/// Null when memory is exhausted.
XmlDomHandle XmlDom_GetHandle();
void XmlDom_ReleaseHandle(XmlDomHandle handle);
short XmlDom_InitializeNewXmlFile(XmlDomHandle handle, const char* comment, const char* rootName);
short XmlDom_LoadFile(XmlDomHandle handle, const char* path);
short XmlDom_SaveFile(XmlDomHandle handle, const char* path);
short XmlDom_MoveToRootNode(XmlDomHandle handle);
short XmlDom_MoveToParentNode(XmlDomHandle handle, const char* name);
short XmlDom_MoveToFirstChildNode(XmlDomHandle handle, const char* name);
short XmlDom_MoveToNextSiblingNode(XmlDomHandle handle, const char* name);
void XmlDom_GetNodeInfo(XmlDomHandle handle, short* hasChildren, short* hasAttributes, short* isText);
short XmlDom_GetNodeName(XmlDomHandle handle, char* buffer, int* size);
short XmlDom_GetNodeText(XmlDomHandle handle, char* buffer, int* size);
short XmlDom_SetNodeText(XmlDomHandle handle, const char* text);
short XmlDom_GetNodeAttributeText(XmlDomHandle handle, char* buffer, int* size);
short XmlDom_SetNodeAttributeText(XmlDomHandle handle, const char* name, const char* value);
short XmlDom_AppendChildNode(XmlDomHandle handle, const char* name);
short XmlDom_AppendTextChildNode(XmlDomHandle handle, const char* text);
short XmlDom_AppendComment(XmlDomHandle handle, const char* text);
short XmlDom_RemoveCurrentNode(XmlDomHandle handle);
Orlo::XmlNodeHandle XmlDom_GetCurrentNodeHandle(XmlDomHandle handle);
short XmlDom_MoveToHandleNode(XmlDomHandle handle, Orlo::XmlNodeHandle node);
void XmlDom_ReleaseNodeHandle(XmlDomHandle handle, Orlo::XmlNodeHandle node);
short XmlDom_AppendNodeCopy(XmlDomHandle handle, Orlo::XmlNodeHandle node, int deep);
