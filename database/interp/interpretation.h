#pragma once
// Interpretations: one named thing a user marks on GPR data, a row of `interpretation` with its kind,
// its two drawing styles, its flags, its bounds and the observations it owns.

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "database/core/db_fwd.h"
#include "database/core/record.h"
#include "database/interp/observation.h"
#include "database/interp/report.h"
#include "database/interp/savepoint_guard.h"
#include "database/interp/shapes/draw_context.h"
#include "database/interp/shapes/scale_info.h"
#include "database/interp/shapes/shape.h"
#include "database/interp/shapes/shape_type.h"
#include "database/interp/shapes/vertice.h"
#include "database/records/lines/line_settings.h"

namespace Orlo::DB {

/// The interpretation's own values. The strings are owned (array new / delete) and may be null.
struct SInterpretation {
    std::unique_ptr<char[]> layer;
    double bound_min_x = 0, bound_min_y = 0, bound_min_z = 0;
    double bound_max_x = 0, bound_max_y = 0, bound_max_z = 0;
    std::unique_ptr<char[]> name;
    std::unique_ptr<char[]> description;
    bool display = false;
    bool report = false;
    bool user_edit = false;
};

/// One row of `interpretation` with its observations. An interpretation that has observations must be
/// owned by a shared pointer: each observation holds one back to it, so `DeleteAllObservations` breaks
/// that link before the interpretation is dropped. The observations are shared: a copy (a line's view
/// of a project interpretation) lists some of the original's, which live while either lists them.
class CInterpretation : public IteratableRecord,
                        public IRFactory<CInterpretation, CInterpDatabase>,
                        public std::enable_shared_from_this<CInterpretation> {
public:
    // --- construction ---

    /// Reads the statement's current row when the database reports one; with `withObservations` also
    /// its observations (linked by id only while no shared pointer owns this object yet).
    CInterpretation(CInterpDatabase& db, StmtPtr stmt, bool withObservations = false);
    /// Reads row `id` when it exists; a missing row leaves the defaults, without error.
    CInterpretation(CInterpDatabase& db, int32_t id, bool withObservations = true);
    /// Kind, styles, name, description and flags of the template.
    explicit CInterpretation(const CTemplate& pattern);
    /// Name and description copied when not empty.
    CInterpretation(CInterpDatabase& db, const char* name, const char* description);
    /// Same row id, copies of kind, styles (unsaved), texts, bounds and flags; no observations: those
    /// later given to it stay shared with the interpretation they came from.
    CInterpretation(const CInterpretation& other);
    /// Copies kind, styles, bounds and texts; the row id becomes 0; flags, marks and observations stay.
    CInterpretation& operator=(const CInterpretation& other);
    ~CInterpretation() override;

    // --- values ---

    const SInterpretation& Get() const { return values_; }
    bool IsReportable() const { return values_.report; }
    bool UserEdit() const { return values_.user_edit; }
    int CountObservations() const { return static_cast<int>(observations_.size()); }
    /// The active style; `CError` -1 without one.
    const SLineSettings& LineSettings() const;
    /// The inactive style, or null.
    const CLineSettings* InactiveLineSettings() const { return inactive_.get(); }
    CShapeType::EShapeType ShapeType() const;
    /// The kind's title; `CError` -1 without a kind.
    const char* GetShapeType() const;
    bool Active() const { return active_; }
    bool Selected() const { return selected_; }
    CInterpDatabase& IDB() const;

    CInterpretation& SetName(const char* name, const char* description, const char* layer, bool notify);
    CInterpretation& SetLayer(const char* layer, bool notify);
    CInterpretation& SetShapeType(const char* title, bool notify);
    CInterpretation& SetLineSettings(const SLineSettings& active, const SLineSettings* inactive, bool notify);
    CInterpretation& SetAll(std::vector<std::shared_ptr<CObservation>> observations, const char* shapeTitle,
                            const SLineSettings& active, const SLineSettings* inactive, const char* name,
                            const char* description, const char* layer, bool notify);
    CInterpretation& SetDisplay(bool display, bool notify);
    CInterpretation& SetReport(bool report, bool notify);
    CInterpretation& SetActive(bool active) {
        active_ = active;
        return *this;
    }
    CInterpretation& SetSelected(bool selected) {
        selected_ = selected;
        return *this;
    }
    /// Kind, styles, name (without a leading '*'), description and flags of the template; clears the
    /// layer.
    CInterpretation& TemplateApply(const CTemplate& pattern, bool notify);

    // --- rows ---

    /// Writes the row, its styles, its observations (each as a new row) and its bounds under one
    /// savepoint: a write that fails leaves the rows and the ids held here as they were.
    int Write(bool notify) const;
    int Write() const override { return Write(false); }
    /// "SELECT * FROM interpretation WHERE 1;" stepped once; the parent id is not used.
    static StmtPtr FindByParentId(CInterpDatabase& db, int32_t parent);
    /// Reads the observation rows of this interpretation and appends them.
    void ReadObservations();

    // --- order and equality ---

    /// Text boxes, boxes, points, polylines, then other kinds; then names, case ignored (null last).
    static bool Compare(const CInterpretation& left, const CInterpretation& right);
    bool operator<(const std::shared_ptr<CInterpretation>& other) const { return Compare(*this, *other); }
    static bool Equals(const CInterpretation& a, const CInterpretation& b);
    bool operator==(const IteratableRecord& other) const override;

    // --- observations ---

    /// Links and appends the observation, which this interpretation then owns. When the list cannot
    /// grow (std::bad_alloc), the observation is destroyed and the list stays as it was.
    CObservation& AddObservation(std::unique_ptr<CObservation> observation, bool notify);
    CObservation& AddObservation(const POINT& point, const SScaleInfo& scale, int32_t lineId,
                                 const char* title, const char* comment, bool notify);
    CObservation& AddObservation(const RECT& rect, const SScaleInfo& scale, int32_t lineId, const char* title,
                                 const char* comment, bool notify);
    CObservation& AddObservation(const std::vector<POINT>& points, const SScaleInfo& scale, int32_t lineId,
                                 const char* title, const char* comment, bool notify);
    /// A text box pointing at `point`, hanging at `second`.
    CObservation& AddObservation(const POINT& point, const POINT& second, const SScaleInfo& scale,
                                 int32_t lineId, const char* text, bool notify);
    /// The list becomes these observations; the old ones are let go (destroyed when nothing else holds
    /// them).
    CInterpretation& SetObservations(std::vector<std::shared_ptr<CObservation>> observations, bool notify);
    /// Replaces the observation at the index by a copy of the given one.
    CInterpretation& ModifyObservation(CObservation& observation, unsigned index, bool notify);
    CInterpretation& MoveObservation(const POINT& point, const SScaleInfo& scale, unsigned index,
                                     bool notify);
    /// Places the observation (owned from then on) before the one at the index.
    CInterpretation& InsertObservationBefore(std::unique_ptr<CObservation> observation, unsigned index,
                                             bool notify);
    CInterpretation& InsertObservationBefore(const POINT& point, const SScaleInfo& scale, unsigned index,
                                             const char* lineName, const char* title, const char* comment,
                                             bool notify);
    /// Deletes the row at the index and lets go of its object.
    CInterpretation& DeleteObservation(unsigned index, bool notify);
    /// Lets go of every observation object (destroyed unless a copy still lists it); rows are not touched.
    CInterpretation& DeleteAllObservations();
    /// The observations in order, as plain pointers (a random-access view of the list, valid while the
    /// list is unchanged).
    /// (A small view of our own: clang cannot yet read libstdc++ 12's transform view.)
    class ObservationView {
    public:
        using Items = std::vector<std::shared_ptr<CObservation>>;
        class iterator {
        public:
            using iterator_category = std::random_access_iterator_tag;
            using difference_type = std::ptrdiff_t;
            using value_type = CObservation*;
            using pointer = CObservation* const*;
            using reference = CObservation*;
            iterator() = default;
            explicit iterator(Items::const_iterator at) : at_(at) {}
            CObservation* operator*() const { return at_->get(); }
            CObservation* operator[](difference_type n) const { return at_[n].get(); }
            iterator& operator++() {
                ++at_;
                return *this;
            }
            iterator operator++(int) {
                iterator old = *this;
                ++at_;
                return old;
            }
            iterator& operator--() {
                --at_;
                return *this;
            }
            iterator operator--(int) {
                iterator old = *this;
                --at_;
                return old;
            }
            iterator& operator+=(difference_type n) {
                at_ += n;
                return *this;
            }
            iterator& operator-=(difference_type n) {
                at_ -= n;
                return *this;
            }
            friend iterator operator+(iterator i, difference_type n) { return i += n; }
            friend iterator operator+(difference_type n, iterator i) { return i += n; }
            friend iterator operator-(iterator i, difference_type n) { return i -= n; }
            friend difference_type operator-(const iterator& a, const iterator& b) { return a.at_ - b.at_; }
            friend bool operator==(const iterator& a, const iterator& b) { return a.at_ == b.at_; }
            friend auto operator<=>(const iterator& a, const iterator& b) { return a.at_ <=> b.at_; }

        private:
            Items::const_iterator at_;
        };
        explicit ObservationView(const Items& items) : items_(&items) {}
        iterator begin() const { return iterator(items_->begin()); }
        iterator end() const { return iterator(items_->end()); }
        std::size_t size() const { return items_->size(); }
        bool empty() const { return items_->empty(); }
        CObservation* operator[](std::size_t i) const { return (*items_)[i].get(); }
        CObservation* front() const { return items_->front().get(); }
        CObservation* back() const { return items_->back().get(); }

    private:
        const Items* items_;
    };
    ObservationView Observations() const { return ObservationView(observations_); }
    /// The observation on that line nearest to the point, within `maximum` pixels (0: any distance);
    /// `index` receives its place, -1 when the nearest is too far, and is left alone when nothing on the
    /// line could be measured.
    CObservation* GetNearest(const POINT& point, const SScaleInfo& scale, const char* fileName, int& index,
                             int maximum) const;
    int GetNearestObservationSequence(const POINT& point, const SScaleInfo& scale, const char* fileName,
                                      int maximum) const;
    /// The active style, then every observation with this interpretation's marks.
    void Draw(const SScaleInfo& scale, IDrawContext& context) const;

    // --- reports: rows of the observations, the legend and the header row ---

    /// The rows of the observations on the line "collection/line" (its first path component names the
    /// collection); nothing when the database has no such collection.
    void Report(std::ostream& out, const SReportData& data, const IPointReportable& points,
                const char* lineLocation, ERptFormat format) const;
    /// The header row and the rows on that line, tab-separated, without trailing blanks and line ends.
    std::string ReportToString(const SReportData& data, const IPointReportable& points,
                               const char* lineLocation) const;

protected:
    // The project database (a friend) writes the legend and header rows of its report files.
    /// The legend's header row: "Name", "Description", "Count".
    static void PrintLegendHeaders(std::ostream& out, ERptFormat format);
    /// The legend row of this interpretation; `before` and `after` (may be null) receive the stream
    /// positions around the count, which the caller rewrites in place.
    void PrintLegend(std::ostream& out, int count, ERptFormat format, std::streamoff* before,
                     std::streamoff* after) const;

private:
    friend class ReportTestPeer;
    /// The header row of a report of this interpretation's kind.
    void ReportHeaders(std::ostream& out, const SReportData& data, ERptFormat format) const;
    static void ReportHeaders(std::ostream& out, const SReportData& data, CShapeType::EShapeType kind,
                              ERptFormat format);

protected:
    int DeleteRow(bool notify);
    int LastSequenceNum() const { return CountObservations() - 1; }
    CInterpretation& SetShapeType(const CShapeType& type, bool notify);

private:
    friend class CObservation;
    /// The project database's line lookups hand local copies the observations of one line.
    friend class CInterpDatabase;
    /// Line lists share observations with their local copies, and delete whole interpretations.
    friend class CInterpList;
    void Init(int32_t id, bool withObservations);
    int Read(StmtPtr stmt) override;
    int Read(StmtPtr stmt, bool withObservations);
    StmtPtr FindObservations() const;
    static StmtPtr Find(CDatabase& db, int32_t id);
    int GlobalIdx() const;
    void NotifyObservations() const;
    void NotifyChange(int32_t bits, const char* text) const;
    void SetLooks(const CLineSettings& active, const CLineSettings* inactive, bool notify);
    void Free();
    /// Links the observation to this interpretation (by pointer when a shared pointer owns it).
    void Link(CObservation& observation);
    /// Appends an observation that another interpretation lists, without linking or renumbering it.
    void Share(CObservation& observation);

    SInterpretation values_;
    std::unique_ptr<CShapeType> shape_type_;
    std::unique_ptr<CLineSettings> active_look_;
    std::unique_ptr<CLineSettings> inactive_;
    std::vector<std::shared_ptr<CObservation>> observations_;
    bool active_ = false;
    bool selected_ = false;
};

}  // namespace Orlo::DB
