/*
 * Keeps an XML document as a pugixml tree with one cursor, the current node, which the calls move,
 * read and edit. A tree comes from InitializeNewXmlFile or LoadFile, which both leave the cursor
 * on the root element, and goes out through SaveFile, which writes an atomic replacement of the
 * target. Callers can register handles, remembered positions kept beside the tree; code that frees
 * nodes has to empty the handles on them and reset the cursor and the cached root. Values reach
 * the caller's buffer under one size protocol, and the plain functions at the end forward to the
 * class.
 */
#include "platform/xml/xml_dom.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <pugixml.hpp>
#include <sstream>

#include "utils/files/saves/atomic_file.h"
#include "utils/files/text/encoding.h"

namespace Orlo {

// What a node handle points to: a slot whose address the caller holds while the node in it can be
// emptied, so the handle itself outlives the node.
struct XmlNodeCell {
    pugi::xml_node node;
};

namespace {

const char kBanner[] = "XMLDOM\t1.1.0.0\tVersion 1 Release 1\t2005-02-07";

// Comments, processing instructions and the declaration are kept so that a load and a save give the same
// document. No DOCTYPE is kept and no entity is ever resolved: a reference to an entity that the document
// declares stays in the text as written.
constexpr unsigned kParseOptions =
    pugi::parse_default | pugi::parse_comments | pugi::parse_pi | pugi::parse_declaration;

bool IsTextKind(const pugi::xml_node& n) {
    return n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata;
}

// Gives nodes without a name of their own their DOM names, so that a caller can search for
// "#comment" or "#text" as for an element. Elements and processing instructions fall to the
// default and answer their own name.
std::string NameOf(const pugi::xml_node& n) {
    switch (n.type()) {
        case pugi::node_document:
            return "#document";
        case pugi::node_pcdata:
            return "#text";
        case pugi::node_cdata:
            return "#cdata-section";
        case pugi::node_comment:
            return "#comment";
        case pugi::node_declaration:
            return "xml";
        default:
            return n.name();
    }
}

bool NameMatches(const pugi::xml_node& n, const char* name) {
    return !name || NameOf(n) == name;
}

// Element and attribute names must be XML names, or the saved file would not be well-formed. Bytes of
// 0x80 and above are parts of UTF-8 letters and are let through.
bool IsXmlName(const char* name) {
    if (!name || !*name) return false;
    // Characters are taken as unsigned because isalpha and isdigit are undefined for negative
    // values, which bytes from 0x80 up would be where char is signed.
    auto start = [](unsigned char c) { return std::isalpha(c) || c == '_' || c == ':' || c >= 0x80; };
    // Digits, '-' and '.' may follow but not begin a name: "a-1" passes, "1a" and "bad name" do
    // not.
    auto more = [&](unsigned char c) { return start(c) || std::isdigit(c) || c == '-' || c == '.'; };
    if (!start(static_cast<unsigned char>(*name))) return false;
    for (const char* p = name + 1; *p; ++p)
        if (!more(static_cast<unsigned char>(*p))) return false;
    return true;
}

// Callers run this before they touch the tree, so a refused name changes nothing.
void RequireName(const char* name) {
    if (!IsXmlName(name))
        throw CXmlDomError(kXmlInvalidArgument, std::string("Not an XML name: ") + (name ? name : "(null)"));
}

// Climbs the parent links starting with the node itself, so a node counts as inside itself. The
// links must still be intact, so it has to run before a removal.
bool IsInside(pugi::xml_node node, const pugi::xml_node& ancestor) {
    for (; node; node = node.parent())
        if (node == ancestor) return true;
    return false;
}

// Streams the serialised document into the atomic replacement of the target.
class AtomicWriter : public pugi::xml_writer {
public:
    explicit AtomicWriter(CAtomicFile& file) : file_(file) {}
    // pugixml's writer interface returns nothing, so the first failure is remembered and later
    // pieces are skipped; SaveFile asks ok() before it commits.
    void write(const void* data, size_t size) override {
        if (ok_) ok_ = file_.Write(data, size);
    }
    bool ok() const { return ok_; }

private:
    CAtomicFile& file_;
    bool ok_ = true;
};

// Null means the file could not be opened or read; an empty file gives an empty string.
std::optional<std::string> ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream out;
    out << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return out.str();
}

bool HasUnicodeBom(const std::string& b) {
    // The length is passed along because the mark 00 00 FE FF contains zero bytes, which would end
    // a C string. The other UTF-32 mark, FF FE 00 00, needs no test of its own since it begins
    // with FF FE.
    auto starts = [&b](const char* bom, size_t n) { return b.size() >= n && b.compare(0, n, bom, n) == 0; };
    return starts("\xEF\xBB\xBF", 3) || starts("\xFF\xFE", 2) || starts("\xFE\xFF", 2) ||
           starts("\x00\x00\xFE\xFF", 4);
}

}  // namespace

