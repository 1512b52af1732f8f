/*
 * Turns JSON text into property trees and back, and reaches into trees by dotted path for both
 * node classes. Reading runs CheckNesting over the whole text, then lets Parser build nodes by
 * recursive descent; for a whole document the result goes into a local tree that is swapped into
 * the caller's at the end. Writing first checks that JSON can hold the tree, then builds the
 * complete text in memory before a stream or file sees it. TreeNode and TreeNodeRef both forward
 * to the same free functions, one with itself and the other with the tree it points at, so a
 * change to a helper changes both.
 */
#include "utils/core/tree_node.h"

#include <fstream>
#include <iterator>
#include <ostream>
#include <sstream>

#include "utils/core/orlo_error.h"
#include "utils/files/orlo_log.h"
#include "utils/files/saves/atomic_file.h"
#include "utils/files/text/encoding.h"

namespace Orlo {

namespace {

// These three go into each CError that Fail throws, so callers tell failures apart by the message
// text.
constexpr const char* kSource = "tree_node";
constexpr int kErrorCode = -1600;
constexpr int kErrorSeverity = 5;

// The noreturn mark matters to the parser: Value and Hex4 end branches with an error and no return
// or assigned value, which is sound just because control cannot come back from here.
[[noreturn]] void Fail(const std::string& message) {
    throw CError(kErrorCode, message, kErrorSeverity, kSource);
}

// ---- writing: the layout of Boost's JSON writer, so files written before read and compare the same ----

void AppendEscaped(std::string& out, const std::string& text) {
    static const char* const hex = "0123456789ABCDEF";
    for (const char ch : text) {
        // Where char is signed, bytes from 0x80 up are negative and would fail the c >= 0x5D test
        // below, ending up as escapes instead of passing through.
        const auto c = static_cast<unsigned char>(ch);
        // The gaps in these ranges are the quote (0x22), the slash (0x2F), the backslash (0x5C)
        // and the control characters below 0x20; they go on to the switch. 0x7F and above are
        // copied raw.
        if (c == 0x20 || c == 0x21 || (c >= 0x23 && c <= 0x2E) || (c >= 0x30 && c <= 0x5B) || c >= 0x5D) {
            out += ch;
            continue;
        }
        switch (ch) {
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            case '/':
                out += "\\/";
                break;
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            default:
                out += "\\u00";
                out += hex[c >> 4];
                out += hex[c & 0xF];
        }
    }
}

// JSON has no place for a node with both a value and members, nor, in this layout, for a bare
// value at the root. Both are refused here because WriteNode does not look: it would silently drop
// the data of a node with children.
bool Representable(const ptree& node, bool root) {
    if (root && !node.data().empty()) return false;
    if (!node.data().empty() && !node.empty()) return false;
    for (const auto& child : node)
        if (!Representable(child.second, false)) return false;
    return true;
}

// `indent` is the depth as well as the margin, and 0 marks the root. Below the root a childless
// node becomes a quoted string, so an empty object or array that was read comes back as "". A
// childless root still gives a pair of braces.
void WriteNode(std::string& out, const ptree& node, int indent) {
    if (indent > 0 && node.empty()) {
        out += '"';
        AppendEscaped(out, node.data());
        out += '"';
        return;
    }
    // A node is a list when all its children have empty keys, which is how Parser::Array stores
    // elements. One named child among them makes it an object, with the empty keys written out.
    // The root is written as an object in any case.
    const bool array = indent > 0 && node.count(std::string()) == node.size();
    out += array ? "[\n" : "{\n";
    for (auto it = node.begin(); it != node.end(); ++it) {
        out.append(4 * (indent + 1), ' ');
        if (!array) {
            out += '"';
            AppendEscaped(out, it->first);
            out += "\": ";
        }
        WriteNode(out, it->second, indent + 1);
        // The comma depends on a following sibling, since the parser accepts none before a closing
        // bracket.
        if (std::next(it) != node.end()) out += ',';
        out += '\n';
    }
    out.append(4 * indent, ' ');
    out += array ? ']' : '}';
}

// ---- reading ----

// Refuses a text that nests deeper than the limit, before any node is built: the parser below and every
// later walk of the tree recurse once per level.
void CheckNesting(std::string_view text, const std::string& name, int limit = kMaxJsonNesting) {
    // Both bracket kinds share one counter, and unmatched or mixed closers are not reported here.
    // The parser stops at the first of them, so it cannot recurse deeper than this count has
    // allowed.
    int depth = 0;
    int line = 1;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\n') ++line;
        if (inString) {
            // Skipping the character after a backslash keeps an escaped quote from ending the
            // string; otherwise brackets inside the text would be counted as structure.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            // The level is counted before the comparison, so with a limit of 258 the 258th open
            // bracket passes and the 259th fails.
            if (++depth > limit)
                Fail(name + "(" + std::to_string(line) + "): nesting deeper than " + std::to_string(limit) +
                     " levels");
        } else if (c == '}' || c == ']') {
            --depth;
        }
    }
}

// Recursive descent over a view of the text, which must stay alive as long as the parser. All
// methods share pos_: each one starts at the first character of its item and leaves pos_ just
// behind the last. Value, Object and Array call one another once per level without a depth check,
// so CheckNesting has to run on the same text first.
class Parser {
public:
    Parser(std::string_view text, std::string name) : text_(text), name_(std::move(name)) {}

