/*
 * Stores the name, style and content link of layers as database rows and keeps a project's layers
 * in memory as an ordered list. A style travels as archive text in the data column while its name
 * has a column of its own, so reading and copying treat the two apart. Building a list loads the
 * rows by descending sequence number and sorts them by z-order; layers that find no place that way
 * go in by content type and are written again, so loading can change rows. Inserted layers take
 * the same path and are stored at once, but changes made through a record's setters wait for
 * Write.
 */
#include "database/records/layer.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <cstring>
#include <string>
#include <system_error>

#include "utils/core/chelper.h"

namespace Orlo::DB {

namespace {

// The header of a text archive: the signature's length, the signature and the library version. Older
// programs refuse a library version newer than theirs, so styles are written as version 10 wrote them.
constexpr std::string_view kSignature = "serialization::archive";
constexpr std::string_view kWrittenHeader = "22 serialization::archive 10";

/// Splits archive text into its blank-separated tokens, one at a time.
class Tokens {
public:
    // Only a view is kept, so the text must outlive this object and the tokens it hands out.
    explicit Tokens(std::string_view text) : text_(text) {}

    std::optional<std::string_view> Next() {
        while (pos_ < text_.size() && IsBlank(text_[pos_])) ++pos_;
        if (pos_ >= text_.size()) return std::nullopt;
        const size_t start = pos_;
        while (pos_ < text_.size() && !IsBlank(text_[pos_])) ++pos_;
        return text_.substr(start, pos_ - start);
    }

    // The whole token has to be the number: "12" gives 12, while "12x", "1.5" read as an integer
    // or a value too large for T gives nothing. The token is used up either way, so a failed read
    // cannot be tried again as another type.
    template <typename T>
    std::optional<T> Number() {
        auto token = Next();
        if (!token) return std::nullopt;
        T value{};
        const char* first = token->data();
        const char* last = first + token->size();
        auto [end, ec] = std::from_chars(first, last, value);
        if (ec != std::errc() || end != last) return std::nullopt;
        return value;
    }

private:
    static bool IsBlank(char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    }

