/*
 * Keeps a recipe as a tree of nested processes and provides the look-ups, edits and chain walks
 * over it. A chain runs from a top-level process down to one without child processes and goes by
 * the id of that last process; FirstChainId and NextChainId step from leaf to leaf, and
 * ProcessParentId leads back up until it gives 0. Look-ups by id search the tree afresh. New
 * processes are numbered from lastId_, which reading sets anew. FirstProcess and NextProcess share
 * cursor_ and see top-level processes only, so a walk has to begin with FirstProcess.
 */
#include "recipe/recipe.h"

#include <algorithm>
#include <ostream>
#include <set>
#include <sstream>
#include <vector>

#include "utils/core/orlo_error.h"
#include "utils/core/units/number_text.h"
#include "utils/files/orlo_log.h"

namespace Orlo::Processing {

namespace {

constexpr const char* kProcess = "process";
constexpr const char* kSource = "recipe";
// Depth counts from 0 at the root's children, so depths 0 to 255 pass the check and a process at
// depth 256 is refused.
constexpr int kMaxProcessNesting = 256;

// Looks at direct children only; a missing child and an empty one both give an empty text.
std::string ChildText(const ptree& node, const char* key) {
    const auto it = node.find(key);
    return it == node.not_found() ? std::string() : it->second.data();
}

long long IdOf(const ptree& node) {
    return NumberText::ToInteger(ChildText(node, "id"));
}

// Compares the stored text as it stands, without parsing it, so callers pass the form that
// NumberText::Integer writes.
bool HasId(const ptree& node, const std::string& idText) {
    const auto it = node.find("id");
    return it != node.not_found() && it->second.data() == idText;
}

// Depth first, children in key order, a process before its child processes.
template <class Node, class Match>
Node* FindProcess(Node& node, const Match& match) {
    for (auto [it, end] = node.equal_range(kProcess); it != end; ++it) {
        if (match(it->second)) return &it->second;
        if (Node* found = FindProcess(it->second, match)) return found;
    }
    return nullptr;
}

// The parent of the process whose id text is `idText`: the root when it is top-level, null when absent.
template <class Node>
Node* ParentOf(Node& node, const std::string& idText) {
    for (auto [it, end] = node.equal_range(kProcess); it != end; ++it) {
        if (HasId(it->second, idText)) return &node;
        if (Node* found = ParentOf(it->second, idText)) return found;
    }
    return nullptr;
}

// `parentValue` is what a match directly under `node` returns: the caller's value at the root, the
// enclosing process's id further down. With process 1 holding process 2, looking for 2 gives 1,
// and looking for 1 gives the caller's value. As 0 also means "not here, try the next sibling",
// parent ids must not be 0.
long long ParentIdIn(const ptree& node, const std::string& idText, long long parentValue) {
    for (auto [it, end] = node.equal_range(kProcess); it != end; ++it) {
        if (HasId(it->second, idText)) return parentValue;
        if (const long long found = ParentIdIn(it->second, idText, IdOf(it->second))) return found;
    }
    return 0;
}

// A process with children passes the walk on to them and, when the chain after `chainId` is not among
// them, to its next sibling: chains after a branched process are reached too.
long long NextChainIn(const ptree& node, long long chainId, bool& found) {
    // `found` is shared by the whole recursion, so a match in one branch makes the first leaf of a
    // later branch the answer. With 1 holding 2, followed by 3, and chainId 2: the walk enters 1,
    // sets `found` at 2, returns 0 from there, goes on to 3 and returns it. After 3 nothing is
    // left and the result is 0.
    for (auto [it, end] = node.equal_range(kProcess); it != end; ++it) {
        if (!Recipe::IsLeafProcess(it->second)) {
            if (const long long next = NextChainIn(it->second, chainId, found)) return next;
            continue;
        }
        const long long id = IdOf(it->second);
        if (found) return id;
        if (id == chainId) found = true;
    }
    return 0;
}

// Gives the first problem met, depth first, or an empty text. `ids` is shared by all levels, so an
// id repeated in another branch is caught too. The depth is tested before descending, which bounds
// the recursion.
std::string CheckProcesses(const ptree& node, int depth, std::set<long long>& ids) {
    for (auto [it, end] = node.equal_range(kProcess); it != end; ++it) {
        const ptree& p = it->second;
        if (depth >= kMaxProcessNesting)
            return "processes nested deeper than " + std::to_string(kMaxProcessNesting) + " levels";
        for (const char* key : {"name", "category", "id"})
            if (p.find(key) == p.not_found()) return "a process without \"" + std::string(key) + "\"";
        if (IdOf(p) <= 0) return "a process with the id \"" + ChildText(p, "id") + "\"";
        // Chains are walked by id: two processes of one id would make the walk go round.
        if (!ids.insert(IdOf(p)).second) return "two processes with the id " + std::to_string(IdOf(p));
        std::string problem = CheckProcesses(p, depth + 1, ids);
        if (!problem.empty()) return problem;
    }
    return {};
}

// A node without a "name", such as a root that holds just processes, prints nothing itself, but
// its children still go one level deeper: started at depth 0, top-level processes print at depth
// 1.
void ShowNode(std::ostream& out, const ptree& node, int depth) {
    if (node.find("name") != node.not_found()) ProcessDescriptor(node).ShowProcessInfo(out, depth);
    for (auto [it, end] = node.equal_range(kProcess); it != end; ++it) ShowNode(out, it->second, depth + 1);
}

}  // namespace

// ---- construction ----

Recipe::Recipe() = default;

// The bool only selects this overload, its value is not read. Taking the highest id present lets
// the next process get an unused one.
Recipe::Recipe(ptree& tree, bool) : HeldTreeNode(&tree), lastId_(HighestId(tree)) {}

Recipe::Recipe(const ptree& tree) : HeldTreeNode(tree), lastId_(HighestId(tree)) {}

Recipe::Recipe(const TreeNode& tree) : HeldTreeNode(tree), lastId_(HighestId(tree)) {}

// The virtual call runs Recipe's own JSONRead, as always inside a constructor; if it throws, no
// recipe comes into being.
Recipe::Recipe(const std::string& path) {
    JSONRead(path);
}

Recipe::Recipe(const Recipe& other)
    : HeldTreeNode(other), IRecipe(other), cursor_(other.cursor_), lastId_(other.lastId_) {}

// The file goes into a local tree and is checked there, so a failed read or check leaves the held
// recipe as it was. After the swap `read` holds the old content, hence the highest id is taken
// from Tree(). The cursor is reset because it was a position in the old tree.
void Recipe::JSONRead(const std::filesystem::path& file) {
    ptree read;
    TreeJson::ReadFile(file, read);
    const std::string problem = CheckRecipe(read);
    if (!problem.empty()) throw CError(-1600, file.string() + ": not a valid recipe: " + problem, 5, kSource);
    Tree().swap(read);
    cursor_ = 0;
    LastId(HighestId(Tree()));
}

std::string Recipe::CheckRecipe(const ptree& tree) {
    std::set<long long> ids;
    return CheckProcesses(tree, 0, ids);
}

// Counts branches as well as leaves: 1 holding 2, followed by 3, gives 3.
std::size_t Recipe::ProcessCount(const ptree& node) {
    std::size_t count = 0;
    for (auto [it, end] = node.equal_range(kProcess); it != end; ++it) count += 1 + ProcessCount(it->second);
    return count;
}

std::vector<long long> Recipe::ChainIds() const {
    // A tree built in memory may hold one id twice, and the walk by id would then go round; no recipe has
    // more chains than processes.
    std::vector<long long> chains;
    const std::size_t most = ProcessCount(Tree());
    // Passing false makes each step look for `c` first and return the leaf after it. For 1 holding
    // 2, followed by 3, this collects 2 and 3, then NextChainId gives 0 and the loop ends below
    // the limit of 3.
    for (long long c = FirstChainId(); c != 0 && chains.size() < most; c = NextChainId(c, false))
        chains.push_back(c);
    return chains;
}

// ---- ids and chains ----

bool Recipe::IsLeafProcess(const ptree& node) {
    // Parameters do not count, only child processes. A root without processes passes as a leaf
    // too, which FirstChainId has to tell apart.
    return node.find(kProcess) == node.not_found();
}

long long Recipe::HighestId(const ptree& node) {
    long long highest = 0;
    for (auto [it, end] = node.equal_range(kProcess); it != end; ++it)
        highest = std::max({highest, IdOf(it->second), HighestId(it->second)});
    return highest;
}

// Descends through the first child process found at each level. If the root itself has none, the
// node never moves and the result is 0, the value that ends chain loops.
long long Recipe::FirstChainId() const {
    const ptree* node = &Tree();
    while (!IsLeafProcess(*node)) node = &node->find(kProcess)->second;
    return node == &Tree() ? 0 : IdOf(*node);
}

long long Recipe::NextChainId(long long chainId, bool found) const {
    return NextChainIn(Tree(), chainId, found);
}

// `topValue` comes back for a top-level process and 0 for an id not held. Passing 0 makes both end
// an upward loop.
long long Recipe::ProcessParentId(long long id, long long topValue) const {
    return ParentIdIn(Tree(), NumberText::Integer(id), topValue);
}

// Walks from the leaf up and puts each name in front, so the text reads in processing order: leaf
// "B" under "A" gives "B", then "A+B". It stops with what it has if an id cannot be found.
std::string Recipe::Shortname(long long chainId, Enum<UNIT_TYPE> units) {
    std::string text;
    for (long long id = chainId; id != 0; id = ProcessParentId(id, 0)) {
        const ptree* node = GetNodeRefAtId(id);
        if (!node) break;
        const std::string name = ProcessDescriptor(*node).Shortname(true, units);
        text = text.empty() ? name : name + "+" + text;
    }
    return text;
}

// ---- look-ups ----

ptree* Recipe::GetNodeRefAtId(long long id) {
    // 0 stands for "no process" here; NodeOfId is the one that maps it to the root.
    if (id == 0) return nullptr;
    const std::string text = NumberText::Integer(id);
    return FindProcess(Tree(), [&text](const ptree& p) { return HasId(p, text); });
}

const ptree* Recipe::GetNodeRefAtId(long long id) const {
    if (id == 0) return nullptr;
    const std::string text = NumberText::Integer(id);
    return FindProcess(Tree(), [&text](const ptree& p) { return HasId(p, text); });
}

void Recipe::Sort() {
    // Missing texts sort as empty ones: a process without them is refused where it matters (reading,
    // validation), never here.
    Tree().sort([](const ptree::value_type& a, const ptree::value_type& b) {
        if (a.first != b.first) return a.first < b.first;
        // Other children of equal key compare as equivalent, so the stable sort leaves them in
        // their present order.
        if (a.first != kProcess) return false;
        return ChildText(a.second, "category") + ChildText(a.second, "name") <
               ChildText(b.second, "category") + ChildText(b.second, "name");
    });
}

// Reorders the root's children before walking them. cursor_ ends as the index of the returned
// child among all root children, not just processes; without a process it ends at the child count,
// and NextProcess then gives null.
std::shared_ptr<Corvel4::IProcessDescriptor> Recipe::FirstProcess() {
    Sort();
    cursor_ = 0;
    for (const auto& child : Tree()) {
        if (child.first == kProcess) return std::make_shared<ProcessDescriptor>(child.second);
        ++cursor_;
    }
    return {};
}

// Steps past the child at cursor_ before looking, so that child must be the one returned last. At
// the end cursor_ equals the child count and further calls keep giving null. After adding or
// removing root children, start again with FirstProcess.
std::shared_ptr<Corvel4::IProcessDescriptor> Recipe::NextProcess() {
    const ptree& root = Tree();
    if (cursor_ >= root.size()) return {};
    auto it = std::next(root.begin(), static_cast<std::ptrdiff_t>(cursor_));
    for (++it, ++cursor_; it != root.end(); ++it, ++cursor_)
        if (it->first == kProcess) return std::make_shared<ProcessDescriptor>(it->second);
    return {};
}

// Searches through the shared cursor, so calling it inside a FirstProcess/NextProcess loop would
// disturb that loop. Nested processes are not searched. Of several with one name, the first in
// sorted order wins; 0 means none.
long long Recipe::GetProcessId(const std::string& name) {
    for (auto p = FirstProcess(); p; p = NextProcess())
        if (p->Name() == name) return NumberText::ToInteger(p->Id());
    return 0;
}

std::shared_ptr<Corvel4::IProcessDescriptor> Recipe::GetProcess(const std::string& name) {
    const long long id = GetProcessId(name);
    return id == 0 ? nullptr : GetProcess(id);
}

std::shared_ptr<Corvel4::IProcessDescriptor> Recipe::GetProcess(long long id) {
    const ptree* node = GetNodeRefAtId(id);
    return node ? std::make_shared<ProcessDescriptor>(*node) : nullptr;
}

std::shared_ptr<const Corvel4::IProcessDescriptor> Recipe::GetProcess(long long id) const {
    const ptree* node = GetNodeRefAtId(id);
    return node ? std::make_shared<const ProcessDescriptor>(*node) : nullptr;
}

std::shared_ptr<Corvel4::IProcessDescriptor> Recipe::GetProcessRef(long long id) {
    return GetProcess(id);
}

// ---- building and editing ----

std::shared_ptr<Corvel4::IProcessDescriptor> Recipe::DescriptorOf(const Corvel4::SProcessDef& d) {
    auto p = std::make_shared<ProcessDescriptor>();
    p->Name(d.name);
    p->Category(d.category);
    p->Description(d.description);
    p->Shortname(d.shortname);
    // Only the exact text "true" hides a process.
    p->Hidden(d.hide == "true");
    return p;
}

long long Recipe::AddProcess(std::shared_ptr<Corvel4::IProcessDescriptor> process, long long parentId) {
    if (!process) return 0;
    // A parentId of 0 selects the root, which makes the new process top-level.
    ptree* parent = NodeOfId(parentId);
    if (!parent) return 0;
    const long long id = LastId() + 1;
    // The id is set before the tree is handed over so that the stored node carries it; the
    // caller's descriptor shows it as well. With 4 as the last id, the new process becomes 5.
    // lastId_ moves on only after the node was added.
    process->Id(id);
    TreeNodeRef(parent).AddChild(kProcess, process->Tree());
    LastId(id);
    return id;
}

long long Recipe::AddProcess(const Corvel4::SProcessDef& definition, long long parentId) {
    return AddProcess(DescriptorOf(definition), parentId);
}

long long Recipe::InsertProcess(std::shared_ptr<Corvel4::IProcessDescriptor> process, long long beforeId) {
    if (!process || beforeId == 0) return 0;
    const std::string idText = NumberText::Integer(beforeId);
    // A process inserted before a top-level one becomes top-level itself.
    ptree* parent = ParentOf(Tree(), idText);
    if (!parent) return 0;
    auto [it, end] = parent->equal_range(kProcess);
    while (it != end && !HasId(it->second, idText)) ++it;
    if (it == end) return 0;
    const long long id = LastId() + 1;
    // The process with its whole subtree is copied out first, since erasing destroys it, and then
    // hung below the new one. Inserting before 2 in 1 > 2 > 3, with 3 as the last id, gives 1 > 4
    // > 2 > 3.
    ptree kept = it->second;
    parent->erase(parent->to_iterator(it));
    LastId(id);
    process->Id(id);
    ptree& inserted = TreeNodeRef(parent).AddChild(kProcess, process->Tree());
    inserted.push_back(ptree::value_type(kProcess, std::move(kept)));
    return id;
}

long long Recipe::InsertProcess(const Corvel4::SProcessDef& definition, long long beforeId) {
    return InsertProcess(DescriptorOf(definition), beforeId);
}

bool Recipe::DeleteProcess(long long id) {
    const std::string idText = NumberText::Integer(id);
    ptree* parent = ParentOf(Tree(), idText);
    if (!parent) return false;
    auto [it, end] = parent->equal_range(kProcess);
    while (it != end && !HasId(it->second, idText)) ++it;
    if (it == end) return false;
    // The children move up to the deleted process's parent: removing 2 from 1 > 2 > 3 leaves 1 >
    // 3. They are copied before the erase destroys them, and its parameters go with it. lastId_
    // stays, so the next process added does not reuse the id.
    std::vector<ptree> children;
    for (auto [c, cend] = it->second.equal_range(kProcess); c != cend; ++c) children.push_back(c->second);
    parent->erase(parent->to_iterator(it));
    for (ptree& child : children) parent->push_back(ptree::value_type(kProcess, std::move(child)));
    return true;
}

bool Recipe::SwapProcess(long long first, long long second) {
    if (first == second) return false;
    long long lower = 0;
    long long upper = 0;
    // Goes up each chain from its leaf; the first of the two ids met becomes `lower`, the other
    // `upper`. `lower` is kept from chain to chain, and meeting it again through a shared ancestor
    // changes nothing. The exchange itself is symmetric.
    for (const long long chain : ChainIds()) {
        if (upper != 0) break;
        for (long long id = chain; id != 0 && upper == 0; id = ProcessParentId(id, 0)) {
            if (id != first && id != second) continue;
            if (lower == 0)
                lower = id;
            else if (id != lower)
                upper = id;
        }
    }
    if (lower == 0 || upper == 0) return false;
    ptree* a = GetNodeRefAtId(lower);
    ptree* b = GetNodeRefAtId(upper);
    if (!a || !b) return false;
    // The two exchange their own properties and parameters; the child processes stay where they are, so
    // each process moves to the other's place in the chain with its id and its parameters.
    const auto own = [](const ptree& node) {
        std::vector<ptree::value_type> kept;
        for (const auto& child : node)
            if (child.first != kProcess) kept.push_back(child);
        return kept;
    };
    const auto replace = [](ptree& node, const std::vector<ptree::value_type>& with) {
        for (auto it = node.begin(); it != node.end();)
            it = it->first == kProcess ? std::next(it) : node.erase(it);
        // The new properties go in front of the child processes; moving `at` past each inserted
        // child keeps their order.
        auto at = node.begin();
        for (const auto& child : with) at = std::next(node.insert(at, child));
    };
    // Both sets are copied before either node changes, because the first replace erases what the
    // second one needs.
    const auto ownA = own(*a);
    const auto ownB = own(*b);
    replace(*a, ownB);
    replace(*b, ownA);
    return true;
}

// ---- parameters ----

void Recipe::SetParameterDefinition(const std::string& processName, const Corvel4::ParameterDefinition& d) {
    ptree parameter;
    const std::pair<const char*, const std::string*> fields[] = {
        {"name", &d.name},
        {"description", &d.description},
        {"shortname", &d.shortname},
        {"type", &d.type},
        {"default", &d.default_value},
        {"min", &d.min},
        {"max", &d.max},
        {"resolution", &d.resolution},
        {"units", &d.units},
        {"list", &d.list},
        {"delim", &d.delim},
        {"group_name", &d.group_name},
        {"destination", &d.destination},
        {"value", &d.default_value},
    };
    // "value" is filled from default_value, so the parameter starts at its default. The node is
    // built once and copied into each matching process; a parameter already there under that name
    // is not replaced.
    for (const auto& [key, value] : fields) parameter.push_back(ptree::value_type(key, ptree(*value)));
    for (auto [it, end] = Tree().equal_range(kProcess); it != end; ++it)
        if (ChildText(it->second, "name") == processName)
            it->second.push_back(ptree::value_type("parameter", parameter));
}

void Recipe::SetParameterDefinition(long long id, const Corvel4::ParameterDefinition& definition) {
    // The flag makes the descriptor work on the node in place, so the change reaches the recipe.
    // An unknown id is ignored.
    if (ptree* node = GetNodeRefAtId(id)) ProcessDescriptor(*node, true).SetParameterDefinition(definition);
}

void Recipe::SetParameterValue(long long id, const std::string& parameterName, const std::string& value) {
    if (ptree* node = GetNodeRefAtId(id))
        ProcessDescriptor(*node, true).SetParameterValue(parameterName, value);
}

bool Recipe::GetParameterDefinition(long long id, const std::string& parameterName,
                                    Corvel4::ParameterDefinition& definition) {
    ptree* node = GetNodeRefAtId(id);
    if (!node) return false;
    const ProcessDescriptor process(*node, true);
    // The first parameter of that name answers; without one, `definition` is left as the caller
    // passed it.
    for (const auto* p = process.FirstParameter(); p; p = process.NextParameter()) {
        if (p->Name() != parameterName) continue;
        p->GetParameterDefinition(definition);
        return true;
    }
    return false;
}

std::string Recipe::GetParameterValue(long long id, const std::string& parameterName) const {
    const ptree* node = GetNodeRefAtId(id);
    if (!node) return {};
    // Stays empty if the process lacks the parameter, so a missing parameter and an empty value
    // look alike to the caller.
    std::string value;
    ProcessDescriptor(*node).GetParameterValue(parameterName, value);
    return value;
}

// ---- diagnostics ----

void Recipe::Show(int depth) {
    // The text is collected first so that it reaches the log in a single call.
    std::ostringstream out;
    Show(out, depth);
    DebugOutput(out.str());
}

void Recipe::Show(std::ostream& out, int depth) const {
    ShowNode(out, Tree(), depth);
}

}  // namespace Orlo::Processing

namespace Orlo::Corvel4 {

std::shared_ptr<Processing::IRecipe> MakeRecipe() {
    return std::make_shared<Processing::Recipe>();
}

std::shared_ptr<Processing::IRecipe> MakeRecipe(const std::string& path) {
    return std::make_shared<Processing::Recipe>(path);
}

}  // namespace Orlo::Corvel4