    void Parse(ptree& root) {
        SkipWhite();
        Value(root);
        SkipWhite();
        // Value stops at the end of one complete item; this is what refuses a second one, or
        // leftovers such as the 12 in "012".
        if (pos_ != text_.size()) Error("garbage after data");
    }

    // The root's elements one at a time, each in a tree of its own that lives for its call only.
    void ParseEach(const std::function<void(const std::string&, const ptree&)>& each) {
        SkipWhite();
        const char open = Peek();
        if (open != '[' && open != '{') {
            // A scalar root is still parsed, so malformed text is reported, but the result is
            // dropped and `each` is not called. Parse can take over here because pos_ has not
            // moved past the scalar.
            ptree scalar;
            return Parse(scalar);
        }
        ++pos_;
        const char close = open == '[' ? ']' : '}';
        SkipWhite();
        if (!Take(close)) {
            for (;;) {
                SkipWhite();
                // Stays empty for the elements of a list.
                std::string key;
                if (open == '{') {
                    if (Peek() != '"') Error("expected key string");
                    key = String();
                    SkipWhite();
                    Expect(':', "expected ':'");
                    SkipWhite();
                }
                // Declared inside the loop so that the element's memory is released before the
                // next one is read; that bounds the memory to the largest element.
                ptree element;
                Value(element);
                // The call comes before the separator behind the element is checked, so a caller
                // may already have handled elements when an error is thrown. An exception from
                // `each` ends the reading.
                each(key, element);
                SkipWhite();
                // After a comma another element is required: "[1,]" goes round again and fails in
                // Value at the bracket.
                if (Take(',')) continue;
                Expect(close, open == '[' ? "expected ']' or ','" : "expected '}' or ','");
                break;
            }
        }
        SkipWhite();
        if (pos_ != text_.size()) Error("garbage after data");
    }

private:
    // The line is found by counting newlines up to pos_, which costs nothing until an error
    // occurs. Callers must therefore leave pos_ at or before the faulty character.
    [[noreturn]] void Error(const char* message) const {
        int line = 1;
        for (std::size_t i = 0; i < pos_ && i < text_.size(); ++i)
            if (text_[i] == '\n') ++line;
        Fail(name_ + "(" + std::to_string(line) + "): " + message);
    }

    bool AtEnd() const { return pos_ >= text_.size(); }
    // The '\0' at the end matches no token, so callers can compare without a bounds check. Take
    // and Value also ask AtEnd, as a zero byte in the text looks the same.
    char Peek() const { return AtEnd() ? '\0' : text_[pos_]; }