    std::string_view text_;
    size_t pos_ = 0;
};

// The parameter keeps the caller's type, so a float is written with the digits a float needs and
// not those of a double. The blank comes first and parts the number from whatever was written
// before it.
void AppendNumber(std::string& out, auto value) {
    std::array<char, 64> buffer{};
    auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    out += ' ';
    if (ec == std::errc()) out.append(buffer.data(), end);
}

/// The drawing order of the content types; a type not in it sorts after all of them.
constexpr std::array<ELayerContentType, 7> kSortOrder = {
    LAYER_CONTENT_FIRST, LAYER_CONTENT_SLICES, LAYER_CONTENT_PCD_SLICE,       LAYER_CONTENT_MAP,
    LAYER_CONTENT_LINES, LAYER_CONTENT_GPS,    LAYER_CONTENT_INTERPRETATIONS,
};

/// Copies the archived members of a style (every member but the name).
void TakeArchivedMembers(SLayer& to, const SLayer& from) {
    to.z_order = from.z_order;
    to.z_order_ref = from.z_order_ref;
    to.opacity = from.opacity;
    to.hidden = from.hidden;
    to.value1 = from.value1;
    to.value2 = from.value2;
}

}  // namespace

// Gives a string literal that the caller must not free, or null for a type without a default name,
// such as LAYER_CONTENT_MAP.
const char* DefaultLayerName(ELayerContentType type) {
    switch (type) {
        case LAYER_CONTENT_LINES:
            return "Lines";
        case LAYER_CONTENT_SLICES:
            return "Slices";
        case LAYER_CONTENT_GPS:
            return "GPS";
        case LAYER_CONTENT_INTERPRETATIONS:
            return "Interpretations";
        case LAYER_CONTENT_FLAGS_FIDUCIALS:
            return "Flags/Fiducials";
        case LAYER_CONTENT_PCD_SLICE:
            return "PCD Slice";
        default:
            return nullptr;
    }
}

// --- SLayer ---

SLayer::SLayer(const SLayer& other)
    : z_order(other.z_order),
      z_order_ref(other.z_order_ref),
      opacity(other.opacity),
      hidden(other.hidden),
      name(orlo_strdup(other.name.get())),
      value1(other.value1),
      value2(other.value2) {}

// The name goes through Name() so that each style owns its own text; the other members are plain
// values.
SLayer& SLayer::operator=(const SLayer& other) {
    if (this != &other) {
        TakeArchivedMembers(*this, other);
        Name(other.name.get());
    }
    return *this;
}

void SLayer::Name(const char* text) {
    // The new copy is made before reset gives up the old text, so a style may be handed its own
    // name.
    name.reset(orlo_strdup(text));
}

// Writes the members in the order in which FromArchiveText takes them; changing one means changing
// the other. For z_order 2, reference 7, opacity 80, hidden, and the values 0.5 and 0, the text is
// "22 serialization::archive 10 0 0 2 7 80 1 0.5 0" and a line end. The name is left out because
// the layer row stores it separately.
std::string SLayer::ArchiveText() const {
    // Class information of the first (and only) object: not tracked, class version 0.
    std::string out(kWrittenHeader);
    out += " 0 0";
    AppendNumber(out, static_cast<int32_t>(z_order));
    AppendNumber(out, z_order_ref);
    AppendNumber(out, opacity);
    out += hidden ? " 1" : " 0";
    // The shortest text that reads back to the same float; every version of the reader takes it.
    AppendNumber(out, value1);
    AppendNumber(out, value2);
    out += '\n';
    return out;
}

// Takes the text apart token by token and gives nothing unless each expected token is there and
// readable. Text after the last member is ignored, and the name is not set, as the archive has
// none.
std::optional<SLayer> SLayer::FromArchiveText(std::string_view text) {
    Tokens tokens(text);
    auto length = tokens.Number<int32_t>();
    auto signature = tokens.Next();
    // The length is compared with the known signature (22 characters) and is not used to cut the
    // text, so a wrong length can only lead to a refusal.
    if (!length || !signature || *signature != kSignature ||
        *length != static_cast<int32_t>(kSignature.size()))
        return std::nullopt;
    // Every library version so far lays out a plain object the same way after its header.
    auto version = tokens.Number<uint32_t>();
    auto tracking = tokens.Number<int32_t>();
    auto classVersion = tokens.Number<uint32_t>();
    if (!version || !tracking || !classVersion || (*tracking != 0 && *tracking != 1)) return std::nullopt;
    // A tracked class (one also saved through pointers) carries the object's id before its members.
    if (*tracking == 1 && !tokens.Number<uint32_t>()) return std::nullopt;
    // These reads must stay in this order, as each one moves on by a token. Once the text has run
    // out every further read gives nothing, so one check after the last of them is enough.
    auto kind = tokens.Number<int32_t>();
    auto reference = tokens.Number<int32_t>();
    auto opacity = tokens.Number<int32_t>();
    auto hidden = tokens.Number<int32_t>();
    auto value1 = tokens.Number<float>();
    auto value2 = tokens.Number<float>();
    if (!kind || !reference || !opacity || !hidden || !value1 || !value2 || (*hidden != 0 && *hidden != 1))
        return std::nullopt;
    SLayer style;
    style.z_order = static_cast<EZOrder>(*kind);
    style.z_order_ref = *reference;
    style.opacity = *opacity;
    style.hidden = *hidden == 1;
    style.value1 = *value1;
    style.value2 = *value2;
    return style;
}

// --- CLayer ---

CLayer::CLayer(CDatabase& db, int32_t id) : IteratableRecord(db) {
    // Id 0 makes a new record without asking the database; an id without a row also leaves the
    // members at their defaults, with id 0.
    if (id == 0) return;
    auto stmt = db.Find("layer", id);
    if (db.Status() == DB_ROW) Read(stmt);
}

// Takes over the row of the same project, content and name if there is one. Its stored content
// type and style then replace those passed in, and a later Write updates that row instead of
// adding another.
CLayer::CLayer(CDatabase& db, int32_t projectId, ELayerContentType type, int32_t contentId,
               const SLayer& style)
    : IteratableRecord(db), style_(style), projectId_(projectId), contentType_(type), contentId_(contentId) {
    auto stmt = FindByName(db, projectId, style_.Name(), contentId);
    if (db.Status() == DB_ROW) Read(stmt);
}

// The statement must already stand on a row; it is read here but not stepped.
CLayer::CLayer(CDatabase& db, StmtPtr stmt) : IteratableRecord(db) {
    Read(std::move(stmt));
}

CLayer::CLayer(const CLayer& other)
    : IteratableRecord(other),
      style_(other.style_),
      projectId_(other.projectId_),
      contentType_(other.contentType_),
      contentId_(other.contentId_),
      sequence_(other.sequence_) {
    // A copy is a record of its own: without an id its first Write adds a row and leaves the
    // original's alone. The sequence number is copied along.
    id_ = 0;
}

// Assignment, unlike copying, keeps this record's own id and sequence number, so the other layer's
// content and style go into the row this record already has.
CLayer& CLayer::operator=(const CLayer& other) {
    if (this != &other) {
        projectId_ = other.projectId_;
        contentType_ = other.contentType_;
        contentId_ = other.contentId_;
        style_ = other.style_;
    }
    return *this;
}

CLayer::~CLayer() = default;

// The statement comes back already stepped once, so the caller tells from the database status
// whether it stands on a row.
StmtPtr CLayer::FindByName(CDatabase& db, int32_t projectId, const char* name, int32_t contentId) {
    auto stmt = db.Prepare("SELECT * FROM layer WHERE project_id = ?2 AND content_id = ?3 AND name = ?4;");
    db.Bind(stmt, 2, projectId);
    db.Bind(stmt, 3, contentId);
    db.Bind(stmt, 4, name);  // no name binds NULL, which matches no row
    db.Step(stmt);
    return stmt;
}

// Also stepped to its first row, in ascending sequence order. CLayerList::Load steps before it
// reads, so it needs an unstepped statement such as that of FindByProjectId; with this one it
// would miss the first row.
StmtPtr CLayer::FindByParentId(CDatabase& db, int32_t projectId) {
    auto stmt = db.Prepare("SELECT * FROM layer WHERE project_id = ?2 ORDER BY sequence_num;");
    db.Bind(stmt, 2, projectId);
    db.Step(stmt);
    return stmt;
}

int CLayer::Read(StmtPtr stmt) {
    CDatabase& db = DB();
    int32_t id = 0;
    db.GetColumn(stmt, &id, "layer_id");
    // Without an id there is no layer in the row, and the record stays as it was.
    if (id == 0) return db.Status();
    id_ = id;
    db.GetColumn(stmt, &projectId_, "project_id");
    db.GetColumn(stmt, &sequence_, "sequence_num");
    const char* name = nullptr;
    db.GetColumn(stmt, &name, "name");
    // A row without a name leaves the style's present name in place.
    if (name) style_.Name(name);
    int32_t type = 0;
    db.GetColumn(stmt, &type, "content_type");
    contentType_ = static_cast<ELayerContentType>(type);
    db.GetColumn(stmt, &contentId_, "content_id");
    const char* data = nullptr;
    db.GetColumn(stmt, &data, "data");
    if (data) {
        // A style that cannot be read must not keep the project from opening: it draws as the default.
        auto archived = SLayer::FromArchiveText(data);
        // Only the archived members are taken over; assigning the whole style would wipe out the
        // name read from its column above.
        TakeArchivedMembers(style_, archived ? *archived : SLayer());
    }
    return db.Status();
}

int CLayer::Write() const {
    CDatabase& db = DB();
    StmtPtr stmt;
    // The id decides between the two statements: 0 marks a record that has no row yet.
    if (id_ != 0) {
        stmt = db.Prepare(
            "UPDATE layer SET project_id = ?2, sequence_num = ?3, name = ?4, content_type = ?5, content_id = "
            "?6, data = ?7 WHERE layer_id = ?1;");
        db.Bind(stmt, 1, id_);
    } else {
        stmt = db.Prepare(
            "INSERT INTO layer (layer_id, project_id, sequence_num, name, content_type, content_id, data) "
            "VALUES (NULL, ?2, ?3, ?4, ?5, ?6, ?7)");
    }
    // Both statements number these values alike, and ?1 occurs in the update alone, so one set of
    // binds serves both. A new column needs the same number in each.
    db.Bind(stmt, 2, projectId_);
    db.Bind(stmt, 3, sequence_);
    db.Bind(stmt, 4, style_.Name());
    db.Bind(stmt, 5, static_cast<int32_t>(contentType_));
    db.Bind(stmt, 6, contentId_);
    db.Bind(stmt, 7, style_.ArchiveText());
    return StepWrite(stmt);
}

// Compares how two layers look: name, visibility, opacity and the two values. Project, content and
// z-order do not count here, unlike in the overload for CLayer, which the compiler picks when the
// right-hand side is known to be a CLayer.
bool CLayer::operator==(const IteratableRecord& other) const {
    const CLayer* layer = SameClass(*this, other);
    if (!layer) return false;
    const SLayer& a = style_;
    const SLayer& b = layer->style_;
    return sq_strcmp(a.Name(), b.Name()) == 0 && a.hidden == b.hidden && a.value2 == b.value2 &&
           a.opacity == b.opacity && a.value1 == b.value1;
}

// Compares where a layer belongs and how it is ordered, along with name, visibility and opacity;
// value1 and value2 are left out.
bool CLayer::operator==(const CLayer& other) const {
    const SLayer& a = style_;
    const SLayer& b = other.style_;
    return projectId_ == other.projectId_ && contentType_ == other.contentType_ &&
           contentId_ == other.contentId_ && a.hidden == b.hidden && a.opacity == b.opacity &&
           a.z_order_ref == b.z_order_ref && a.z_order == b.z_order && sq_strcmp(a.Name(), b.Name()) == 0;
}

void CLayer::SetContent(ELayerContentType type, int32_t contentId) {
    contentType_ = type;
    contentId_ = contentId;
}

void CLayer::ZOrder(EZOrder kind, int32_t reference) {
    style_.z_order = kind;
    style_.z_order_ref = reference;
}

// The reference leads into the record itself, so later changes through it alter the layer, but not
// its row until Write is called.
SLayer& CLayer::LayerStyle(const SLayer& style) {
    style_ = style;
    return style_;
}

// --- CLayerList ---

CLayerList::CLayerList(CDatabase& db, int32_t projectId) : db_(&db) {
    auto stmt = FindByProjectId(projectId);
    // The statement has only been prepared and bound at this point, so DB_OK means it is ready to
    // step. With any other status the list stays empty.
    if (db.Status() == DB_OK) Load(stmt);
}

CLayerList::~CLayerList() {
    list_.clear();
}

// Highest sequence number first: Place gives each new layer a number below all others, so the
// layers come back in the order in which they were placed.
StmtPtr CLayerList::FindByProjectId(int32_t projectId) {
    auto stmt = db_->Prepare("SELECT * FROM layer WHERE project_id = ?2 ORDER BY sequence_num DESC;");
    db_->Bind(stmt, 2, projectId);
    return stmt;
}

void CLayerList::Load(StmtPtr stmt) {
    while (db_->Step(stmt) == DB_ROW) list_.push_back(std::make_shared<CLayer>(*db_, stmt));
    // Sorting may write layers, so it waits until the last row has been read.
    Sort();
}

// Rebuilds the list from the z-order of each layer, going through the layers in their present
// order. What cannot be placed is set aside and added at the end through Place, which also gives
// those layers a new z-order and sequence number.
bool CLayerList::Sort() {
    List sorted;
    List unplaced;
    for (const LayerPtr& layer : list_) {
        const auto [kind, reference] = layer->ZOrder();
        if (kind == ZORDER_FRONT || kind == ZORDER_FRONT_ALT) {
            // Each front layer goes ahead of the earlier ones, so A followed by B ends up as B, A.
            sorted.push_front(layer);
            continue;
        }
        auto match = std::find_if(sorted.begin(), sorted.end(),
                                  [ref = reference](const LayerPtr& m) { return m->ZOrder().second == ref; });
        bool placed = false;
        if (match != sorted.end()) {
            if (kind == ZORDER_BEFORE || kind == ZORDER_BEFORE_REF) {
                sorted.insert(match, layer);
                placed = true;
            } else if (kind == ZORDER_AFTER || kind == ZORDER_AFTER_REF) {
                auto next = std::next(match);
                sorted.insert(next == sorted.end() ? sorted.begin() : next, layer);
                placed = true;
            }
        }
        if (!placed) unplaced.push_back(layer);
    }
    // This has to come before the loop below, because InsertPosition and Place work on list_. The
    // layers set aside are then no longer in it, and their old sequence numbers do not count when
    // new ones are given.
    list_ = std::move(sorted);
    // The layers go back in by content type in load order; the same objects keep their rows, so a layer
    // without a name or of another project is neither lost nor stored twice.
    for (const LayerPtr& layer : unplaced) Place(InsertPosition(layer->ContentType()), layer);
    return true;
}

CLayerList::iterator CLayerList::InsertPosition(ELayerContentType type) {
    // In an empty list this is also end(), which Place records as reference 0.
    auto pos = list_.begin();
    for (auto it = list_.begin(); it != list_.end(); ++it) {
        if (SortsBefore((*it)->ContentType(), type)) break;
        pos = it;
    }
    return pos;
}

// Records the layer at pos as the one it stands before, gives it the lowest sequence number and
// writes it, all before it joins the list. The iterator returned points to the placed layer.
CLayerList::iterator CLayerList::Place(iterator pos, const LayerPtr& layer) {
    layer->ZOrder(ZORDER_BEFORE_REF, pos == list_.end() ? 0 : (*pos)->Id());
    // Rows load in descending sequence number and go back in by content type in that order, which
    // rebuilds the same list when every layer goes in below the ones before it.
    int32_t sequence = 0;
    // One below the smallest number in use: beside layers numbered 4 and 2 the new one gets 1, and
    // in an empty list it gets 0. At INT32_MIN the number is kept, since going lower would
    // overflow.
    if (!list_.empty()) {
        sequence = (*list_.begin())->Sequence();
        for (const LayerPtr& other : list_) sequence = std::min(sequence, other->Sequence());
        if (sequence > INT32_MIN) --sequence;
    }
    layer->Sequence(sequence);
    layer->Write();
    return list_.insert(pos, layer);
}

CLayerList::iterator CLayerList::Insert(iterator pos, ELayerContentType type, int32_t contentId,
                                        const SLayer& style) {
    return Place(pos, std::make_shared<CLayer>(*db_, 1, type, contentId, style));
}

CLayerList::iterator CLayerList::DefaultInsert(ELayerContentType type, int32_t contentId,
                                               const SLayer& style) {
    return Insert(InsertPosition(type), type, contentId, style);
}

// Whichever type the table names first decides: slices sort before lines, and lines do not sort
// before slices. A type in the table also sorts before itself, so this is no strict ordering and
// must not be given to std::sort.
bool CLayerList::SortsBefore(ELayerContentType a, ELayerContentType b) {
    for (ELayerContentType type : kSortOrder) {
        if (type == a) return true;
        if (type == b) return false;
    }
    return false;
}

// Gives null for an id that is not in the list, even if the table has such a row.
LayerPtr CLayerList::operator[](int32_t id) const {
    auto it = std::find_if(list_.begin(), list_.end(), [id](const LayerPtr& l) { return l->Id() == id; });
    return it == list_.end() ? nullptr : *it;
}

// Removes the layers of that content whatever their type. The row goes first, as its id is read
// from the object that erase then drops from the list.
void CLayerList::DeleteContent(int32_t contentId) {
    for (auto it = list_.begin(); it != list_.end();) {
        if ((*it)->ContentId() == contentId) {
            CRecord::Delete(*db_, "layer", (*it)->Id());
            it = list_.erase(it);
        } else {
            ++it;
        }
    }
}

void CLayerList::DeleteAll() {
    // Empties the table for all projects, not just for the one this list was loaded from.
    db_->Exec("DELETE from layer");
    list_.clear();
}

// Renaming "Grid1" to "Grid2" turns "Site/Grid1 Slices" into "Site/Grid2 Slices": the last part
// starts at 5, its first five characters match and are replaced. A null old name matches
// everything and puts the new name in front of the last part; a null new name removes the old one.
// Neither argument may point into a name held by these layers, since that text is released on
// renaming.
void CLayerList::Rename(int32_t contentId, const char* oldName, const char* newName) {
    const size_t replaced = oldName ? std::strlen(oldName) : 0;
    for (const LayerPtr& layer : list_) {
        if (layer->ContentId() != contentId || !layer->LayerStyle().Name()) continue;
        // The name is read as a path: only its last part is renamed. Names made on either system may
        // use either separator, and the one found stays.
        std::string name = layer->LayerStyle().Name();
        const size_t cut = name.find_last_of("/\\");
        // For a name ending in a separator this equals the length, which compare and replace still
        // accept as a position.
        const size_t start = cut == std::string::npos ? 0 : cut + 1;
        // A name whose last part does not start with the old name is not the renamed one's.
        if (name.compare(start, replaced, oldName ? oldName : "") != 0) continue;
        name.replace(start, replaced, newName ? newName : "");
        layer->LayerStyle().Name(name.c_str());
        layer->Write();
    }
}

// The rows are picked by the database, and the objects come from the list. The query is not bound
// to one project, so a row whose layer is not in this list gives a null entry that callers must
// test for. A content id changed in memory counts only once it is written, and the order need not
// be that of the list.
CLayerList::List CLayerList::GetLayers(int32_t contentId) const {
    auto stmt = db_->Prepare("SELECT * FROM layer WHERE content_id = ?2;");
    db_->Bind(stmt, 2, contentId);
    List layers;
    while (db_->Step(stmt) == DB_ROW) {
        int32_t id = 0;
        db_->GetColumn(stmt, &id, "layer_id");
        layers.push_back((*this)[id]);
    }
    return layers;
}

// The type is compared on the object in memory, while the content id was matched against the
// stored row. The first match is returned, or null if there is none.
LayerPtr CLayerList::GetLayer(int32_t contentId, ELayerContentType type) const {
    for (const LayerPtr& layer : GetLayers(contentId))
        if (layer && layer->ContentType() == type) return layer;
    return nullptr;
}

}  // namespace Orlo::DB
