#pragma once
// String-keyed property trees with their JSON form: recipes, their processes and parameters, and the
// project's settings are all seen through `ITreeNode`. Every value is a string; children may share a key
// and keep their insertion order. JSON is written pretty printed (four spaces a level), every value as a
// string, and read back byte for byte: texts that are not UTF-8 (the catalogue's Windows-1252 bytes) pass
// through unchanged.

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <utility>

#include <boost/property_tree/ptree.hpp>

namespace Orlo {

using ptree = boost::property_tree::ptree;

/// The most levels of objects and arrays a JSON text may nest to be read: a recipe of 256 processes,
/// each inside the one before, with the parameters of the deepest. Deeper texts are refused before
/// anything is built, so no walk of a tree ever goes deeper.
constexpr int kMaxJsonNesting = 258;

/// A node of a string-keyed property tree. Paths are keys joined by "."; each step takes the earliest
/// inserted child of that key. Failures of reading and writing leave as `CError` (code -1600, severity 5)
/// carrying the reader's or the file's message.
class ITreeNode {
public:
    virtual void JSONWrite(std::ostream& out) const = 0;
    /// Replaces the file atomically: a failed write leaves the old file as it was.
    virtual void JSONWrite(const std::filesystem::path& file) const = 0;
    /// Replaces the whole tree with the file's; on any error the tree is left as it was.
    virtual void JSONRead(const std::filesystem::path& file) = 0;
    /// The data at the path; an empty string when there is no such node.
    virtual std::string GetValue(const std::string& path) const = 0;
    /// Stores the value at the path, creating missing nodes; 0, or -1 on failure.
    virtual int SetValue(const std::string& path, const std::string& value) = 0;
    /// The same as SetValue: an existing node is overwritten, never doubled.
    virtual int AddProperty(const std::string& path, const std::string& value) = 0;
    /// Appends a copy of `child` under the last key of the path, even when that key exists.
    virtual ptree& AddChild(const std::string& path, const ptree& child) = 0;
    /// Removes every direct child of that key (a plain key, not a path); the number removed.
    virtual int DeleteProperty(const std::string& key) = 0;
    /// The direct children of that key, in insertion order.
    virtual std::pair<ptree::assoc_iterator, ptree::assoc_iterator> EqualRange(const std::string& key) = 0;
    virtual std::pair<ptree::const_assoc_iterator, ptree::const_assoc_iterator> EqualRange(
        const std::string& key) const = 0;
    virtual const ptree& Tree() const = 0;
    virtual ptree& Tree() = 0;

protected:
    ITreeNode() = default;
    ITreeNode(const ITreeNode&) = default;
    ITreeNode& operator=(const ITreeNode&) = default;
    ~ITreeNode() = default;
};

/// A node that is its own tree.
class TreeNode : public ITreeNode, public ptree {
public:
    TreeNode() = default;
    explicit TreeNode(const ptree& tree) : ptree(tree) {}
    TreeNode(const TreeNode& other) : ITreeNode(), ptree(other) {}
    /// Reads the file; a reading error leaves the constructor.
    explicit TreeNode(const std::filesystem::path& file);
    TreeNode& operator=(const TreeNode& other) {
        ptree::operator=(other);
        return *this;
    }
    TreeNode& operator=(const ptree& other) {
        ptree::operator=(other);
        return *this;
    }
    ~TreeNode() = default;

    void JSONWrite(std::ostream& out) const override;
    void JSONWrite(const std::filesystem::path& file) const override;
    void JSONRead(const std::filesystem::path& file) override;
    std::string GetValue(const std::string& path) const override;
    int SetValue(const std::string& path, const std::string& value) override;
    int AddProperty(const std::string& path, const std::string& value) override;
    ptree& AddChild(const std::string& path, const ptree& child) override;
    int DeleteProperty(const std::string& key) override;
    std::pair<ptree::assoc_iterator, ptree::assoc_iterator> EqualRange(const std::string& key) override;
    std::pair<ptree::const_assoc_iterator, ptree::const_assoc_iterator> EqualRange(
        const std::string& key) const override;
    const ptree& Tree() const override { return *this; }
    ptree& Tree() override { return *this; }
};

/// A node designating a tree owned elsewhere; copies designate the same tree, which must outlive them.
class TreeNodeRef : public ITreeNode {
public:
    explicit TreeNodeRef(ptree* tree) : tree_(tree) {}
    TreeNodeRef(const TreeNodeRef&) = default;
    TreeNodeRef& operator=(const TreeNodeRef&) = default;
    ~TreeNodeRef() = default;

    void JSONWrite(std::ostream& out) const override;
    void JSONWrite(const std::filesystem::path& file) const override;
    void JSONRead(const std::filesystem::path& file) override;
    std::string GetValue(const std::string& path) const override;
    int SetValue(const std::string& path, const std::string& value) override;
    int AddProperty(const std::string& path, const std::string& value) override;
    ptree& AddChild(const std::string& path, const ptree& child) override;
    int DeleteProperty(const std::string& key) override;
    std::pair<ptree::assoc_iterator, ptree::assoc_iterator> EqualRange(const std::string& key) override;
    std::pair<ptree::const_assoc_iterator, ptree::const_assoc_iterator> EqualRange(
        const std::string& key) const override;
    const ptree& Tree() const override { return *tree_; }
    ptree& Tree() override { return *tree_; }

    /// Points the node at another tree.
    void Designate(ptree* tree) { tree_ = tree; }

protected:
    ptree* tree_;
};

/// A node over a tree of its own, or designating a node of another tree, which it then edits in place and
/// which must outlive it. A copy of one that holds its own tree holds its own copy; a copy of one that
/// designates a node designates the same node.
class HeldTreeNode : public TreeNodeRef {
public:
    HeldTreeNode() : TreeNodeRef(&own_) {}
    explicit HeldTreeNode(ptree* designated) : TreeNodeRef(designated) {}
    explicit HeldTreeNode(const ptree& copy) : TreeNodeRef(&own_), own_(copy) {}
    HeldTreeNode(const HeldTreeNode& other)
        : TreeNodeRef(other.HoldsOwnTree() ? &own_ : other.tree_), own_(other.own_) {}
    HeldTreeNode& operator=(const HeldTreeNode&) = delete;
    ~HeldTreeNode() = default;

    bool HoldsOwnTree() const { return &Tree() == &own_; }

private:
    ptree own_;
};

namespace TreeJson {

/// The tree as pretty-printed JSON. CError when a node holds both data and children, or the root data.
std::string Write(const ptree& tree);
/// Parses JSON text into `out` (replaced only on success). Numbers and the literals are kept as their
/// text, array elements become children with empty keys, repeated keys repeated children. CError with
/// the reader's message (and line) for malformed or too deeply nested text.
void Read(std::string_view text, ptree& out);
/// Parses a JSON text whose root is a list or an object element by element, for texts too large to hold
/// as one tree: `each` gets every element (with its key in an object, else empty) in a tree that lives
/// for that call only. A scalar root has no elements. A text nesting deeper than `maxNesting` levels is
/// refused before anything is parsed; malformed text is refused when the reading reaches it, after the
/// elements before it were given. CError as Read.
void ReadEach(std::string_view text, const std::string& name, int maxNesting,
              const std::function<void(const std::string& key, const ptree& element)>& each);
/// The file's bytes parsed by Read; CError "cannot open file" when it cannot be read.
void ReadFile(const std::filesystem::path& file, ptree& out);
/// Write's text saved atomically; CError when the file cannot be written.
void WriteFile(const ptree& tree, const std::filesystem::path& file);

}  // namespace TreeJson

}  // namespace Orlo