// strncpy fills the unused part of the size - 1 bytes with zeros, so size must not exceed the real
// buffer. It writes no terminator when the banner is longer, hence the separate last byte: size 7
// gives "XMLDOM", size 1 an empty string.
void CopyVersionBanner(const char* banner, char* buffer, int size) {
    if (!buffer || size < 1) return;
    std::strncpy(buffer, banner, static_cast<size_t>(size) - 1);
    buffer[size - 1] = '\0';
}

// *size goes in as the capacity and comes out as the bytes needed with the terminator, or 0 when
// there is no value. A caller can thus read the size after a refusal and ask again. For "text",
// capacity 4 answers 0 with *size 5 and an untouched buffer; capacity 5 copies.
short CopyOutValue(const std::optional<std::string>& value, char* buffer, int* size) {
    if (!size) return 0;
    if (!value) {
        *size = 0;
        return 0;
    }
    const size_t needed = value->size() + 1;
    // Must be read before *size is overwritten with the bytes needed.
    const int capacity = *size;
    *size = needed > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int>(needed);
    // A negative capacity is ruled out before the cast, which would turn it into a huge number.
    if (!buffer || capacity < 0 || static_cast<size_t>(capacity) < needed) return 0;
    std::memcpy(buffer, value->c_str(), needed);
    return 1;
}

// The state behind the class. doc owns the nodes; cur, root and the cells only refer into it and
// are no longer valid once their node is freed. An empty cur means there is no current node.
struct CXmlDom::Impl {
    std::unique_ptr<pugi::xml_document> doc = std::make_unique<pugi::xml_document>();
    pugi::xml_node cur;
    pugi::xml_node root;
    // Held by pointer so that a cell's address, which is the caller's handle, stays the same when
    // the vector grows or another entry is erased.
    std::vector<std::unique_ptr<XmlNodeCell>> handles;

    // An empty result is not kept: the search runs again on each call until there is a root
    // element.
    pugi::xml_node RootElement() {
        if (!root) root = doc->document_element();
        return root;
    }
    pugi::xml_node RequireCurrent() const {
        if (!cur) throw CXmlDomError(kXmlPointerError, "No current node");
        return cur;
    }
    // The node whose text is read or written: the current node, or its first child, when it is text.
    pugi::xml_node TextNode() const {
        if (!cur) return {};
        if (IsTextKind(cur)) return cur;
        // Only the first child is looked at: an element whose child c is followed by "tail" has no
        // text here.
        pugi::xml_node first = cur.first_child();
        return IsTextKind(first) ? first : pugi::xml_node();
    }
    // Compares addresses without reading through the handle, so null or a foreign pointer is
    // simply not found.
    std::vector<std::unique_ptr<XmlNodeCell>>::iterator Find(XmlNodeHandle h) {
        return std::find_if(handles.begin(), handles.end(), [h](const auto& c) { return c.get() == h; });
    }
    // A document holds one element and no text at its top level.
    void CheckAppend(const pugi::xml_node& parent, pugi::xml_node_type kind) const {
        // Comments and processing instructions pass at the top level; an element passes only while
        // there is none.
        if (parent.type() == pugi::node_document &&
            ((kind == pugi::node_element && doc->document_element()) || kind == pugi::node_pcdata ||
             kind == pugi::node_cdata))
            throw CXmlDomError(kXmlFail, "The document cannot hold this node at its top level");
        if (parent.type() != pugi::node_document && parent.type() != pugi::node_element)
            throw CXmlDomError(kXmlFail, "Only elements hold child nodes");
    }
};

