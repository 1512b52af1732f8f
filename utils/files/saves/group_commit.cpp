#include "utils/files/saves/group_commit.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <string_view>

#include "utils/core/units/number_text.h"
#include "utils/files/saves/atomic_file.h"
#include "utils/files/saves/atomic_file_p.h"

namespace Orlo {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kMagic = "orlo-file-group 1 ";
constexpr std::size_t kRandomLength = 6;  // the characters mkstemp puts after a temporary's prefix
constexpr std::size_t kMaxRecord = std::size_t(1) << 20;

bool Lstat(const fs::path& path, struct stat& st) {
    return ::lstat(path.c_str(), &st) == 0;
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_ino == b.st_ino && a.st_dev == b.st_dev;
}

/// Whether `path` names the file open at `fd`.
bool Names(const fs::path& path, int fd) {
    struct stat named {
    }, held{};
    return Lstat(path, named) && ::fstat(fd, &held) == 0 && SameFile(named, held);
}

bool IsPlainName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

bool IsTemporaryOf(std::string_view name, const std::string& target) {
    const std::string prefix = TemporaryPrefix(fs::path(target));
    return name.size() == prefix.size() + kRandomLength && name.substr(0, prefix.size()) == prefix &&
           IsPlainName(name);
}

std::uint64_t Fnv1a(std::string_view bytes) {
    std::uint64_t h = 14695981039346656037ull;
    for (const unsigned char c : bytes) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

/// The record's last line for the bytes before it.
std::string EndLine(std::string_view before) {
    char sum[17];
    std::snprintf(sum, sizeof sum, "%016llx", static_cast<unsigned long long>(Fnv1a(before)));
    return "end " + NumberText::Integer(before.size()) + " " + sum + "\n";
}

void AppendField(std::string& out, std::string_view bytes) {
    out += NumberText::Integer(bytes.size());
    out += ':';
    out += bytes;
}

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

/// A member as its record names it: plain names in the record's folder.
struct SEntry {
    std::string target, temporary, aside, source;
};

/// A record as read: the entries that could be read, and whether it is complete.
struct SParsed {
    std::string recordTemporary;
    std::vector<SEntry> entries;
    bool complete = false;
};

class CReader {
public:
    explicit CReader(std::string_view text) : text_(text) {}
    bool Literal(std::string_view word) {
        if (text_.substr(pos_, word.size()) != word) return false;
        pos_ += word.size();
        return true;
    }
    bool Field(std::string& out) {
        // At most seven digits: no name comes near ten million bytes.
        std::size_t length = 0, digits = 0;
        for (; pos_ < text_.size() && digits < 7 && text_[pos_] >= '0' && text_[pos_] <= '9';
             ++pos_, ++digits)
            length = length * 10 + std::size_t(text_[pos_] - '0');
        if (digits == 0 || !Literal(":") || length > text_.size() - pos_) return false;
        out.assign(text_.substr(pos_, length));
        pos_ += length;
        return true;
    }
    std::size_t Position() const { return pos_; }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

SParsed Parse(std::string_view text) {
    SParsed parsed;
    CReader in(text);
    if (!in.Literal(kMagic) || !in.Field(parsed.recordTemporary) || !in.Literal("\n")) return parsed;
    for (;;) {
        const std::size_t lineStart = in.Position();
        if (in.Literal("member ")) {
            SEntry e;
            if (!in.Field(e.target) || !in.Literal(" ") || !in.Field(e.temporary) || !in.Literal(" ") ||
                !in.Field(e.aside) || !in.Literal(" ") || !in.Field(e.source) || !in.Literal("\n"))
                return parsed;
            parsed.entries.push_back(std::move(e));
            continue;
        }
        // The end line must be the last and say exactly the length and checksum of what precedes it.
        parsed.complete = text.substr(lineStart) == EndLine(text.substr(0, lineStart));
        return parsed;
    }
}

constexpr std::string_view kAsideSuffix = ".old";

/// A removed file's entry: no temporary, the old file kept aside under a locked temporary's name + ".old".
bool IsRemoval(const SEntry& e) {
    return e.temporary.empty();
}

/// The locked temporary that reserves the name a removed file is kept aside under, or "" when the name
/// keeps to no rule.
std::string ReservationOf(const SEntry& e) {
    if (e.aside.size() <= kAsideSuffix.size() || !e.aside.ends_with(kAsideSuffix)) return {};
    std::string reservation = e.aside.substr(0, e.aside.size() - kAsideSuffix.size());
    return IsTemporaryOf(reservation, e.target) ? reservation : std::string();
}

/// Whether the entry keeps to the naming rules, so that acting on it touches only the group's own files.
bool Valid(const SEntry& e) {
    if (IsRemoval(e))
        return IsPlainName(e.target) && e.source.empty() && (e.aside.empty() || !ReservationOf(e).empty());
    return IsPlainName(e.target) && IsTemporaryOf(e.temporary, e.target) &&
           (e.aside.empty() || e.aside == e.temporary + ".old") &&
           (e.source.empty() || IsPlainName(e.source));
}

std::string RecordName(const std::string& target) {
    return "." + target + ".commit";
}

/// Removes `path` when it is a regular file (never a folder or what a link leads to).
void RemoveFile(const fs::path& path) {
    struct stat st {};
    if (Lstat(path, st) && S_ISREG(st.st_mode)) StepUnlink(path.c_str());
}

/// Settles the record held (locked) at `fd`, found as `found` in `folder`: 0, or the error of a rename that
/// failed.
int Settle(const fs::path& folder, const fs::path& found, int fd) {
    std::string text;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_size >= 0 && std::size_t(st.st_size) <= kMaxRecord) {
        text.resize(std::size_t(st.st_size));
        std::size_t got = 0;
        while (got < text.size()) {
            const ssize_t n = ::pread(fd, text.data() + got, text.size() - got, off_t(got));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += std::size_t(n);
        }
        text.resize(got);
    }
    SParsed record = Parse(text);
    bool valid = record.complete && !record.entries.empty();
    for (const SEntry& e : record.entries) valid = valid && Valid(e);

    if (valid) {
        // Complete: every temporary still there goes over its target. One that is gone was renamed
        // already (the writer recreates a temporary before it puts an old file back). A file to remove
        // goes while it is still the old file kept aside; once that name is gone it went already.
        for (const SEntry& e : record.entries) {
            if (IsRemoval(e)) {
                struct stat t {};
                struct stat a {};
                if (!e.aside.empty() && Lstat(folder / e.target, t) && Lstat(folder / e.aside, a) &&
                    SameFile(t, a) && StepUnlink((folder / e.target).c_str()) != 0)
                    return errno;
                continue;
            }
            struct stat t {};
            if (Lstat(folder / e.temporary, t) && S_ISREG(t.st_mode) &&
                StepRename((folder / e.temporary).c_str(), (folder / e.target).c_str()) != 0)
                return errno;
        }
        SyncFolderOf(folder / record.entries.front().target);
        for (const SEntry& e : record.entries) {
            if (!e.aside.empty()) RemoveFile(folder / e.aside);
            if (IsRemoval(e) && !e.aside.empty()) RemoveFile(folder / ReservationOf(e));
            struct stat source {};
            struct stat target {};
            if (!e.source.empty() && e.source != e.target && Lstat(folder / e.source, source) &&
                Lstat(folder / e.target, target) && SameFile(source, target))
                StepUnlink((folder / e.source).c_str());
        }
    } else {
        // Incomplete: no target was touched; what the record names of the group's own goes.
        for (const SEntry& e : record.entries) {
            if (!IsPlainName(e.target)) continue;
            if (IsRemoval(e) && !e.aside.empty() && !ReservationOf(e).empty()) {
                RemoveFile(folder / e.aside);
                RemoveFile(folder / ReservationOf(e));
            }
            if (IsTemporaryOf(e.temporary, e.target)) {
                RemoveFile(folder / e.temporary);
                RemoveFile(folder / (e.temporary + ".old"));
            }
        }
    }
    // The record's names last: while one is left, the next reader settles the group again. The name it
    // was found by, and the first member's, go last of all: a reader of the group's first file (the
    // one a group's readers look at first) finds the record until nothing of the group is left.
    if (IsPlainName(record.recordTemporary) && Names(folder / record.recordTemporary, fd))
        StepUnlink((folder / record.recordTemporary).c_str());
    for (auto e = record.entries.rbegin(); e != record.entries.rend(); ++e) {
        const fs::path name = folder / RecordName(e->target);
        if (IsPlainName(e->target) && name != found && Names(name, fd)) StepUnlink(name.c_str());
    }
    if (Names(found, fd)) StepUnlink(found.c_str());
    SyncFolderOf(folder / ".");
    return 0;
}

/// A second name beside `target` for the file `source`, named and locked like a temporary of `target`,
/// so that a move can be recorded by plain names and the source keeps its own name until the end.
int LinkAsTemporary(const fs::path& source, const fs::path& target, fs::path& name) {
    static constexpr char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device seed;
    std::mt19937 random(seed());
    const std::string prefix = (FolderOf(target) / TemporaryPrefix(target)).string();
    for (int attempt = 0; attempt < 16; ++attempt) {
        std::string candidate = prefix;
        for (std::size_t i = 0; i < kRandomLength; ++i) candidate += kChars[random() % (sizeof(kChars) - 1)];
        if (StepLink(source.c_str(), candidate.c_str()) != 0) {
            if (errno == EEXIST) continue;
            return -1;
        }
        // O_NOFOLLOW: a link given as the source was linked as a link, and is refused here.
        const int fd = ::open(candidate.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            const int err = errno;
            StepUnlink(candidate.c_str());
            errno = err;
            return -1;
        }
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            StepUnlink(candidate.c_str());
            errno = EINVAL;
            return -1;
        }
        // A source that is a live save's temporary is locked by its writer already, which protects this
        // name as well. Another save may have taken the name for stale before the lock; then it is made
        // again.
        const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0 || errno == EWOULDBLOCK;
        if (locked && Names(candidate, fd)) {
            name = candidate;
            return fd;
        }
        ::close(fd);
    }
    errno = EAGAIN;
    return -1;
}

}  // namespace

