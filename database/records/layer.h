#pragma once
// Map layers of the project (rows of `layer`): the drawing style of one kind of content of the project
// or of one collection, and the list of all layers in drawing order.

#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "database/core/db_fwd.h"
#include "database/core/record.h"

namespace Orlo::DB {

/// What a layer draws. The values are stored in `layer.content_type`.
enum ELayerContentType : int32_t {
    LAYER_CONTENT_NONE = 0,
    LAYER_CONTENT_MAP = 1,  // drawn by the map like the lines
    LAYER_CONTENT_LINES = 2,
    LAYER_CONTENT_FIRST = 3,  // sorts before every other kind
    LAYER_CONTENT_SLICES = 4,
    LAYER_CONTENT_GPS = 5,
    LAYER_CONTENT_INTERPRETATIONS = 6,
    LAYER_CONTENT_FLAGS_FIDUCIALS = 7,
    LAYER_CONTENT_PCD_SLICE = 8,
};

/// The name the suite gives the default layer of a content type ("Lines", "GPS", ...); null for the
/// types it makes no layer of.
const char* DefaultLayerName(ELayerContentType type);

/// The kind of a layer's z-order hint; the hint's reference value is a layer id.
enum EZOrder : int32_t {
    ZORDER_FRONT = 0,       // to the front of the list
    ZORDER_FRONT_ALT = 1,   // to the front of the list
    ZORDER_BEFORE = 2,      // before the layer sharing the reference
    ZORDER_BEFORE_REF = 3,  // before the layer sharing the reference; what inserting stores
    ZORDER_AFTER = 4,       // after the layer sharing the reference
    ZORDER_AFTER_REF = 5,   // after the layer sharing the reference
};

/// The drawing style of a layer. The name is owned (null when absent); copies duplicate it.
struct SLayer {
    EZOrder z_order = ZORDER_FRONT;
    int32_t z_order_ref = 0;
    int32_t opacity = 0;  // percent
    bool hidden = false;
    std::unique_ptr<char[]> name;
    float value1 = 0.0f;
    float value2 = 0.0f;

    SLayer() = default;
    SLayer(const SLayer& other);
    SLayer& operator=(const SLayer& other);
    SLayer(SLayer&&) noexcept = default;
    SLayer& operator=(SLayer&&) noexcept = default;
    ~SLayer() = default;

    const char* Name() const { return name.get(); }
    /// The name becomes a copy of `text` (null: no name).
    void Name(const char* text);

    /// The style members kept in `layer.data` as a text archive of the serialization library, in the
    /// layout its version-10 library wrote (older programs read no newer one).
    std::string ArchiveText() const;
    /// Reads the style members from archive text written by any version of that library. Damaged or
    /// cut text gives nothing; never throws.
    static std::optional<SLayer> FromArchiveText(std::string_view text);
};

/// One row of `layer`: a drawing style of project content, in sequence order.
class CLayer : public IteratableRecord, public IRFactory<CLayer, CDatabase> {
public:
    /// The default style; reads row `id` when it is not 0 and exists.
    CLayer(CDatabase& db, int32_t id);
    /// The passed values, unless a row of that project, content id and name exists: the stored row
    /// then replaces them all.
    CLayer(CDatabase& db, int32_t projectId, ELayerContentType type, int32_t contentId, const SLayer& style);
    /// Reads the statement's current row.
    CLayer(CDatabase& db, StmtPtr stmt);
    /// A new layer (id 0) with the other's style, project and content.
    CLayer(const CLayer& other);
    /// Takes the other's project, content and style; keeps its own id.
    CLayer& operator=(const CLayer& other);
    ~CLayer() override;

    int Write() const override;
    /// Same name, hidden flag, opacity and float values (ids, owner and z-order not compared).
    bool operator==(const IteratableRecord& other) const override;
    /// Same project, content, hidden flag, opacity, z-order hint and name (the floats not compared).
    bool operator==(const CLayer& other) const;
    /// "SELECT * FROM layer WHERE project_id = ?2 ORDER BY sequence_num;" (the parent is bound as ?2).
    static StmtPtr FindByParentId(CDatabase& db, int32_t projectId);

