// The interpretation report: text tables of the project's observations written into a folder, by
// interpretation, by line, one per interpretation and one per line.
//
// Report files are named after interpretation names and stored line locations, which are outside text:
// every file is placed through the checked join below the chosen folder, and a name that cannot be used
// there (empty, absolute, leading out) or that the report already used gets a unique one. Each file is
// gathered in memory and written to a temporary beside its target; the files are then put in place by
// group commits, so a failed report never leaves a half-written file where a good one was, and their
// flushes to disk overlap instead of each waiting in turn. The two files of all observations go in
// together, with the report's last files.

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <memory_resource>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "database/core/interp_database.h"
#include "database/interp/interpretation.h"
#include "database/interp/observation.h"
#include "database/interp/report.h"
#include "database/interp/shapes/shape_type.h"
#include "database/interp/shapes/vertice.h"
#include "database/records/collections/collection.h"
#include "database/records/lines/gpr_line.h"
#include "utils/core/chelper.h"
#include "utils/core/orlo_error.h"
#include "utils/files/orlo_file.h"
#include "utils/files/saves/atomic_file.h"
#include "utils/files/saves/group_commit.h"
#include "utils/files/stored_path.h"

namespace fs = std::filesystem;

namespace Orlo::DB {

namespace {

const char* const kSource = "interp_database";
const char* const kCannotWrite = "Could not write interpretation report file.";
const char* const kCannotOpenInterp = "Error opening individual interp report file.";
/// The empty separator row spans the widest report row.
constexpr int kBlankColumns = 13;
/// Names taken that often in one report are a fault of the data, not a run of duplicates.
constexpr int kMaxSuffix = 100000;

const char* Text(const char* text) {
    return text ? text : "";
}

bool SameName(const char* a, const char* b) {
    return sq_stricmp(Text(a), Text(b)) == 0;
}

/// Counted in the legends: the observation's interpretation is reported.
bool Reported(const CObservation& observation) {
    return observation.GetInterp() && observation.GetInterp()->IsReportable();
}

/// Writes rows: reported, with a shape that has a vertex.
bool TakesPart(const CObservation& observation) {
    return Reported(observation) && observation.HasShape() && !observation.GetShape().Vertices().empty();
}

/// Polylines and boxes end their rows themselves; other kinds are followed by an empty row.
bool EndsItsOwnRows(CShapeType::EShapeType kind) {
    return kind == CShapeType::Polyline || kind == CShapeType::Box;
}

/// Hands out the memory of a report's observations from large blocks that go all at once: each
/// observation's shared block holds a copy of the allocator, so the blocks last as long as any
/// observation made in them.
template <typename T>
struct ArenaAllocator {
    using value_type = T;
    std::shared_ptr<std::pmr::monotonic_buffer_resource> arena;

    explicit ArenaAllocator(std::shared_ptr<std::pmr::monotonic_buffer_resource> from)
        : arena(std::move(from)) {}
    template <typename U>
    explicit ArenaAllocator(const ArenaAllocator<U>& other) : arena(other.arena) {}
    T* allocate(std::size_t n) { return static_cast<T*>(arena->allocate(n * sizeof(T), alignof(T))); }
    void deallocate(T*, std::size_t) noexcept {}
    template <typename U>
    bool operator==(const ArenaAllocator<U>& other) const {
        return arena == other.arena;
    }
};

/// About the length of one report row, to make room for the files of all observations.
constexpr std::size_t kRowBytes = 256;

/// Report files put in place by one group commit at most: each holds a descriptor or two until then.
constexpr std::size_t kGroupFiles = 128;

/// One report file: its text gathered in memory, then written to a temporary beside the old file, which
/// a group commit puts in its place keeping the old file's permission bits. The rows of a file by
/// interpretation or by line are those of a file of all observations, written there once: this file
/// gathers only what comes before them and takes them from there when it is written.
class ReportFile {
public:
    ReportFile(const fs::path& target, const char* failure) : file_(target), failure_(failure) {
        if (!file_.Open()) throw CError(-1, failure_, 2, kSource);
    }
    std::ostringstream& Out() { return text_; }
    /// Makes room for about `bytes` of text at once, so that a large file is not copied as it grows.
    void Reserve(std::size_t bytes) {
        std::string room;
        room.reserve(bytes);
        text_ = std::ostringstream(std::move(room));
    }
    /// Writes the gathered text and then each of the `rows` in turn to the temporary file, and lets go of
    /// the text.
    void Write(const std::vector<std::string_view>& rows = {}) {
        Put(text_.view());
        for (const std::string_view piece : rows) Put(piece);
        Release();
    }
    /// As Write, with the bytes of the gathered text from `from` to `to` replaced by `insert`.
    void Write(std::size_t from, std::size_t to, std::string_view insert, std::string_view rows) {
        const std::string_view text = text_.view();
        Put(text.substr(0, from));
        Put(insert);
        Put(text.substr(to));
        Put(rows);
        Release();
    }
    CAtomicFile& File() { return file_; }
    const char* Failure() const { return failure_; }

private:
    void Put(std::string_view bytes) {
        if (!bytes.empty() && !file_.Write(bytes.data(), bytes.size()))
            throw CError(-1, failure_, 2, kSource);
    }
    void Release() { text_.str(std::string()); }