    void SkipWhite() {
        while (!AtEnd() &&
               (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\n' || text_[pos_] == '\r'))
            ++pos_;
    }

    bool Take(char c) {
        if (Peek() != c || AtEnd()) return false;
        ++pos_;
        return true;
    }

    void Expect(char c, const char* message) {
        if (!Take(c)) Error(message);
    }

    // One character decides the kind of value. The node is expected to be fresh: scalars overwrite
    // its data, while Object and Array append to its children.
    void Value(ptree& node) {
        if (AtEnd()) Error("expected value");
        switch (Peek()) {
            case '{':
                return Object(node);
            case '[':
                return Array(node);
            case '"':
                node.data() = String();
                return;
            case 't':
                return Literal(node, "true", "expected 'true'");
            case 'f':
                return Literal(node, "false", "expected 'false'");
            case 'n':
                return Literal(node, "null", "expected 'null'");
            default:
                break;
        }
        if (Peek() == '-' || (Peek() >= '0' && Peek() <= '9')) return Number(node);
        Error("expected value");
    }

    void Literal(ptree& node, std::string_view word, const char* message) {
        // substr shortens itself at the end of the text, so a cut-off "tru" compares unequal
        // instead of reading past the end.
        if (text_.substr(pos_, word.size()) != word) Error(message);
        pos_ += word.size();
        // The word is stored as plain text, so null becomes the string "null" and is written back
        // in quotes.
        node.data() = std::string(word);
    }

    static bool Digit(char c) { return c >= '0' && c <= '9'; }

    // Checks the JSON number grammar but converts nothing: the characters from `start` on are
    // stored as they stand, so "1.50" keeps its last zero and no digit is lost to rounding.
    void Number(ptree& node) {
        const std::size_t start = pos_;
        Take('-');
        // A leading zero stands alone. In "012" the number ends after the 0, and the caller then
        // fails on the 1.
        if (Take('0')) {
        } else if (Digit(Peek())) {
            while (Digit(Peek())) ++pos_;
        } else {
            Error("expected digits after -");
        }
        if (Take('.')) {
            if (!Digit(Peek())) Error("need at least one digit after '.'");
            while (Digit(Peek())) ++pos_;
        }
        if (Take('e') || Take('E')) {
            // At most one sign: the minus is tried when there was no plus, so "1e+-5" fails at the
            // digit check.
            if (!Take('+')) Take('-');
            if (!Digit(Peek())) Error("need at least one digit in exponent");
            while (Digit(Peek())) ++pos_;
        }
        node.data() = std::string(text_.substr(start, pos_ - start));
    }

    // Reads exactly four digits of either case, leaving pos_ behind them, so the result is at most
    // 0xFFFF.
    unsigned long Hex4() {
        unsigned long value = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = Peek();
            int d;
            if (c >= '0' && c <= '9')
                d = c - '0';
            else if (c >= 'a' && c <= 'f')
                d = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                d = c - 'A' + 10;
            else
                Error("invalid escape sequence");
            ++pos_;
            value = value * 16 + static_cast<unsigned long>(d);
        }
        return value;
    }

    // Bytes other than the quote, the backslash and the control characters are kept as they stand, so a
    // Windows-1252 text survives a round trip.
    std::string String() {
        Expect('"', "expected string");
        std::string out;
        for (;;) {
            if (AtEnd()) Error("unterminated string");
            const char c = text_[pos_];
            if (c == '"') {
                ++pos_;
                return out;
            }
            // The cast keeps bytes from 0x80 up out of this test where char is signed; without it
            // they would be refused as control characters.
            if (static_cast<unsigned char>(c) < 0x20) Error("invalid code sequence");
            if (c != '\\') {
                out += c;
                ++pos_;
                continue;
            }
            ++pos_;
            if (AtEnd()) Error("invalid escape sequence");
            const char e = text_[pos_++];
            switch (e) {
                case '"':
                    out += '"';
                    break;
                case '\\':
                    out += '\\';
                    break;
                case '/':
                    out += '/';
                    break;
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case 'n':
                    out += '\n';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'u': {
                    unsigned long cp = Hex4();
                    // A low surrogate has meaning just as the second half of a pair, which the
                    // branch below consumes whole; one met here has no partner.
                    if (cp >= 0xDC00 && cp <= 0xDFFF) Error("invalid codepoint, stray low surrogate");
                    if (cp >= 0xD800 && cp <= 0xDBFF) {
                        if (!Take('\\') || !Take('u'))
                            Error("expected codepoint reference after high surrogate");
                        const unsigned long low = Hex4();
                        if (low < 0xDC00 || low > 0xDFFF)
                            Error("expected low surrogate after high surrogate");
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                    }
                    AppendUtf8(out, static_cast<char32_t>(cp));
                    break;
                }
                default:
                    // Steps back onto the bad character so that a newline after the backslash is
                    // not counted into the reported line.
                    --pos_;
                    Error("invalid escape sequence");
            }
        }
    }

    void Object(ptree& node) {
        Expect('{', "expected '{'");
        SkipWhite();
        if (Take('}')) return;
        for (;;) {
            SkipWhite();
            if (Peek() != '"') Error("expected key string");
            std::string key = String();
            SkipWhite();
            Expect(':', "expected ':'");
            SkipWhite();
            // The child is linked in first and its value parsed in place, which avoids copying
            // finished subtrees. push_back does not look for the key, so a repeated key gives a
            // second child in text order.
            auto it = node.push_back(ptree::value_type(std::move(key), ptree()));
            Value(it->second);
            SkipWhite();
            if (Take(',')) continue;
            Expect('}', "expected '}' or ','");
            return;
        }
    }

    void Array(ptree& node) {
        Expect('[', "expected '['");
        SkipWhite();
        if (Take(']')) return;
        for (;;) {
            SkipWhite();
            // The empty key marks a list element; WriteNode relies on it to recognise the list
            // again.
            auto it = node.push_back(ptree::value_type(std::string(), ptree()));
            Value(it->second);
            SkipWhite();
            if (Take(',')) continue;
            Expect(']', "expected ']' or ','");
            return;
        }
    }

    std::string_view text_;
    std::string name_;
    std::size_t pos_ = 0;
};

void ReadInto(std::string_view text, const std::string& name, ptree& out) {
    CheckNesting(text, name);
    ptree parsed;
    Parser(text, name).Parse(parsed);
    // Reached when the whole text has parsed, so an exception leaves `out` untouched. The old
    // content moves into `parsed` and dies with it: references and iterators to former children
    // are invalid afterwards, while the address of `out` itself stays good.
    out.swap(parsed);
}

// ---- the node operations, shared by the owning and the designating node ----

std::string GetValueOf(const ptree& tree, const std::string& path) {
    // The whole path must exist, and nothing is created. A missing node and one with empty data
    // both give an empty string; the debug line is what sets them apart.
    const auto child = tree.get_child_optional(ptree::path_type(path, '.'));
    if (!child) {
        DebugOutput("Bad path - no key returned: No such node (" + path + ")\n");
        return {};
    }
    return child->data();
}

// Walks the path key by key, adding an empty node where one is missing. For "a.b" the first round
// takes "a" and sets start to 2, the second takes "b" and leaves the loop. An empty path is one
// empty key, so it addresses a child with that key and not the tree itself.
int SetValueOf(ptree& tree, const std::string& path, const std::string& value) {
    // put_child would replace the node's children too; only the data changes here.
    ptree* node = &tree;
    std::size_t start = 0;
    for (;;) {
        const std::size_t dot = path.find('.', start);
        const std::string key =
            path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        auto it = node->find(key);
        node =
            it == node->not_found() ? &node->push_back(ptree::value_type(key, ptree()))->second : &it->second;
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    // Existing children stay. Storing text on a node that has some makes a tree that Write
    // refuses, because Representable allows one or the other.
    node->data() = value;
    return 0;
}

// The steps before the last reuse or create nodes as in SetValueOf, but the last key is appended
// without a lookup. The result refers to the stored copy, so the caller can go on editing it, for
// as long as that node stays in the tree.
ptree& AddChildOf(ptree& tree, const std::string& path, const ptree& child) {
    ptree* node = &tree;
    std::size_t start = 0;
    for (;;) {
        const std::size_t dot = path.find('.', start);
        const std::string key =
            path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        if (dot == std::string::npos) return node->push_back(ptree::value_type(key, child))->second;
        auto it = node->find(key);
        node =
            it == node->not_found() ? &node->push_back(ptree::value_type(key, ptree()))->second : &it->second;
        start = dot + 1;
    }
}

}  // namespace

namespace TreeJson {

std::string Write(const ptree& tree) {
    if (!Representable(tree, true)) Fail("ptree contains data that cannot be represented in JSON format");
    std::string out;
    WriteNode(out, tree, 0);
    out += '\n';
    return out;
}

void ReadEach(std::string_view text, const std::string& name, int maxNesting,
              const std::function<void(const std::string& key, const ptree& element)>& each) {
    CheckNesting(text, name, maxNesting);
    // The parser works directly on `text`, so the bytes must stay unchanged until the last
    // callback has returned.
    Parser(text, name).ParseEach(each);
}

void Read(std::string_view text, ptree& out) {
    // There is no file to name, so this stands in front of the line number in messages.
    ReadInto(text, "<unspecified file>", out);
}

void ReadFile(const std::filesystem::path& file, ptree& out) {
    // Binary mode hands over the bytes unaltered; the carriage returns of Windows line ends are
    // skipped by the parser as white space.
    std::ifstream in(file, std::ios::binary);
    if (!in) Fail(file.string() + ": cannot open file");
    // The extra parentheses round the first iterator are needed: without them the line would
    // declare a function called bytes.
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) Fail(file.string() + ": cannot open file");
    ReadInto(bytes, file.string(), out);
}

void WriteFile(const ptree& tree, const std::filesystem::path& file) {
    // The text is complete before the file is opened, so a tree that cannot be represented throws
    // without touching the disk.
    const std::string text = Write(tree);
    CAtomicFile save(file);
    // The order counts: each step runs if the one before succeeded, and Commit comes last, after
    // all bytes are written.
    if (!save.Open() || !save.Write(text.data(), text.size()) || !save.Commit())
        Fail(file.string() + ": cannot open file (" + save.Error().message() + ")");
}

}  // namespace TreeJson

// ---- TreeNode ----

TreeNode::TreeNode(const std::filesystem::path& file) {
    TreeJson::ReadFile(file, *this);
}

void TreeNode::JSONWrite(std::ostream& out) const {
    out << TreeJson::Write(*this);
}
void TreeNode::JSONWrite(const std::filesystem::path& file) const {
    TreeJson::WriteFile(*this, file);
}
void TreeNode::JSONRead(const std::filesystem::path& file) {
    TreeJson::ReadFile(file, *this);
}
std::string TreeNode::GetValue(const std::string& path) const {
    return GetValueOf(*this, path);
}
int TreeNode::SetValue(const std::string& path, const std::string& value) {
    return SetValueOf(*this, path, value);
}
int TreeNode::AddProperty(const std::string& path, const std::string& value) {
    return SetValueOf(*this, path, value);
}
ptree& TreeNode::AddChild(const std::string& path, const ptree& child) {
    return AddChildOf(*this, path, child);
}
int TreeNode::DeleteProperty(const std::string& key) {
    // The key is not split at dots, so "a.b" matches a direct child of that very name. Removed
    // children take their subtrees along, and references into them become invalid.
    return static_cast<int>(erase(key));
}
std::pair<ptree::assoc_iterator, ptree::assoc_iterator> TreeNode::EqualRange(const std::string& key) {
    // With no such key both iterators are equal. Loop until `second`, since the range ends before
    // the children of other keys.
    return equal_range(key);
}
std::pair<ptree::const_assoc_iterator, ptree::const_assoc_iterator> TreeNode::EqualRange(
    const std::string& key) const {
    return equal_range(key);
}

// ---- TreeNodeRef ----

void TreeNodeRef::JSONWrite(std::ostream& out) const {
    // The designated node is written as a root, so a leaf that holds data of its own is refused by
    // Write.
    out << TreeJson::Write(*tree_);
}
void TreeNodeRef::JSONWrite(const std::filesystem::path& file) const {
    TreeJson::WriteFile(*tree_, file);
}
void TreeNodeRef::JSONRead(const std::filesystem::path& file) {
    // The content is replaced inside the designated tree, so other nodes that point at it see the
    // new content as well.
    TreeJson::ReadFile(file, *tree_);
}
std::string TreeNodeRef::GetValue(const std::string& path) const {
    return GetValueOf(*tree_, path);
}
int TreeNodeRef::SetValue(const std::string& path, const std::string& value) {
    return SetValueOf(*tree_, path, value);
}
int TreeNodeRef::AddProperty(const std::string& path, const std::string& value) {
    return SetValueOf(*tree_, path, value);
}
ptree& TreeNodeRef::AddChild(const std::string& path, const ptree& child) {
    return AddChildOf(*tree_, path, child);
}
int TreeNodeRef::DeleteProperty(const std::string& key) {
    return static_cast<int>(tree_->erase(key));
}
std::pair<ptree::assoc_iterator, ptree::assoc_iterator> TreeNodeRef::EqualRange(const std::string& key) {
    return tree_->equal_range(key);
}
std::pair<ptree::const_assoc_iterator, ptree::const_assoc_iterator> TreeNodeRef::EqualRange(
    const std::string& key) const {
    // tree_ points at a mutable tree even in a const method; the iterators become const through
    // the return type, which keeps callers from editing through them.
    return tree_->equal_range(key);
}

}  // namespace Orlo