// --- the commit --------------------------------------------------------------------------------------------

struct CFileGroupCommit::SMember {
    CAtomicFile* file = nullptr;  // a written member
    fs::path source;              // a moved member: the file moved in
    fs::path target;
    fs::path temporary;    // the group's own name for the new file, beside the target (a removed file: the
                           // locked empty file that reserves the name `aside` is made from)
    fs::path aside;        // the old target's second name, empty while there is none
    int lock = -1;         // holds the temporary's lock
    bool remove = false;   // the target goes
    bool renamed = false;  // (a removed file: its name is gone)
};

struct CFileGroupCommit::SRecord {
    fs::path folder;
    fs::path temporary;
    std::vector<std::size_t> members;
    std::vector<fs::path> names;  // the record's names in place
    int fd = -1;
};

CFileGroupCommit::CFileGroupCommit(Fault fault) : fault_(std::move(fault)) {}

CFileGroupCommit::~CFileGroupCommit() {
    Release();
}

void CFileGroupCommit::Add(CAtomicFile& file) {
    SMember m;
    m.file = &file;
    members_.push_back(std::move(m));
}

void CFileGroupCommit::AddMove(const fs::path& source, const fs::path& target) {
    SMember m;
    m.source = source;
    m.target = target;
    members_.push_back(std::move(m));
}