    CAtomicFile file_;
    const char* failure_;
    std::ostringstream text_;
};

}  // namespace

/// The folder, the extension, the names the report has used (case ignored, so the files stay apart on
/// folders that ignore case too) and the location of each line, looked up once.
struct CInterpDatabase::SReportRun {
    fs::path folder;
    /// The folder with its links resolved once for the report's many joins below it.
    std::optional<ResolvedFolder> resolved;
    std::string extension;
    std::set<std::string> taken;
    std::map<std::string, int> nextSuffix;
    std::map<int32_t, std::string> locations;

    std::map<int32_t, std::string> folders;
    /// Files written completely, waiting for their group commit.
    std::vector<std::unique_ptr<ReportFile>> written;

    /// Where each observation's rows lie in the text of all observations by interpretation: the file by
    /// line repeats them instead of reading every point of the project a second time.
    struct Rows {
        const CObservation* observation;
        std::size_t at, size;
    };
    std::vector<Rows> reported;
    std::string_view reportedText;

    /// Makes the rows written so far, in `text`, those that RowsOf finds.
    void KeepRows(std::string_view text) {
        reportedText = text;
        std::sort(reported.begin(), reported.end(),
                  [](const Rows& a, const Rows& b) { return a.observation < b.observation; });
    }
    /// The text of all observations by line, in pieces rather than copied: each piece is a run of the
    /// text by interpretation (rows written there already; the rows of one interpretation on one line
    /// follow each other there too, so a piece holds them all) or of the text written by line (legends,
    /// headers, empty rows).
    struct Piece {
        bool byLine;
        std::size_t at, size;
    };
    std::vector<Piece> byLinePieces;
    /// Pieces before this one are closed: a file of one line starts with the next piece.
    std::size_t closedPieces = 0;

    /// Adds the bytes from `at` to `at + size` of the text by line (`byLine`) or by interpretation as the
    /// next piece, joining it to the last piece when it follows on from it.
    void AddPiece(bool byLine, std::size_t at, std::size_t size) {
        if (size == 0) return;
        if (byLinePieces.size() > closedPieces) {
            Piece& last = byLinePieces.back();
            if (last.byLine == byLine && last.at + last.size == at) {
                last.size += size;
                return;
            }
        }
        byLinePieces.push_back({byLine, at, size});
    }
    /// Closes the pieces so far; the index of the next one.
    std::size_t ClosePieces() { return closedPieces = byLinePieces.size(); }
    /// The text of the pieces from `first` to `last`, of `byLineText` or of the text by interpretation.
    std::vector<std::string_view> Pieces(std::size_t first, std::size_t last,
                                         std::string_view byLineText) const {
        std::vector<std::string_view> views;
        views.reserve(last - first);
        for (std::size_t i = first; i < last; ++i) {
            const Piece& piece = byLinePieces[i];
            views.push_back((piece.byLine ? byLineText : reportedText).substr(piece.at, piece.size));
        }
        return views;
    }

    /// The rows the observation wrote into the text of all observations by interpretation, when it did.
    std::optional<std::string_view> RowsOf(const CObservation& observation) const {
        const auto found = std::lower_bound(
            reported.begin(), reported.end(), &observation,
            [](const Rows& rows, const CObservation* wanted) { return rows.observation < wanted; });
        if (found == reported.end() || found->observation != &observation) return std::nullopt;
        return reportedText.substr(found->at, found->size);
    }

    /// Takes a file whose text is written; once enough wait, they are put in place together.
    void Finished(std::unique_ptr<ReportFile> file) {
        written.push_back(std::move(file));
        if (written.size() >= kGroupFiles) CommitWritten();
    }