CXmlDom::CXmlDom() : impl_(std::make_unique<Impl>()) {}

CXmlDom::~CXmlDom() = default;

short CXmlDom::InitializeNewXmlFile(const char* comment, const char* rootName) {
    Impl& d = *impl_;
    // Any node, even one from a load, makes this answer 0. The test comes before the name check,
    // so a second call does not raise an error for a bad name.
    if (d.doc->first_child()) return 0;
    RequireName(rootName);
    pugi::xml_node decl = d.doc->append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    bWritable_ = 1;
    pugi::xml_node root = d.doc->append_child(rootName);
    if (comment && *comment) root.append_child(pugi::node_comment).set_value(comment);
    d.root = root;
    d.cur = root;
    return 1;
}

short CXmlDom::LoadFile(const char* path) {
    Impl& d = *impl_;
    // Taken over before anything can fail, so after a failed load the path names the file last
    // tried while the old tree and cursor remain.
    strFilePath_ = path ? path : "";
    // Probe for writing without creating or truncating anything. A privileged process opens any file
    // for writing, so a file without its owner's write bit counts as read-only too, as every save
    // decides.
    int fd = ::open(strFilePath_.c_str(), O_RDWR | O_CLOEXEC);
    struct stat st {};
    // A file that is missing or cannot be opened gives no descriptor and counts as not writable.
    bWritable_ = fd >= 0 && ::fstat(fd, &st) == 0 && (st.st_mode & S_IWUSR) ? 1 : 0;
    if (fd >= 0) ::close(fd);

    std::error_code ec;
    if (strFilePath_.empty() || !std::filesystem::is_regular_file(strFilePath_, ec)) return 0;
    std::optional<std::string> bytes = ReadWholeFile(strFilePath_);
    if (!bytes) return 0;
    // Files with a byte-order mark say their encoding; text that is not UTF-8 was written on Windows in
    // code page 1252.
    pugi::xml_encoding encoding = pugi::encoding_utf8;
    // Without a mark the encoding is fixed to UTF-8, so pugixml does not go by the one the
    // declaration names.
    if (HasUnicodeBom(*bytes))
        encoding = pugi::encoding_auto;
    else if (!IsValidUtf8(*bytes))
        bytes = Cp1252ToUtf8(*bytes);
    // Parsed into a second document, so a malformed file leaves the current tree, cursor and
    // handles as they are.
    auto fresh = std::make_unique<pugi::xml_document>();
    // load_buffer makes its own copy, so the tree does not depend on bytes afterwards.
    pugi::xml_parse_result result = fresh->load_buffer(bytes->data(), bytes->size(), kParseOptions, encoding);
    if (!result) {
        // Exhausted memory is raised as an error to keep it apart from a malformed file, which
        // answers 0.
        if (result.status == pugi::status_out_of_memory) throw CXmlDomError(kXmlOutOfMemory, "Out of memory");
        return 0;
    }
    // The text is UTF-8 in memory and is saved as UTF-8: a declaration that names another encoding would
    // make the saved file lie about its bytes.
    for (pugi::xml_node n = fresh->first_child(); n; n = n.next_sibling())
        if (n.type() == pugi::node_declaration && n.attribute("encoding")) n.attribute("encoding") = "UTF-8";
    // The old tree goes: handles into it let go of their nodes.
    for (auto& cell : d.handles) cell->node = pugi::xml_node();
    // The assignment frees the old tree, and root and cur still refer to it until the next two
    // lines have run; nothing may use them in between.
    d.doc = std::move(fresh);
    d.root = d.doc->document_element();
    d.cur = d.root;
    return 1;
}