void CFileGroupCommit::AddRemove(const fs::path& target) {
    SMember m;
    m.target = target;
    m.remove = true;
    members_.push_back(std::move(m));
}

bool CFileGroupCommit::Fail(int err, std::size_t member) {
    if (!error_) {
        error_ = std::error_code(err ? err : EIO, std::generic_category());
        failed_member_ = member;
    }
    return false;
}

bool CFileGroupCommit::Prepare(SMember& m, std::size_t index) {
    // Every member enters under a name of the group's own, so that the record names only files of the
    // group: a written member under its temporary (locked by its atomic file), a moved source under a
    // second name beside the target.
    if (m.remove) {
        // The name itself goes, never what a link leads to; nothing there is nothing to do.
        struct stat old {};
        if (!Lstat(m.target, old)) return errno == ENOENT ? true : Fail(errno, index);
        if (!S_ISREG(old.st_mode)) return Fail(EINVAL, index);
        if (const int refused = CheckSaveTarget(m.target)) return Fail(refused, index);
        // What dead removals of it left (a name reserved, the old file kept aside) goes first.
        RemoveStaleTemporaries(m.target);
        m.lock = CreateLockedTemporary(m.target, m.temporary);
        if (m.lock < 0) return Fail(errno, index);
    } else if (m.file) {
        // The name is moved, not the descriptor: it must still be the file written.
        // Another file put at its name is neither moved in nor ours to remove.
        if (!Names(m.temporary, m.file->Descriptor())) {
            m.file->temp_.clear();
            m.file->Fail(ESTALE);
            return Fail(ESTALE, index);
        }
    } else {
        m.target = SaveTargetOf(m.target);
        if (const int refused = CheckSaveTarget(m.target)) return Fail(refused, index);
        m.lock = LinkAsTemporary(m.source, m.target, m.temporary);
        if (m.lock < 0) return Fail(errno, index);
        struct stat old {};
        if (::stat(m.target.c_str(), &old) == 0) TakeOwnerAndMode(m.lock, old);
        if (StepFsync(m.lock) != 0) return Fail(errno, index);
    }
    // The old file keeps a second name while the group goes in, for putting it back after a failure.
    struct stat old {};
    if (Lstat(m.target, old) && S_ISREG(old.st_mode)) {
        const fs::path aside = m.temporary.string() + ".old";
        if (StepLink(m.target.c_str(), aside.c_str()) != 0) return Fail(errno, index);
        m.aside = aside;
    }
    return true;
}