    /// Puts every written file in place as one group: after a kill at any moment each folder's files are
    /// all old or all new, and a failure leaves them all old. CError -1 with the failing file's text.
    void CommitWritten() {
        CFileGroupCommit group;
        for (const auto& file : written) group.Add(file->File());
        if (!group.Commit()) {
            const std::size_t failed = group.FailedMember();
            throw CError(-1, failed < written.size() ? written[failed]->Failure() : kCannotWrite, 2, kSource);
        }
        written.clear();
    }

    /// The folder of the observation's collection, looked up once per collection.
    const std::string& Folder(const CObservation& observation) {
        const int32_t collection = observation.CollectionID();
        auto found = folders.find(collection);
        if (found != folders.end()) return found->second;
        std::string folder = CDBCollection(observation.DB(), collection).Folder().string();
        return folders.emplace(collection, std::move(folder)).first->second;
    }

    /// The line's location ("collection/line.HD"), empty for an observation without a line.
    const std::string& Location(const CObservation& observation) {
        const int32_t line = observation.Line() ? observation.Line()->Id() : 0;
        auto found = locations.find(line);
        if (found != locations.end()) return found->second;
        std::string location = observation.Line() ? observation.GprFileLocation(true) : std::string();
        return locations.emplace(line, std::move(location)).first->second;
    }