    void SetContent(ELayerContentType type, int32_t contentId);
    std::pair<EZOrder, int32_t> ZOrder() const { return {style_.z_order, style_.z_order_ref}; }
    void ZOrder(EZOrder kind, int32_t reference);
    /// Replaces the style with a copy of `style`.
    SLayer& LayerStyle(const SLayer& style);
    SLayer& LayerStyle() { return style_; }
    const SLayer& LayerStyle() const { return style_; }
    int32_t ContentId() const { return contentId_; }
    ELayerContentType ContentType() const { return contentType_; }
    int32_t ProjectId() const { return projectId_; }
    /// Rows load in descending sequence number.
    int32_t Sequence() const { return sequence_; }
    void Sequence(int32_t sequence) { sequence_ = sequence; }

protected:
    /// Reads the row; a `data` archive that cannot be read gives the default style, a NULL `data` or
    /// `name` keeps what the layer had.
    int Read(StmtPtr stmt) override;

private:
    static StmtPtr FindByName(CDatabase& db, int32_t projectId, const char* name, int32_t contentId);

    SLayer style_;
    int32_t projectId_ = 0;
    ELayerContentType contentType_ = LAYER_CONTENT_NONE;
    int32_t contentId_ = 0;
    int32_t sequence_ = 0;
};

using LayerPtr = std::shared_ptr<CLayer>;

/// All layers of a project in drawing order, front first: the map draws from the back to the front.
class CLayerList {
public:
    using List = std::list<LayerPtr>;
    using iterator = List::iterator;
    using const_iterator = List::const_iterator;
    using reverse_iterator = List::reverse_iterator;

    /// Loads and sorts the layers of the project.
    CLayerList(CDatabase& db, int32_t projectId);
    /// Shares the other's layers.
    CLayerList(const CLayerList& other) = default;
    CLayerList& operator=(const CLayerList&) = delete;
    ~CLayerList();

    /// Appends the statement's rows, then sorts the list.
    void Load(StmtPtr stmt);
    /// Restores the order from the z-order hints; layers whose hint places them nowhere go back in by
    /// content type, in list order. Always true.
    bool Sort();
    /// A new layer of project 1 before `pos` (an existing row of that content id and name is taken
    /// instead of the passed style), its hint naming the layer at `pos`; the row is written.
    iterator Insert(iterator pos, ELayerContentType type, int32_t contentId, const SLayer& style);
    /// Inserts where the content type belongs in the drawing order.
    iterator DefaultInsert(ELayerContentType type, int32_t contentId, const SLayer& style);

    /// The list's layer with that id, or null.
    LayerPtr operator[](int32_t id) const;
    /// Deletes the rows and the list's layers of that content id.
    void DeleteContent(int32_t contentId);
    /// Deletes every layer row of every project and empties the list.
    void DeleteAll();
    /// Replaces the leading `oldName` part of the last path part of each name of that content id.
    void Rename(int32_t contentId, const char* oldName, const char* newName);
    /// The list's layers of the rows with that content id, in row order; null for a row whose layer the
    /// list does not hold.
    List GetLayers(int32_t contentId) const;
    /// The first of `GetLayers` with that content type, or null.
    LayerPtr GetLayer(int32_t contentId, ELayerContentType type) const;

    /// True when content type `a` goes before `b` in the drawing order (checked first, so a type of the
    /// order goes before itself).
    static bool SortsBefore(ELayerContentType a, ELayerContentType b);

    size_t size() const { return list_.size(); }
    bool empty() const { return list_.empty(); }
    iterator begin() { return list_.begin(); }
    iterator end() { return list_.end(); }
    const_iterator begin() const { return list_.begin(); }
    const_iterator end() const { return list_.end(); }
    reverse_iterator rbegin() { return list_.rbegin(); }
    reverse_iterator rend() { return list_.rend(); }

private:
    StmtPtr FindByProjectId(int32_t projectId);
    /// Where a layer of that content type goes: at the front when the first layer sorts before the type,
    /// else before the last layer passed on the way to the first one that does (or to the list's end).
    iterator InsertPosition(ELayerContentType type);
    /// Puts the layer before `pos` with a hint naming the layer there and the next sequence number, and
    /// writes its row.
    iterator Place(iterator pos, const LayerPtr& layer);

    List list_;
    CDatabase* db_;
};

}  // namespace Orlo::DB