bool CFileGroupCommit::WriteRecords() {
    for (std::size_t i = 0; i < members_.size(); ++i) {
        const fs::path folder = FolderOf(members_[i].target);
        auto it = std::find_if(records_.begin(), records_.end(),
                               [&](const SRecord& r) { return r.folder == folder; });
        if (it == records_.end()) it = records_.insert(records_.end(), SRecord{folder, {}, {}, {}, -1});
        it->members.push_back(i);
    }
    for (SRecord& r : records_) {
        r.fd = CreateLockedTemporary(members_[r.members.front()].target, r.temporary);
        if (r.fd < 0) return Fail(errno, npos);
        std::string text(kMagic);
        AppendField(text, r.temporary.filename().string());
        text += '\n';
        for (const std::size_t i : r.members) {
            const SMember& m = members_[i];
            const bool sourceBeside = !m.source.empty() && FolderOf(m.source) == r.folder;
            text += "member ";
            AppendField(text, m.target.filename().string());
            text += ' ';
            AppendField(text, m.remove ? std::string() : m.temporary.filename().string());
            text += ' ';
            AppendField(text, m.aside.empty() ? std::string() : m.aside.filename().string());
            text += ' ';
            AppendField(text, sourceBeside ? m.source.filename().string() : std::string());
            text += '\n';
        }
        text += EndLine(text);
        if (!WriteAll(r.fd, text)) return Fail(errno, npos);
    }
    // In place once completely written: a link under each target's record name. A kill leaves the whole
    // record under every name; a crash before the flushes below may keep a name whose bytes never reached
    // the disk, which the length and checksum then refuse (rolled back: no rename is made before them).
    for (SRecord& r : records_) {
        for (const std::size_t i : r.members) {
            const fs::path name = GroupCommitRecordOf(members_[i].target);
            // An existing record is another live commit of the same file (dead ones were settled).
            if (StepLink(r.temporary.c_str(), name.c_str()) != 0)
                return Fail(errno == EEXIST ? EBUSY : errno, i);
            r.names.push_back(name);
        }
        StepUnlink(r.temporary.c_str());
        r.temporary.clear();
    }
    // Every record is written and linked before the first is flushed: one journal commit then carries the
    // records and their names, and the folders' flushes find little left to do.
    for (const SRecord& r : records_)
        if (StepFsync(r.fd) != 0) return Fail(errno, npos);
    for (const SRecord& r : records_) SyncFolderOf(r.folder / ".");
    return true;
}