    /// The file of the relative name `wanted` (stored form, without extension) inside the folder, or of
    /// `fallback` (one plain name) when `wanted` cannot be joined there; " 2", " 3" ... are appended
    /// until the name is one the report has not used. The sub-folders of the name are created when the
    /// folder exists (failures are left to the opening of the file). CError -1 with `failure` when no
    /// such name can lie inside the folder.
    fs::path Place(const std::string& wanted, const std::string& fallback, const char* failure) {
        // The name as wanted is joined once: the first try below takes it when it is the name used.
        std::optional<fs::path> wantedFile = Join(wanted, 1);
        const std::string base = wantedFile ? wanted : fallback;
        // Suffixes go on from the last one given to this name, so many equal names cost no search.
        int& next = nextSuffix[CStr::ToLower(base)];
        for (int n = std::max(next, 1); n <= kMaxSuffix; ++n) {
            const auto file = n == 1 && wantedFile ? std::move(wantedFile) : Join(base, n);
            if (!file) break;
            next = n + 1;
            if (!taken.insert(CStr::ToLower(NativeToStored(*file, '/'))).second) continue;
            std::error_code ignored;
            if (file->parent_path() != folder.lexically_normal() && fs::is_directory(folder, ignored)) {
                fs::create_directories(file->parent_path(), ignored);
                // A link among the folders just made could lead out after all.
                if (!resolved->Holds(*file)) break;
            }
            return *file;
        }
        throw CError(-1, failure, 2, kSource);
    }

private:
    std::optional<fs::path> Join(const std::string& base, int n) const {
        if (base.empty()) return std::nullopt;
        const std::string name = n == 1 ? base : base + " " + std::to_string(n);
        return resolved->Join(name + "." + extension);
    }
};

bool CInterpDatabase::Report(const char* folder, const SReportData& data, const IPointReportable& points,
                             MessengerPtr messenger, ERptFormat format) {
    if (!folder || !*folder) return false;
    SReportRun run;
    run.folder = fs::path(folder);
    run.resolved.emplace(run.folder);
    run.extension = format == TAB ? "tab" : "csv";

    // The two files of all observations keep their names: an interpretation of the same name is the one
    // that moves aside.
    const fs::path allByInterps = run.Place("all_by_interps", "all_by_interps", kCannotWrite);
    const fs::path allByLines = run.Place("all_by_lines", "all_by_lines", kCannotWrite);
    auto byInterps = std::make_unique<ReportFile>(allByInterps, kCannotWrite);
    if (messenger) {
        messenger->SetLine(1, "Reporting by Interp...");
        messenger->SetProgress(1, 3);
    }
    // The observations are read once and put in both orders before any row is written: writing turns
    // boxes and polylines drawn right to left around, and the orders are those of the shapes as stored.
    ReportList byInterp;
    PopulateObservationVector(byInterp);
    SortReportList(byInterp, run, true);
    ReportList byLine = byInterp;
    SortReportList(byLine, run, false);
    byInterps->Reserve(byInterp.size() * kRowBytes);
    ReportByInterp(byInterps->Out(), run, byInterp, data, points, format);
    run.KeepRows(byInterps->Out().view());

    auto byLines = std::make_unique<ReportFile>(allByLines, kCannotWrite);
    // The same rows again, in another order: this text holds only what is not taken from the rows by
    // interpretation.
    std::ostringstream byLineText;
    if (messenger) {
        messenger->SetLine(1, "Reporting by line...");
        messenger->SetProgress(2, 3);
    }
    const bool answer = ReportByLine(byLineText, run, byInterp, byLine, data, points, format);
    if (messenger) messenger->SetProgress(3, 3);
    // The two files of all observations are replaced together, with the last files of the report, so
    // that they never come from two runs.
    byInterps->Write();
    run.written.push_back(std::move(byInterps));
    byLines->Write(run.Pieces(0, run.byLinePieces.size(), byLineText.view()));
    run.written.push_back(std::move(byLines));
    run.CommitWritten();
    return answer;
}

void CInterpDatabase::PopulateObservationVector(ReportList& out) {
    // Many observations lie on one line: its record is read once and shared by them, as the report
    // changes no line. The shapes are read in one pass beforehand rather than by a few queries for each
    // observation.
    CObservation::LineReads lines;
    CObservation::ShapeReads shapes = CObservation::ReadAllShapes(*this);
    const ArenaAllocator<CObservation> arena(std::make_shared<std::pmr::monotonic_buffer_resource>());
    auto interps = CInterpretation::FindByParentId(*this, 0);
    for (; Status() == DB_ROW; Step(interps)) {
        int32_t interpId = 0;
        GetColumn(interps, &interpId, "interpretation_id");
        auto interp = std::make_shared<CInterpretation>(*this, interpId, false);
        for (auto rows = CObservation::FindByInterpId(*this, interpId); Status() == DB_ROW; Step(rows)) {
            auto observation = std::allocate_shared<CObservation>(arena, *this);
            observation->Read(rows, &lines, &shapes);
            observation->SetInterpretation(interp);
            out.push_back(std::move(observation));
        }
    }
}

namespace {

/// The legend rows of the reported observations from `first` on, one per run of the same interpretation
/// name, until `stop` says so; the legend header first and an empty row last, nothing without rows.
template <typename Stop>
void PrintLegend(std::ostream& out, std::list<std::shared_ptr<CObservation>>::const_iterator first,
                 std::list<std::shared_ptr<CObservation>>::const_iterator end, ERptFormat format, Stop stop,
                 void (*headers)(std::ostream&, ERptFormat),
                 void (*row)(const CInterpretation&, std::ostream&, int, ERptFormat)) {
    const CInterpretation* current = nullptr;
    int count = 0;
    bool any = false;
    for (auto it = first; it != end; ++it) {
        const CObservation& observation = **it;
        if (!Reported(observation)) continue;
        if (stop(observation)) break;
        const CInterpretation& interp = *observation.GetInterp();
        if (current && SameName(current->Get().name.get(), interp.Get().name.get())) {
            ++count;
            continue;
        }
        if (current) row(*current, out, count, format);
        if (!any) headers(out, format);
        any = true;
        current = &interp;
        count = 1;
    }
    if (current) row(*current, out, count, format);
    if (any) CVertice::BlankLine(out, kBlankColumns, format);
}

}  // namespace

void CInterpDatabase::PrintLegendByInterps(std::ostream& out, ReportList::const_iterator first,
                                           ReportList::const_iterator end, ERptFormat format) {
    PrintLegend(
        out, first, end, format, [](const CObservation&) { return false; },
        [](std::ostream& o, ERptFormat f) { CInterpretation::PrintLegendHeaders(o, f); },
        [](const CInterpretation& i, std::ostream& o, int n, ERptFormat f) {
            i.PrintLegend(o, n, f, nullptr, nullptr);
        });
}

void CInterpDatabase::PrintLegendByLine(std::ostream& out, SReportRun& run, const char* line,
                                        ReportList::const_iterator first, ReportList::const_iterator end,
                                        ERptFormat format) {
    // Lines are told apart by their whole location: two collections may hold lines of the same file name,
    // and their observations follow each other in the by-line order.
    PrintLegend(
        out, first, end, format,
        [&](const CObservation& o) { return line && sq_stricmp(run.Location(o).c_str(), line) != 0; },
        [](std::ostream& o, ERptFormat f) { CInterpretation::PrintLegendHeaders(o, f); },
        [](const CInterpretation& i, std::ostream& o, int n, ERptFormat f) {
            i.PrintLegend(o, n, f, nullptr, nullptr);
        });
}

namespace {

/// The rank of each distinct item in the order `less`, equivalent items sharing one.
template <typename T, typename Less>
std::unordered_map<T, int> Ranks(std::vector<T> items, Less less) {
    std::sort(items.begin(), items.end());
    items.erase(std::unique(items.begin(), items.end()), items.end());
    std::sort(items.begin(), items.end(), less);
    std::unordered_map<T, int> ranks;
    int rank = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0 && less(items[i - 1], items[i])) ++rank;
        ranks.emplace(items[i], rank);
    }
    return ranks;
}

}  // namespace

