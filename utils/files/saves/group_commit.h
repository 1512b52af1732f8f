#pragma once
// Replacing several files that belong together (a line's header and traces, the files of one report) so
// that after a kill at any moment the group is wholly old or wholly new.
//
// Each new file is written completely to a temporary beside its target and flushed; the old file is kept
// aside under a second name (the temporary's name with ".old"; a file the group removes gets a locked
// empty temporary of its own only for that name); then a commit record is written to a
// temporary of the first target, linked in under ".TARGET.commit" beside every target in that folder,
// and flushed with the folder. Only then are the temporaries renamed over their targets, one by one; the old
// files kept aside and the record go last. A file the group removes loses its name at its turn among the
// renames. The process holds a lock (flock) on the record while it runs.
//
// Whoever next saves, loads or opens one of the files (every CAtomicFile save, RemoveStaleTemporaries,
// FinishInterruptedSaves) finds the record beside it, and when no live process holds it:
// - a complete record is rolled forward: each temporary still there is renamed over its target, and each
//   file to remove that is still the old file kept aside loses its name;
// - an incomplete one is rolled back: the temporaries and old files kept aside it names are removed and
//   every target keeps its old file (no rename is made before the record is complete).
// A record is put in place by a link from a completely written temporary, so a kill never leaves a
// partial record under its own name; the length and checksum guard against one that a crash (before the
// record and its folder are flushed, which comes before the first rename) or a copy cut short.
//
// The record, in bytes; a field is its length in decimal digits, ':', then its bytes,
// so names may hold any byte; every name is a plain file name in the record's folder:
//
//   orlo-file-group 1 FIELD\n           the record's own temporary name
//   member FIELD FIELD FIELD FIELD\n    per file: target, temporary (empty: the target is removed), old
//                                       file kept aside (empty: the target did not exist), moved source
//                                       (empty: the file was written)
//   end COUNT CHECKSUM\n                COUNT: the bytes before this line in decimal; CHECKSUM: their
//                                       64-bit FNV-1a as 16 lower-case hex digits
//
// The record is complete only when it ends exactly after the end line and both numbers agree. A record
// is acted on only where its names keep to the rules: a temporary is ".TARGET.tmp-" and six characters,
// the kept file that name with ".old" (for a removed file, the kept file's name less ".old" is such a
// temporary), and a moved source is removed after its rename only when it is
// the same file as its target by then.
//
// Files reached through links are replaced where the links lead; targets in several folders get one
// record per folder (each finishes or rolls back on its own: the folders are whole each).

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace Orlo {

class CAtomicFile;

/// One commit of a group of files. `Add` the written files, `AddMove` the files moved in and `AddRemove`
/// the files that go, then `Commit`. A failed commit leaves every target as it was; the written temporaries
/// stay with their CAtomicFile (whose destruction removes them), the moved sources under their own names.
class CFileGroupCommit {
public:
    /// Asked with a member's index (the order of adding) before its rename; true makes it fail (EIO).
    using Fault = std::function<bool(std::size_t)>;

    explicit CFileGroupCommit(Fault fault = {});
    ~CFileGroupCommit();
    CFileGroupCommit(const CFileGroupCommit&) = delete;
    CFileGroupCommit& operator=(const CFileGroupCommit&) = delete;

    /// A file written through `file`: opened and completely written, not committed. It must outlive the
    /// commit; after a successful one it holds nothing.
    void Add(CAtomicFile& file);
    /// An existing regular file moved over `target` (a link as source is refused). The source may lie in
    /// another folder of the same file system; it keeps its name until the group is in place.
    void AddMove(const std::filesystem::path& source, const std::filesystem::path& target);
    /// A file that goes with the group: the name itself is removed (a link is not followed). Only a regular
    /// file is removed; anything else fails the commit (EINVAL). A target that is not there is nothing
    /// to do.
    void AddRemove(const std::filesystem::path& target);

    /// Puts every file in place as one; false, with Error() and FailedMember(), leaves the old files.
    bool Commit();

    const std::error_code& Error() const { return error_; }
    /// The index of the member a failure concerns, or npos for the record itself.
    std::size_t FailedMember() const { return failed_member_; }
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

private:
    struct SMember;
    struct SRecord;
    bool Fail(int err, std::size_t member);
    bool Prepare(SMember& m, std::size_t index);
    bool WriteRecords();
    int RemoveOld(const SMember& m);
    void RollBack(std::size_t renamed);
    void Release();

    Fault fault_;
    std::vector<SMember> members_;
    std::vector<SRecord> records_;
    std::error_code error_;
    std::size_t failed_member_ = npos;
};

/// The name of the commit record that names `target`: ".NAME.commit" beside it.
std::filesystem::path GroupCommitRecordOf(const std::filesystem::path& target);

/// Finishes a group commit whose record names `target` (a complete record) or rolls it back (an
/// incomplete one). 0 when there was none or it is settled; EBUSY while a live process holds it (`wait`
/// waits for it instead); else the error of a rename that failed, with the record kept for a later try.
int FinishGroupCommit(const std::filesystem::path& target, bool wait = false);

/// For readers: settles a group commit that names `file` (a link followed) and removes the temporaries
/// that dead saves of it left.
void FinishInterruptedSaves(const std::filesystem::path& file);

/// For readers of a folder of files saved together (a hand-over): settles every group commit whose
/// record in `folder` names a file for which `ours` (given the plain file name) is true, and removes the
/// temporaries and old files that dead saves of those files left, whatever member their record was found
/// by. Returns how many stale files went.
std::size_t FinishInterruptedSavesIn(const std::filesystem::path& folder,
                                     const std::function<bool(const std::string&)>& ours);

}  // namespace Orlo