bool CFileGroupCommit::Commit() {
    error_.clear();
    failed_member_ = npos;
    // What dead saves left of these files is settled first; a live commit of one is waited for.
    for (const SMember& m : members_) {
        const fs::path target = m.file ? m.file->Target() : m.remove ? m.target : SaveTargetOf(m.target);
        if (const int err = FinishGroupCommit(target, true)) return Fail(err, npos);
    }
    // Every written member is checked and gets its mode, then starts its write-back before the first flush
    // waits: the flushes then overlap instead of each waiting for the disk in turn, and the first one's
    // journal commit carries every member's inode, so the others find nothing left to commit.
    bool ready = true;
    for (std::size_t i = 0; ready && i < members_.size(); ++i) {
        SMember& m = members_[i];
        if (!m.file) continue;
        m.target = m.file->Target();
        m.temporary = m.file->TempPath();
        if (m.temporary.empty() || !m.file->Ready())
            ready = Fail(m.file->Error() ? m.file->Error().value() : EBADF, i);
    }
    if (ready)
        for (const SMember& m : members_)
            if (m.file) (void)::sync_file_range(m.file->Descriptor(), 0, 0, SYNC_FILE_RANGE_WRITE);
    for (std::size_t i = 0; ready && i < members_.size(); ++i)
        if (members_[i].file && StepFsync(members_[i].file->Descriptor()) != 0) ready = Fail(errno, i);
    for (std::size_t i = 0; ready && i < members_.size(); ++i) ready = Prepare(members_[i], i);
    if (!ready || !WriteRecords()) {
        Release();
        return false;
    }
    for (std::size_t i = 0; i < members_.size(); ++i) {
        SMember& m = members_[i];
        CallGroupRenameHook(i);
        int err = 0;
        if (fault_ && fault_(i)) err = EIO;
        if (!err && SaveMustFail(err) && !err) err = EIO;
        if (!err && m.remove)
            err = RemoveOld(m);
        else if (!err && StepRename(m.temporary.c_str(), m.target.c_str()) != 0)
            err = errno;
        if (err) {
            Fail(err, i);
            RollBack(i);
            Release();
            return false;
        }
        m.renamed = true;
    }
    for (const SRecord& r : records_) SyncFolderOf(r.folder / ".");
    for (SMember& m : members_) {
        // A moved source goes once its file stands under the target's name; a written temporary too.
        struct stat source {};
        struct stat target {};
        if (!m.source.empty() && Lstat(m.source, source) && Lstat(m.target, target) &&
            SameFile(source, target)) {
            StepUnlink(m.source.c_str());
            SyncFolderOf(m.source);
        }
        // The written temporary's name is the target's now.
        if (m.file) m.file->Release();
    }
    Release();
    return true;
}

int CFileGroupCommit::RemoveOld(const SMember& m) {
    if (m.aside.empty()) return 0;
    // Only the file the group kept aside goes: another one put at the name since is not the group's.
    struct stat target {};
    struct stat aside {};
    if (!Lstat(m.target, target)) return errno == ENOENT ? 0 : errno;
    if (!Lstat(m.aside, aside) || !SameFile(target, aside)) return ESTALE;
    return StepUnlink(m.target.c_str()) == 0 ? 0 : errno;
}

void CFileGroupCommit::RollBack(std::size_t renamed) {
    // Each renamed file gets its temporary name back before its old file returns, so that a kill on the
    // way leaves a complete record whose temporaries are all there: the next reader rolls the whole group
    // forward. The record goes (in Release) only when every old file stands again.
    for (std::size_t i = 0; i < renamed; ++i) {
        SMember& m = members_[i];
        if (m.remove) {
            // The old file comes back under its name; its second name goes with the group's names.
            if (m.aside.empty() || StepLink(m.aside.c_str(), m.target.c_str()) == 0 || errno == EEXIST)
                m.renamed = false;
            continue;
        }
        if (StepLink(m.target.c_str(), m.temporary.c_str()) != 0) continue;
        const bool back = m.aside.empty() ? StepUnlink(m.target.c_str()) == 0
                                          : StepRename(m.aside.c_str(), m.target.c_str()) == 0;
        if (back) {
            m.aside.clear();
            m.renamed = false;
        }
    }
}