void CInterpDatabase::SortReportList(ReportList& list, SReportRun& run, bool byInterp) {
    // The orders of CObservation::CompareByInterp and CompareByLine (stable, as a list sorts). Each
    // observation's interpretation and line location become ranks and its least position is worked out
    // once, before sorting, rather than at every comparison; the list's nodes are then moved into order.
    struct Key {
        int first = 0, second = 0;
        double x = 0, z = 0;
        ReportList::iterator node;
    };
    std::vector<const CInterpretation*> interps;
    std::vector<const std::string*> locations;
    interps.reserve(list.size());
    locations.reserve(list.size());
    for (const auto& observation : list) {
        interps.push_back(observation->GetInterp().get());
        locations.push_back(&run.Location(*observation));
    }
    // Every reported observation has its interpretation; one without any would sort first.
    const auto interpRanks = Ranks(interps, [](const CInterpretation* a, const CInterpretation* b) {
        if (!a || !b) return !a && b;
        return CInterpretation::Compare(*a, *b);
    });
    const auto locationRanks = Ranks(locations, [](const std::string* a, const std::string* b) {
        return sq_stricmp(a->c_str(), b->c_str()) < 0;
    });

    std::vector<Key> keys;
    keys.reserve(list.size());
    std::size_t i = 0;
    for (auto it = list.begin(); it != list.end(); ++it, ++i) {
        Key key;
        const int interp = interpRanks.at(interps[i]), location = locationRanks.at(locations[i]);
        key.first = byInterp ? interp : location;
        key.second = byInterp ? location : interp;
        (*it)->LeastPosition(key.x, key.z);
        key.node = it;
        keys.push_back(key);
    }
    std::stable_sort(keys.begin(), keys.end(), [](const Key& l, const Key& r) {
        if (l.first != r.first) return l.first < r.first;
        if (l.second != r.second) return l.second < r.second;
        if (const int c = CObservation::PositionOrder(l.x, r.x)) return c < 0;
        return CObservation::PositionOrder(l.z, r.z) < 0;
    });
    ReportList sorted;
    for (const Key& key : keys) sorted.splice(sorted.end(), list, key.node);
    list.swap(sorted);
}

bool CInterpDatabase::ReportByInterp(std::ostringstream& all, SReportRun& run, const ReportList& list,
                                     const SReportData& data, const IPointReportable& points,
                                     ERptFormat format) {
    if (list.empty()) return false;

    // A section's rows follow each other in the text of all observations, from `start` on.
    struct Section {
        std::unique_ptr<ReportFile> file;
        std::streamoff before = 0, after = 0;
        int rows = 0;
        std::size_t start = 0;
    } section;
    const char* currentName = nullptr;
    CShapeType::EShapeType currentKind{};
    bool started = false;

    auto finish = [&] {
        section.file->Write(static_cast<size_t>(section.before), static_cast<size_t>(section.after),
                            WrapInt(section.rows, format), all.view().substr(section.start));
        run.Finished(std::move(section.file));
    };

    for (auto it = list.cbegin(); it != list.cend(); ++it) {
        const CObservation& observation = **it;
        if (!TakesPart(observation)) continue;
        const CInterpretation& interp = *observation.GetInterp();
        if (!started || !SameName(currentName, interp.Get().name.get())) {
            if (started) {
                finish();
                if (!EndsItsOwnRows(currentKind)) CVertice::BlankLine(all, kBlankColumns, format);
            } else {
                PrintLegendByInterps(all, it, list.cend(), format);
                interp.ReportHeaders(all, data, format);
            }
            started = true;
            currentName = interp.Get().name.get();
            currentKind = interp.ShapeType();

            std::string name;
            if (observation.ShapeType() == CShapeType::Fiducial) {
                name = "Flags_Fiducials";
            } else {
                name = Text(currentName);
                if (!cfile::SanitizeName(name, false)) name.clear();
                name.erase(0, name.find_first_not_of('_'));
                if (name.find_first_not_of('_') == std::string::npos) name.clear();
            }
            section.file = std::make_unique<ReportFile>(run.Place(name, "Interpretation", kCannotOpenInterp),
                                                        kCannotOpenInterp);
            section.rows = 0;
            std::ostream& out = section.file->Out();
            CInterpretation::PrintLegendHeaders(out, format);
            interp.PrintLegend(out, 0, format, &section.before, &section.after);
            CVertice::BlankLine(out, kBlankColumns, format);
            interp.ReportHeaders(out, data, format);
            section.start = static_cast<std::size_t>(all.tellp());
        }
        const auto at = static_cast<std::size_t>(all.tellp());
        observation.Report(all, data, points, format, run.Folder(observation));
        const std::size_t size = static_cast<std::size_t>(all.tellp()) - at;
        if (size > 0) ++section.rows;
        run.reported.push_back({&observation, at, size});
    }
    if (started) finish();
    return true;
}