// An explicit path serves this one save and is not remembered: a later save without a path still
// goes to the loaded file.
short CXmlDom::SaveFile(const char* path) {
    std::filesystem::path target;
    if (path && *path) {
        target = path;
        std::error_code ec;
        // The flag found by the load says nothing about another target, so it is set anew. Only a
        // folder is ruled out here; other refusals come from Open.
        bWritable_ = std::filesystem::is_directory(target, ec) ? 0 : 1;
    } else {
        if (strFilePath_.empty()) return kXmlNoPath;
        target = strFilePath_;
    }
    if (bWritable_ == 0) return kXmlNotWritable;
    // A document without a root element is not a file anyone can read back: writing it would only
    // replace a good file (say, after a failed load) by an empty one.
    if (!impl_->doc->document_element()) return kXmlWriteFailed;

    CAtomicFile out(target);
    if (!out.Open()) {
        if (path && *path) bWritable_ = 0;
        return kXmlNotWritable;
    }
    try {
        AtomicWriter writer(out);
        // Raw format adds no indents or line breaks. The second flag only stops pugixml from
        // adding a declaration of its own; one that is in the tree is still written.
        impl_->doc->save(writer, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
        // Commit is called only when every piece was written, so a partial text is not put in the
        // target's place.
        if (!writer.ok() || !out.Commit()) return kXmlWriteFailed;
    } catch (...) {
        return kXmlWriteFailed;
    }
    return kXmlSaved;
}

// Answers 1 even if there is no root element; the cursor is then empty.
short CXmlDom::MoveToRootNode() {
    impl_->cur = impl_->RootElement();
    return 1;
}

short CXmlDom::MoveToParentNode(const char* name) {
    Impl& d = *impl_;
    // Without a current node the search starts at the root element itself, not above it.
    pugi::xml_node start = d.cur ? d.cur.parent() : d.RootElement();
    // With a name, ancestors that do not match are passed over: from c inside b inside a, "a" is
    // reached past b. With null the nearest parent is taken. The cursor changes only on a match.
    for (pugi::xml_node n = start; n; n = n.parent()) {
        if (NameMatches(n, name)) {
            d.cur = n;
            return 1;
        }
        if (!name) break;
    }
    return 0;
}

// Searches direct children only. A null name takes the first one whatever its kind, text and
// comments included; without a match the cursor stays.
short CXmlDom::MoveToFirstChildNode(const char* name) {
    Impl& d = *impl_;
    for (pugi::xml_node n = d.RequireCurrent().first_child(); n; n = n.next_sibling())
        if (NameMatches(n, name)) {
            d.cur = n;
            return 1;
        }
    return 0;
}

// Starts behind the current node, so repeated calls with one name visit the further matches in
// order; earlier siblings are not seen.
short CXmlDom::MoveToNextSiblingNode(const char* name) {
    Impl& d = *impl_;
    for (pugi::xml_node n = d.RequireCurrent().next_sibling(); n; n = n.next_sibling())
        if (NameMatches(n, name)) {
            d.cur = n;
            return 1;
        }
    return 0;
}

void CXmlDom::GetNodeInfo(short* hasChildren, short* hasAttributes, short* isText) const {
    const pugi::xml_node& c = impl_->cur;
    if (hasChildren) *hasChildren = c && c.first_child() ? 1 : 0;
    // Limited to elements, so the attributes of the declaration are not reported.
    if (hasAttributes) *hasAttributes = c && c.type() == pugi::node_element && c.first_attribute() ? 1 : 0;
    // CDATA answers 0 here, although NodeText reads it.
    if (isText) *isText = c && c.type() == pugi::node_pcdata ? 1 : 0;
}

std::optional<std::string> CXmlDom::NodeName() const {
    if (!impl_->cur) return std::nullopt;
    return NameOf(impl_->cur);
}

std::optional<std::string> CXmlDom::NodeText() const {
    pugi::xml_node t = impl_->TextNode();
    if (!t) return std::nullopt;
    return std::string(t.value());
}

std::optional<std::string> CXmlDom::NodeAttribute(const std::string& name) const {
    const pugi::xml_node& c = impl_->cur;
    if (!c || c.type() != pugi::node_element) return std::nullopt;
    pugi::xml_attribute a = c.attribute(name.c_str());
    // Null stands for a missing attribute; one with an empty value gives an empty string.
    if (!a) return std::nullopt;
    return std::string(a.value());
}

int CXmlDom::NodeType() const {
    switch (impl_->cur.type()) {
        case pugi::node_element:
            return kXmlElement;
        case pugi::node_pcdata:
            return kXmlText;
        case pugi::node_cdata:
            return kXmlCData;
        case pugi::node_comment:
            return kXmlComment;
        // pugixml has separate types for these two; both answer as a processing instruction.
        case pugi::node_pi:
        case pugi::node_declaration:
            return kXmlProcessingInstruction;
        case pugi::node_document:
            return kXmlDocument;
        case pugi::node_doctype:
            return kXmlDocumentType;
        default:
            return kXmlNoNode;
    }
}

bool CXmlDom::HasCurrentNode() const {
    return static_cast<bool>(impl_->cur);
}

short CXmlDom::GetNodeName(char* buffer, int* size) const {
    return CopyOutValue(NodeName(), buffer, size);
}

short CXmlDom::GetNodeText(char* buffer, int* size) const {
    return CopyOutValue(NodeText(), buffer, size);
}

short CXmlDom::GetNodeAttributeText(char* buffer, int* size) const {
    if (!buffer || !size) return 0;
    // The name arrives in the buffer; it ends at its terminator or at the capacity, whichever is first.
    std::string name(buffer, ::strnlen(buffer, static_cast<size_t>(std::max(*size, 0))));
    // The name was copied out first because the value overwrites the same buffer. If the value
    // does not fit, the buffer still holds the name and the call can be repeated with more room.
    return CopyOutValue(NodeAttribute(name), buffer, size);
}

// Adds no text node: where TextNode finds none, the answer is 0 and AppendTextChildNode is the way
// to create one. Null writes an empty text.
short CXmlDom::SetNodeText(const char* text) {
    pugi::xml_node t = impl_->TextNode();
    if (!t) return 0;
    t.set_value(text ? text : "");
    return 1;
}

short CXmlDom::SetNodeAttributeText(const char* name, const char* value) {
    pugi::xml_node c = impl_->cur;
    if (!c) return 0;
    if (c.type() != pugi::node_element)
        throw CXmlDomError(kXmlPointerError, "The current node is not an element");
    RequireName(name);
    // Null removes the attribute and answers 1 even if it was not there; an empty string keeps it
    // with an empty value.
    if (!value) {
        c.remove_attribute(name);
        return 1;
    }
    pugi::xml_attribute a = c.attribute(name);
    if (!a) a = c.append_attribute(name);
    if (!a) throw CXmlDomError(kXmlOutOfMemory, "Out of memory");
    a.set_value(value);
    return 1;
}

// Moves the cursor to the new element, unlike the other appends. Calls in a row therefore nest,
// and MoveToParentNode leads back out for a sibling.
short CXmlDom::AppendChildNode(const char* name) {
    Impl& d = *impl_;
    if (!d.cur) return 0;
    RequireName(name);
    d.CheckAppend(d.cur, pugi::node_element);
    pugi::xml_node n = d.cur.append_child(name);
    if (!n) throw CXmlDomError(kXmlOutOfMemory, "Out of memory");
    d.cur = n;
    // Fills the cached root when the first element was added at the document node.
    if (!d.root) d.root = d.doc->document_element();
    return 1;
}

// Adds a further text node at the end even if there is text already, and leaves the cursor on the
// parent.
short CXmlDom::AppendTextChildNode(const char* text) {
    Impl& d = *impl_;
    if (!d.cur) return 0;
    d.CheckAppend(d.cur, pugi::node_pcdata);
    pugi::xml_node n = d.cur.append_child(pugi::node_pcdata);
    if (!n) throw CXmlDomError(kXmlOutOfMemory, "Out of memory");
    n.set_value(text ? text : "");
    return 1;
}

short CXmlDom::AppendComment(const char* text) {
    Impl& d = *impl_;
    if (!d.cur) return 0;
    d.CheckAppend(d.cur, pugi::node_comment);
    pugi::xml_node n = d.cur.append_child(pugi::node_comment);
    if (!n) throw CXmlDomError(kXmlOutOfMemory, "Out of memory");
    n.set_value(text ? text : "");
    return n.type() == pugi::node_comment ? 1 : 0;
}

short CXmlDom::RemoveCurrentNode() {
    Impl& d = *impl_;
    // The document node has no parent and cannot be removed.
    if (!d.cur || !d.cur.parent()) return 0;
    pugi::xml_node removed = d.cur;
    pugi::xml_node parent = removed.parent();
    // Handles on the removed subtree would point at freed nodes: they hold no node from now on.
    for (auto& cell : d.handles)
        if (cell->node && IsInside(cell->node, removed)) cell->node = pugi::xml_node();
    parent.remove_child(removed);
    // d.root may refer to the element just freed; the comparison looks only at the pointer. The
    // new value is empty when no element is left.
    if (d.root && d.root != d.doc->document_element()) d.root = d.doc->document_element();
    d.cur = parent;
    return 1;
}

// Each call registers a new slot, even for a node that has one already or when there is no current
// node. It keeps the position of this moment and lasts until it is released or the document object
// is destroyed.
XmlNodeHandle CXmlDom::GetCurrentNodeHandle() {
    auto cell = std::make_unique<XmlNodeCell>();
    cell->node = impl_->cur;
    XmlNodeHandle h = cell.get();
    impl_->handles.push_back(std::move(cell));
    return h;
}

short CXmlDom::MoveToHandleNode(XmlNodeHandle handle) {
    auto it = impl_->Find(handle);
    if (it == impl_->handles.end()) return 0;
    // A slot emptied by a removal or a load still answers 1 and leaves no current node;
    // HasCurrentNode tells the difference.
    impl_->cur = (*it)->node;
    return 1;
}

// Drops only the slot: the node stays in the tree, and an unknown handle is ignored.
void CXmlDom::ReleaseNodeHandle(XmlNodeHandle handle) {
    auto it = impl_->Find(handle);
    if (it != impl_->handles.end()) impl_->handles.erase(it);
}

short CXmlDom::AppendNodeCopy(XmlNodeHandle handle, int deep) {
    Impl& d = *impl_;
    auto it = d.Find(handle);
    if (it == d.handles.end()) return 0;
    pugi::xml_node source = (*it)->node;
    if (!source || !d.cur) throw CXmlDomError(kXmlPointerError, "No node to copy or to copy into");
    if (source.type() == pugi::node_document) throw CXmlDomError(kXmlFail, "The document cannot be copied");
    d.CheckAppend(d.cur, source.type());
    pugi::xml_node copy;
    // Only an element has a shallow form; text and comments are copied whole whatever deep says.
    // The shallow branch rebuilds the name and the attributes and leaves the children out.
    if (deep || source.type() != pugi::node_element) {
        copy = d.cur.append_copy(source);
    } else {
        copy = d.cur.append_child(source.name());
        for (pugi::xml_attribute a : source.attributes()) copy.append_copy(a);
    }
    // Reached, for instance, by copying the declaration into an element, which pugixml refuses.
    if (!copy) throw CXmlDomError(kXmlFail, "The copy could not be appended");
    if (!d.root) d.root = d.doc->document_element();
    return 1;
}

// Uses the same flags as SaveFile, so both give the same text.
std::string CXmlDom::Serialize() const {
    std::ostringstream out;
    impl_->doc->save(out, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return out.str();
}

}  // namespace Orlo

using Orlo::CXmlDom;

void XmlDom_GetVerStr(char* buffer, int size) {
    Orlo::CopyVersionBanner(Orlo::kBanner, buffer, size);
}

XmlDomHandle XmlDom_GetHandle() {
    // The handle owns the object until XmlDom_ReleaseHandle; exhausted memory answers null.
    try {
        return std::make_unique<CXmlDom>().release();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void XmlDom_ReleaseHandle(XmlDomHandle handle) {
    // Takes back the ownership XmlDom_GetHandle gave out.
    std::unique_ptr<CXmlDom> owned(handle);
}

// From here on the functions hand their arguments to the class and pass its result back. An error
// the class raises goes through to the caller, and h must be a live document from
// XmlDom_GetHandle.
short XmlDom_InitializeNewXmlFile(XmlDomHandle h, const char* comment, const char* rootName) {
    return h->InitializeNewXmlFile(comment, rootName);
}
short XmlDom_LoadFile(XmlDomHandle h, const char* path) {
    return h->LoadFile(path);
}
short XmlDom_SaveFile(XmlDomHandle h, const char* path) {
    return h->SaveFile(path);
}
short XmlDom_MoveToRootNode(XmlDomHandle h) {
    return h->MoveToRootNode();
}
short XmlDom_MoveToParentNode(XmlDomHandle h, const char* name) {
    return h->MoveToParentNode(name);
}
short XmlDom_MoveToFirstChildNode(XmlDomHandle h, const char* name) {
    return h->MoveToFirstChildNode(name);
}
short XmlDom_MoveToNextSiblingNode(XmlDomHandle h, const char* name) {
    return h->MoveToNextSiblingNode(name);
}
void XmlDom_GetNodeInfo(XmlDomHandle h, short* hasChildren, short* hasAttributes, short* isText) {
    h->GetNodeInfo(hasChildren, hasAttributes, isText);
}
short XmlDom_GetNodeName(XmlDomHandle h, char* buffer, int* size) {
    return h->GetNodeName(buffer, size);
}
short XmlDom_GetNodeText(XmlDomHandle h, char* buffer, int* size) {
    return h->GetNodeText(buffer, size);
}
short XmlDom_SetNodeText(XmlDomHandle h, const char* text) {
    return h->SetNodeText(text);
}
short XmlDom_GetNodeAttributeText(XmlDomHandle h, char* buffer, int* size) {
    return h->GetNodeAttributeText(buffer, size);
}
short XmlDom_SetNodeAttributeText(XmlDomHandle h, const char* name, const char* value) {
    return h->SetNodeAttributeText(name, value);
}
short XmlDom_AppendChildNode(XmlDomHandle h, const char* name) {
    return h->AppendChildNode(name);
}
short XmlDom_AppendTextChildNode(XmlDomHandle h, const char* text) {
    return h->AppendTextChildNode(text);
}
short XmlDom_AppendComment(XmlDomHandle h, const char* text) {
    return h->AppendComment(text);
}
short XmlDom_RemoveCurrentNode(XmlDomHandle h) {
    return h->RemoveCurrentNode();
}
// The result belongs to the document h: it goes when h is released, and another document does not
// find it, so nodes cannot be copied between documents this way.
Orlo::XmlNodeHandle XmlDom_GetCurrentNodeHandle(XmlDomHandle h) {
    return h->GetCurrentNodeHandle();
}
short XmlDom_MoveToHandleNode(XmlDomHandle h, Orlo::XmlNodeHandle node) {
    return h->MoveToHandleNode(node);
}
void XmlDom_ReleaseNodeHandle(XmlDomHandle h, Orlo::XmlNodeHandle node) {
    h->ReleaseNodeHandle(node);
}
short XmlDom_AppendNodeCopy(XmlDomHandle h, Orlo::XmlNodeHandle node, int deep) {
    return h->AppendNodeCopy(node, deep);
}