void CFileGroupCommit::Release() {
    bool some = false, all = !members_.empty();
    for (const SMember& m : members_) {
        some = some || m.renamed;
        all = all && m.renamed;
    }
    // A group left partly in place (an old file could not come back) keeps its record and every name
    // it holds: the next reader rolls it forward whole.
    const bool keep = some && !all;
    if (all) {
        // The whole group stands: the old files kept aside and the names reserved for removed files go
        // before the record, so that a kill meanwhile leaves a record the next reader finishes clearing.
        for (SMember& m : members_) {
            if (!m.aside.empty()) StepUnlink(m.aside.c_str());
            m.aside.clear();
            if (m.remove && !m.temporary.empty()) StepUnlink(m.temporary.c_str());
            if (m.remove) m.temporary.clear();
        }
        // The first member's name last: readers of the group look there first.
        for (SRecord& r : records_) std::reverse(r.names.begin(), r.names.end());
    }
    for (SRecord& r : records_) {
        if (!keep) {
            for (const fs::path& name : r.names) StepUnlink(name.c_str());
            if (!r.temporary.empty()) StepUnlink(r.temporary.c_str());
            // After a rollback the record must be gone for good before the temporaries it names go, or
            // a crash would roll the group forward after all. Once the whole group stands, a record a
            // crash brings back finds nothing left to rename and only clears the old files away.
            if (!all) SyncFolderOf(r.folder / ".");
        }
        if (r.fd >= 0) ::close(r.fd);
    }
    records_.clear();
    for (SMember& m : members_) {
        if (keep) {
            // The record names the written temporaries: they stay for the next reader, not with their files
            // (which may be gone before this commit is).
            if (m.file) m.file->Release();
            m.file = nullptr;
        } else {
            if (!m.aside.empty()) StepUnlink(m.aside.c_str());
            // A written temporary stays with its atomic file, which removes it.
            if ((m.remove || (!m.renamed && !m.file)) && !m.temporary.empty())
                StepUnlink(m.temporary.c_str());
        }
        m.aside.clear();
        m.temporary.clear();
        if (m.lock >= 0) ::close(m.lock);
        m.lock = -1;
    }
}

// --- settling what a dead process left ----------------------------------------------------------------

fs::path GroupCommitRecordOf(const fs::path& target) {
    return FolderOf(target) / RecordName(target.filename().string());
}

int FinishGroupCommit(const fs::path& target, bool wait) {
    const fs::path record = GroupCommitRecordOf(target);
    for (int attempt = 0; attempt < 8; ++attempt) {
        const int fd = ::open(record.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return errno == ENOENT ? 0 : errno;
        if (::flock(fd, wait ? LOCK_EX : LOCK_EX | LOCK_NB) != 0) {
            const int err = errno;
            ::close(fd);
            if (err == EINTR) continue;
            return err == EWOULDBLOCK ? EBUSY : err;
        }
        // The record may have been settled and removed while the lock was awaited.
        struct stat st {};
        if (!Names(record, fd) || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            continue;
        }
        const int result = Settle(FolderOf(target), record, fd);
        ::close(fd);
        return result;
    }
    return EBUSY;
}

void FinishInterruptedSaves(const fs::path& file) {
    RemoveStaleTemporaries(SaveTargetOf(file));
}

std::size_t FinishInterruptedSavesIn(const fs::path& folder,
                                     const std::function<bool(const std::string&)>& ours) {
    // Every name a save leaves names its target: ".TARGET.commit", ".TARGET.tmp-XXXXXX" and that with
    // ".old". The targets they name are settled together, so that one listing serves them all.
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() < 2 || name[0] != '.') continue;
        std::string target;
        if (name.ends_with(".commit")) {
            target = name.substr(1, name.size() - 1 - std::string_view(".commit").size());
        } else {
            std::string_view rest(name);
            if (rest.ends_with(kAsideSuffix)) rest.remove_suffix(kAsideSuffix.size());
            constexpr std::string_view kTemporary = ".tmp-";
            if (rest.size() < 1 + kTemporary.size() + kRandomLength) continue;
            const std::size_t mark = rest.size() - kRandomLength - kTemporary.size();
            if (rest.substr(mark, kTemporary.size()) != kTemporary) continue;
            target = std::string(rest.substr(1, mark - 1));
        }
        if (IsPlainName(target) && ours(target) &&
            std::find(names.begin(), names.end(), target) == names.end())
            names.push_back(target);
    }
    std::vector<fs::path> targets;
    targets.reserve(names.size());
    for (const std::string& name : names) targets.push_back(folder / name);
    if (targets.empty()) return 0;
    return RemoveStaleTemporaries(targets);
}

}  // namespace Orlo