bool CInterpDatabase::ReportByLine(std::ostringstream& all, SReportRun& run, const ReportList& byInterp,
                                   const ReportList& list, const SReportData& data,
                                   const IPointReportable& points, ERptFormat format) {
    // `all` holds what the file by line does not take from the rows by interpretation; `taken` is
    // where its text not yet made a piece begins.
    std::size_t taken = 0;
    const auto takeWritten = [&] {
        const auto end = static_cast<std::size_t>(all.tellp());
        run.AddPiece(true, taken, end - taken);
        taken = end;
    };
    // The pieces of the current line, from `lineFirst` on, into its own file.
    std::unique_ptr<ReportFile> lineFile;
    std::size_t lineFirst = 0;
    const auto finishLine = [&] {
        takeWritten();
        lineFile->Write(run.Pieces(lineFirst, run.byLinePieces.size(), all.view()));
        run.Finished(std::move(lineFile));
    };

    PrintLegendByInterps(all, byInterp.cbegin(), byInterp.cend(), format);
    std::optional<std::string> currentLocation;
    const char* lastName = nullptr;
    bool lastNameSeen = false;
    bool blankPending = false;

    for (auto it = list.cbegin(); it != list.cend(); ++it) {
        const CObservation& observation = **it;
        if (!TakesPart(observation)) continue;
        const CInterpretation& interp = *observation.GetInterp();
        const std::string& location = run.Location(observation);
        if (!currentLocation || sq_stricmp(location.c_str(), currentLocation->c_str()) != 0) {
            if (!currentLocation) {
                interp.ReportHeaders(all, data, format);
            } else {
                finishLine();
                CVertice::BlankLine(all, kBlankColumns, format);
                blankPending = false;
            }
            // The first interpretation of a line starts afresh, so an empty row follows its points
            // whatever the previous line ended with.
            lastNameSeen = false;
            currentLocation = location;

            // The location without the extension of its last part; a location that cannot be joined
            // below the folder gives a file of the line's own name directly in it.
            const std::string stem = StoredReplaceExtension(location, "") + "_interps";
            std::string fallback = StoredReplaceExtension(StoredFileName(location), "");
            if (!cfile::SanitizeName(fallback, false)) fallback.clear();
            lineFile = std::make_unique<ReportFile>(run.Place(stem, fallback + "_interps", kCannotWrite),
                                                    kCannotWrite);
            PrintLegendByLine(lineFile->Out(), run, location.c_str(), it, list.cend(), format);
            interp.ReportHeaders(lineFile->Out(), data, format);
            takeWritten();
            lineFirst = run.ClosePieces();
        }
        if (!lastNameSeen || !SameName(lastName, interp.Get().name.get())) {
            if (blankPending) CVertice::BlankLine(all, kBlankColumns, format);
            blankPending = !EndsItsOwnRows(interp.ShapeType());
            lastName = interp.Get().name.get();
            lastNameSeen = true;
        }
        // Every observation that writes rows wrote them by interpretation already; one that did not is
        // reported here.
        if (const std::optional<std::string_view> text = run.RowsOf(observation)) {
            takeWritten();
            run.AddPiece(false, static_cast<std::size_t>(text->data() - run.reportedText.data()),
                         text->size());
        } else {
            observation.Report(all, data, points, format, run.Folder(observation));
        }
    }
    if (lineFile) finishLine();
    takeWritten();
    return true;
}

}  // namespace Orlo::DB
