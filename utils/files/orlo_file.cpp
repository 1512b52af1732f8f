// File and folder helpers of the suite.

#include "utils/files/orlo_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "utils/core/chelper.h"
#include "utils/core/orlo_error.h"
#include "utils/core/std_regex.h"
#include "utils/core/units/number_text.h"
#include "utils/files/orlo_file_p.h"
#include "utils/files/path_lookup.h"
#include "utils/files/stored_path.h"

namespace fs = std::filesystem;

namespace Orlo {

namespace {

const char kSource[] = "orlo_file";
// Size, terminator included, that fnsplit and fnmerge assume for their text buffers, so at most
// 259 characters come out; SanitizeName uses the same number as its length limit.
constexpr int kMaxPath = 260;

[[noreturn]] void Fail(int code, const std::string& message) {
    throw CError(code, message, 3, kSource);
}

// The error number is folded into the code, so a caller can get it back: EACCES (13) leaves as
// -1613 and EEXIST (17) as -1617.
[[noreturn]] void FailWithErrno(const std::string& what, const fs::path& path, int error) {
    Fail(-1600 - error, what + ": " + path.string() + ": " + std::generic_category().message(error));
}

/// Runs the body of a public call: failures of the file-system layer leave as CError with -1600 minus
/// the system's error number (the code the project container gives them), any other foreign error with
/// -1600.
template <typename Body>
decltype(auto) FileSystemEdge(Body&& body) {
    return AsCErrorWithErrno(-1600, 3, kSource, std::forward<Body>(body));
}

fs::path CurrentFolder() {
    std::error_code ec;
    fs::path current = fs::current_path(ec);
    if (ec) FailWithErrno("Cannot read the current folder", ".", ec.value());
    return current;
}

// A given checker decides alone and the disk is not looked at. Without one the entry itself is
// tested, not what a link points to, so a dangling link still counts as a taken name.
bool Exists(const fs::path& p, const IExists* checker) {
    if (checker) return checker->_exists(p);
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
}

// The current folder belongs to the whole process, so a change here also moves the relative paths
// of every other thread.
void ChangeTo(const fs::path& folder) {
    std::error_code ec;
    fs::current_path(folder, ec);
    if (ec) Fail(-1600, "Cannot change the current folder to: " + folder.string());
}

// The private folder that holds the work folders: made 0700 when missing; an existing one must be a real
// folder (not a link) owned by this user, and is closed to others.
void MakePrivateFolder(const fs::path& folder) {
    // Only the parents are made with the usual permissions. The last folder goes through mkdir, so
    // that it has mode 0700 from its first moment; a name that already exists is not an error yet
    // and is judged by the checks below.
    if (folder.has_parent_path()) fs::create_directories(folder.parent_path());
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) FailWithErrno("tempdir", folder, errno);
    struct stat st {};
    // lstat looks at the entry itself, so a link fails the S_ISDIR test. This has to come before
    // the chmod below, which would follow a link and change the folder behind it.
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        FailWithErrno("tempdir: not a private folder", folder, EACCES);
    if ((st.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0)
        FailWithErrno("tempdir", folder, errno);
}

// Copies at most size-1 characters and terminates.
void CopyOut(char* out, std::size_t size, const std::string& text) {
    // A null buffer is skipped, which lets callers of fnsplit pass null for the parts they don't
    // want.
    if (!out || size == 0) return;
    const std::size_t n = std::min(text.size(), size - 1);
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

// "(N)" at the end of a stem: the base before the last " (" and N.
bool SplitNumberedTail(const std::string& base, std::string& head, long& number) {
    // The shortest tail is " (1)", hence the 4. For "survey (12)" the blank is at 6 and the size
    // is 11, so the digits are the 11 - 6 - 3 = 2 characters from index 8, the head is "survey"
    // and the number 12. More than nine digits are taken as part of the name, which keeps the
    // value within a 32-bit long. On false the outputs are left as they were.
    if (base.size() < 4 || base.back() != ')') return false;
    const auto open = base.rfind(" (");
    if (open == std::string::npos) return false;
    const std::string digits = base.substr(open + 2, base.size() - open - 3);
    if (digits.empty() || digits.size() > 9 || !std::all_of(digits.begin(), digits.end(), [](char c) {
            return std::isdigit(static_cast<unsigned char>(c));
        })) {
        return false;
    }
    head = base.substr(0, open);
    number = static_cast<long>(NumberText::ToInteger(digits));
    return true;
}

/// The highest number n from 2 to `last` of the names base (n)suffix in base's folder, 0 when there is
/// none, read from one listing of the folder: the names of a busy folder are found in one pass instead
/// of one look-up for each of the 998 numbers. Nothing when the folder cannot be listed.
std::optional<long> HighestListedNumber(const fs::path& base, const std::string& suffix, long last) {
    const std::string stem = base.filename().string();
    if (stem.empty()) return std::nullopt;
    const fs::path folder = base.has_parent_path() ? base.parent_path() : fs::path(".");
    const std::string prefix = stem + " (";
    const std::string ending = ")" + suffix;
    std::error_code ec;
    long highest = 0;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // The size test asks for at least one character between the two ends, so they can't
        // overlap and the substr below can't underflow. With prefix "a (" and ending ").dt1", "a
        // (5).dt1" has 9 characters against 3 + 5, which leaves the single digit "5".
        if (name.size() <= prefix.size() + ending.size() || name.compare(0, prefix.size(), prefix) != 0 ||
            name.compare(name.size() - ending.size(), ending.size(), ending) != 0)
            continue;
        const std::string digits = name.substr(prefix.size(), name.size() - prefix.size() - ending.size());
        // Four digits or more lie beyond the 999 that next_item_name passes as the last number,
        // and dropping them here also keeps strtol from overflowing.
        if (digits.size() > 3 || !std::all_of(digits.begin(), digits.end(), [](char c) {
                return std::isdigit(static_cast<unsigned char>(c));
            }))
            continue;
        const long n = std::strtol(digits.c_str(), nullptr, 10);
        // Only the exact spelling the numbering writes counts ("(07)" is another name).
        if (n >= 2 && n <= last && NumberText::Integer(n) == digits) highest = std::max(highest, n);
    }
    // A listing that broke off may have missed the highest number, so a partial result is not
    // returned; next_item_name then probes the names one by one.
    if (ec) return std::nullopt;
    return highest;
}

}  // namespace

// ------------------------------------------------------------------------------------------------- names

bool cfile::SanitizeName(std::string& name, bool allow_device_names) {
    // The name is changed in place, and stays changed when the result is false. Trimming comes
    // first, so that blanks around a device name or a lone dot can't hide it from the tests below.
    name = CStr::Trim(name, " \r\t\n");
    for (char& c : name) {
        const unsigned char u = static_cast<unsigned char>(c);
        // The unsigned copy keeps bytes of 128 and above, such as those of UTF-8 letters, from
        // looking like control characters. "a:b?" becomes "a_b_".
        if (u < 32 || std::strchr("<>:\"/\\|?*", c)) c = '_';
    }
    if (name == "." || name == "..") return false;  // these name folders, never an item
    if (!allow_device_names) {
        const std::string l = CStr::ToLower(name);
        // Only the bare device names are refused, in upper or lower case: "con" and "COM1" fail,
        // while "con.txt", "com0" and "com10" pass.
        if (l.size() == 3 && (l == "con" || l == "prn" || l == "aux" || l == "nul")) return false;
        if (l.size() == 4 && (l.compare(0, 3, "com") == 0 || l.compare(0, 3, "lpt") == 0) && l[3] >= '1' &&
            l[3] <= '9') {
            return false;
        }
    }
    // Names of up to 260 bytes stay whole; a longer one is cut to 258.
    if (name.size() > static_cast<std::size_t>(kMaxPath)) name.resize(kMaxPath - 2);
    return true;
}

bool cfile::IsLegalFilename(const std::string& name, bool relaxed) {
    if (name.find_first_of("<>:\"/\\|*") != std::string::npos) return false;
    if (name == "." || name == "..") return false;
    // The relaxed form accepts a question mark among the first four characters and skips the
    // reserved words below. For a name shorter than four characters find returns npos, so it
    // passes.
    if (relaxed) return name.find('?', 4) == std::string::npos;
    static const char* const reserved[] = {"con", "prn", "aux", "nul", "com", "lpt"};
    for (const char* r : reserved) {
        if (name == r) return false;
    }
    return name.find('?') == std::string::npos;
}

std::string cfile::SingleFolderFromPath(const std::string& text) {
    std::string out = text;
    std::replace_if(
        out.begin(), out.end(), [](char c) { return c == '/' || c == '\\'; }, '_');
    return out;
}

bool cfile::IsImage(const char* name) {
    // The expression is built once, on the first call. regex_match must cover the whole name, so
    // "a.png.txt" is no image, while "A.PNG" is one because case is ignored.
    static const std::regex image(".*\\.(bmp|png|gif|jpg|jpeg|tif|tiff)", std::regex::icase);
    return name && std::regex_match(name, image);
}

void cfile::RemoveWhitespacesFromFileName(fs::path& path, bool trailing, bool leading) {
    std::string name = path.filename().string();
    // Line breaks are stripped only from the end; at the front only blanks and tabs go. The folder
    // part of the path is kept as it is.
    if (trailing) name = CStr::TrimRight(name, "\n\r \t");
    if (leading) name = CStr::TrimLeft(name, " \t");
    path = path.parent_path() / name;
}

void cfile::fnsplit(const char* path, char* drive, char* folder, char* name, char* extension) {
    // Every output is emptied first, so a null path or an absent part gives an empty text and not
    // old buffer content. The drive buffer must hold 3 characters, the others kMaxPath.
    CopyOut(drive, 3, "");
    CopyOut(folder, kMaxPath, "");
    CopyOut(name, kMaxPath, "");
    CopyOut(extension, kMaxPath, "");
    if (!path) return;
    std::string rest(path, strnlen(path, kMaxPath - 1));
    if (rest.size() >= 2 && rest[1] == ':') {
        CopyOut(drive, 3, rest.substr(0, 2));
        rest.erase(0, 2);
    }
    // A folder is split off only when there are two backslashes or more. "C:\data\a.dt1" gives
    // "C:", "\data", "a" and "dt1". In "C:\a.dt1" the single backslash stays with the name, "\a",
    // and fnmerge puts both paths together again as they were.
    if (std::count(rest.begin(), rest.end(), '\\') >= 2) {
        const auto last = rest.rfind('\\');
        CopyOut(folder, kMaxPath, rest.substr(0, last));
        rest.erase(0, last + 1);
    }
    const auto dot = rest.rfind('.');
    if (dot == std::string::npos) {
        CopyOut(name, kMaxPath, rest);
    } else {
        CopyOut(name, kMaxPath, rest.substr(0, dot));
        CopyOut(extension, kMaxPath, rest.substr(dot + 1));
    }
}

void cfile::fnmerge(char* output, const char* drive, const char* folder, const char* name,
                    const char* extension) {
    std::string out;
    // A drive without a colon as its second character is left out. The separator after the folder
    // and the dot before the extension are added only where they are missing, so parts with or
    // without them give the same path.
    if (drive && drive[0] && drive[1] == ':') out = drive;
    if (folder && *folder) {
        out += folder;
        if (out.back() != '\\') out += '\\';
    }
    if (name && *name) out += name;
    if (extension && *extension) {
        if (extension[0] != '.') out += '.';
        out += extension;
    }
    CopyOut(output, kMaxPath, out);
}

// ------------------------------------------------------------------------------------ folders we know

namespace Detail {

std::string RandomWorkName() {
    unsigned char bytes[8];
    std::size_t got = 0;
    // getrandom may be interrupted by a signal or deliver fewer bytes than asked for, so the loop
    // goes on until all 8 are filled.
    while (got < sizeof bytes) {
        const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            FailWithErrno("tempdir: no random source", "getrandom", errno);
        }
        got += static_cast<std::size_t>(n);
    }
    static const char hex[] = "0123456789abcdef";
    std::string name;
    for (int i = 0; i < 16; ++i) {
        if (i > 0 && i % 4 == 0) name += '-';
        const unsigned char b = bytes[i / 2];
        // Each byte gives two digits, the high half first: 0x3f is written as "3f". The 8 bytes
        // make 16 digits in four groups joined by dashes, 19 characters in all.
        name += hex[i % 2 == 0 ? b >> 4 : b & 15];
    }
    return name;
}

fs::path WorkFolderBase(const fs::path& sub_folder, bool create) {
    return FileSystemEdge([&]() -> fs::path {
        fs::path base = fs::temp_directory_path();
        // Without a sub-folder the system's temporary folder itself is the base; it is shared with
        // others, so its permissions are not touched. With create false nothing is made, and the
        // returned base may not exist.
        if (!sub_folder.empty()) {
            base /= sub_folder;
            if (create) MakePrivateFolder(base);
        }
        return base;
    });
}

}  // namespace Detail

fs::path cfile::tempdir(const fs::path& sub_folder, bool create) {
    const fs::path base = Detail::WorkFolderBase(sub_folder, create);
    return FileSystemEdge([&]() -> fs::path {
        for (int attempt = 0; attempt < 100; ++attempt) {
            const fs::path candidate = base / Detail::RandomWorkName();
            // Without create the name is only unused at this moment. Nothing reserves it, so the
            // caller has to cope with somebody else taking it first.
            if (!create) {
                if (!Exists(candidate, nullptr)) return candidate;
                continue;
            }
            // mkdir is atomic and fails on an existing name, so the folder is always new and always ours.
            if (::mkdir(candidate.c_str(), 0700) == 0) return candidate;
            // Only a name collision is worth another try with a new random name. Any other error,
            // such as a missing base or a full disk, would come back on all 100 attempts.
            if (errno != EEXIST) FailWithErrno("tempdir", candidate, errno);
        }
        FailWithErrno("tempdir: no free name", base, EEXIST);
    });
}

fs::path cfile::app_shared_data_dir() {
    fs::path dir;
    // A relative XDG_CONFIG_HOME is ignored, as the XDG rules ask, and HOME is used instead. The
    // result is empty when neither helps or the folder can't be made, so callers must test for
    // that.
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config == '/') {
        dir = config;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        dir = fs::path(home) / ".config";
    } else {
        return {};
    }
    std::error_code ec;
    fs::create_directories(dir, ec);
    return ec ? fs::path() : dir;
}

fs::path cfile::document_save_dir() {
    const char* home = std::getenv("HOME");
    if (!home || !*home) return {};
    // The XDG user-folder file names the documents folder, usually as "$HOME/Documents".
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const fs::path dirs =
        (config && *config == '/' ? fs::path(config) : fs::path(home) / ".config") / "user-dirs.dirs";
    std::ifstream in(dirs);
    for (std::string line; std::getline(in, line);) {
        const std::string key = "XDG_DOCUMENTS_DIR=";
        if (line.compare(0, key.size(), key) != 0) continue;
        std::string value = CStr::Trim(line.substr(key.size()), "\"");
        // With HOME as /home/u, the value "$HOME/Papers" becomes /home/u/Papers. A value that is
        // still not absolute is passed over and the search goes on with the next line.
        if (value.compare(0, 5, "$HOME") == 0) value = std::string(home) + value.substr(5);
        if (!value.empty() && value[0] == '/') return value;
    }
    // Reached also when the file is missing, since getline then fails at once. The folder is
    // neither created nor checked here.
    return fs::path(home) / "Documents";
}

std::string cfile::cwd_and_cd(const std::string& folder) {
    return FileSystemEdge([&]() -> std::string {
        // The old folder is read before the change. If the change fails, the exception leaves with
        // the current folder as it was.
        const std::string old = CurrentFolder().string();
        ChangeTo(folder);
        return old;
    });
}

change_directory::change_directory(const fs::path& folder) : old_(CurrentFolder()) {
    // If this throws, the destructor doesn't run, and it needn't: the current folder has not
    // changed.
    ChangeTo(folder);
}

change_directory::~change_directory() {
    std::error_code ec;
    fs::current_path(old_, ec);  // a destructor cannot report; the folder it restores existed when stored
}

// ----------------------------------------------------------------------------------------- unique names

fs::path cfile::next_item_name(const fs::path& wanted, const IExists* checker, NEXT_ITEM_STRATEGY strategy) {
    return FileSystemEdge([&]() -> fs::path {
        // The other strategies are done as soon as the wanted name is free. NIS_AFTER_HIGHEST
        // can't stop here, because a free plain name must still go behind the numbers already in
        // use.
        if (strategy != NIS_AFTER_HIGHEST && !Exists(wanted, checker)) return wanted;
        std::string base;
        std::string suffix;
        if (wanted.has_extension()) {
            base = (wanted.parent_path() / wanted.stem()).string();
            suffix = wanted.extension().string();
        } else {
            base = wanted.string();
        }
        // A name that already carries a number goes on with that numbering.
        long counter = 0;
        std::string head;
        long tail = 0;
        // For "survey (3).dt1" the base becomes "survey", the tail 3 and the suffix ".dt1", so the
        // next name is "survey (4).dt1" and not "survey (3) (1).dt1".
        const bool numberedTail = SplitNumberedTail(base, head, tail);
        if (numberedTail) base = head;
        auto numbered = [&](long n) { return fs::path(base + " (" + NumberText::Integer(n) + ")" + suffix); };
        const long kLast = 999;

        fs::path candidate;
        if (strategy == NIS_AFTER_HIGHEST && numberedTail && tail >= 1) {
            // The first free name from the wanted number on, so a free "survey (3).dt1" stays as it is
            // (never the plain "survey.dt1"); from number 1 the plain name is tried first.
            counter = tail == 1 ? 0 : tail;
            candidate = tail == 1 ? fs::path(base + suffix) : numbered(tail);
        } else if (strategy == NIS_AFTER_HIGHEST) {
            // Without a checker the file system decides: its folder is listed once.
            const std::optional<long> listed =
                checker ? std::nullopt : HighestListedNumber(base, suffix, kLast);
            // Number 999 in use ends the search, even when lower numbers are free, since this
            // strategy never fills gaps. The listing gives 0 when no number from 2 on is in use,
            // and the name is then formed in the last branch below.
            if (listed ? *listed == kLast : Exists(numbered(kLast), checker))
                Fail(-1900, "No more unique files can be added.");
            long n = kLast - 1;
            if (listed)
                n = *listed;
            else
                while (n >= 2 && !Exists(numbered(n), checker)) --n;
            // The candidate starts at the highest number in use and the loop at the end steps past
            // it: with 7 as the highest, "(7)" is taken and "(8)" is returned. With no numbers the
            // plain name is tried and, as the counter starts at 1, "(2)" comes next.
            if (n >= 2) {
                counter = n;
                candidate = numbered(n);
            } else {
                counter = 1;
                candidate = fs::path(base + suffix);
            }
        } else {
            // Here a wanted name without a number has tail 0, so the first numbered name is "(1)",
            // where the branch above starts with "(2)".
            counter = tail;
            candidate = wanted;
        }
        // The candidate and the counter must match on entry, because each round builds the
        // following name from the counter. The counter only rises, so the loop ends at 999 at the
        // latest.
        while (Exists(candidate, checker)) {
            if (++counter > kLast) Fail(-1900, "No more unique files can be added.");
            candidate = numbered(counter);
        }
        return candidate;
    });
}

bool cfile::FixName(fs::path& path, const IExists* checker, CopyBehaviour behaviour) {
    return FileSystemEdge([&]() -> bool {
        switch (behaviour) {
            case CB_DONT_OVERWRITE:
                return !Exists(path, nullptr);
            case CB_RENAME_NEW:
                try {
                    path = next_item_name(path, checker, NIS_AFTER_HIGHEST);
                } catch (const CError&) {
                    return false;
                }
                return true;
            default:
                return true;
        }
    });
}

// ---------------------------------------------------------------------------------------------- copies

bool cfile::chmod(const fs::path& path, int mode) {
    std::error_code ec;
    if (!fs::exists(path, ec)) return true;
    const fs::perms writable = fs::perms::owner_write;
    const fs::perms all_write = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    // Only bit 128 of the mode counts. With it the owner may write; without it, as with the 256
    // that Backup passes, owner, group and others all lose the right to write. A missing path was
    // reported as success above.
    if (mode & 128) {
        fs::permissions(path, writable, fs::perm_options::add, ec);
    } else {
        fs::permissions(path, all_write, fs::perm_options::remove, ec);
    }
    return !ec;
}

fs::path cfile::copy_file(const fs::path& source_given, const fs::path& target, const IExists* checker,
                          CopyBehaviour behaviour, bool remove_source, bool make_writable) {
    return FileSystemEdge([&]() -> fs::path {
        const fs::path source = ResolveExistingPath(source_given);
        if (!fs::exists(source)) Fail(-1600, "File does not exist: " + source_given.string());
        fs::path folder;
        fs::path name;
        if (fs::is_directory(target)) {
            folder = target;
        } else {
            name = target.filename();
            folder = target.parent_path();
            if (folder.empty()) folder = ".";
        }
        if (!fs::exists(folder)) Fail(-1600, "Target folder does not exist: " + folder.string());
        fs::path copy = folder / (name.empty() ? source.filename() : name);
        // An empty result means that the name was refused and nothing was copied; it is not an
        // exception, so callers that care must test for it.
        if (!FixName(copy, checker, behaviour)) return {};

        std::error_code same_ec;
        // If the target doesn't exist, the error goes into same_ec and the answer is false, so the
        // copy goes ahead. When both are the same file the function returns early, and
        // remove_source is not honoured, as that would delete the only copy.
        if (fs::equivalent(source, copy, same_ec)) {
            // A file copied onto itself: removing the "old" target would destroy the source.
            if (make_writable) chmod(copy, 128);
            return copy;
        }
        try {
            // The old entry is removed instead of written into, so a link at the target is
            // replaced and the file it points to keeps its content.
            if (behaviour == CB_OVERWRITE && Exists(copy, nullptr)) {
                chmod(copy, 128);
                fs::remove(copy);
            }
            fs::copy_file(source, copy, fs::copy_options::overwrite_existing);
        } catch (const fs::filesystem_error& e) {
            if (e.code() == std::errc::filename_too_long) Fail(-1600, "Destination path too long");
            Fail(-1600, "Access Denied: " + copy.string());
        }
        if (make_writable) chmod(copy, 128);
        // The source goes last, once the copy is complete. If removing it fails, both files exist
        // and the error is thrown.
        if (remove_source) fs::remove(source);
        return copy;
    });
}

std::uint64_t cfile::copy_dir(const fs::path& source, const fs::path& target, bool make_writable,
                              std::list<fs::path>* copies) {
    return FileSystemEdge([&]() -> std::uint64_t {
        if (!fs::is_directory(source)) Fail(-1600, "Source does not exist, or is not a directory");
        std::error_code ec;
        if (!fs::exists(target)) {
            fs::create_directories(target, ec);
            if (ec || !fs::is_directory(target)) Fail(-1600, "Could not create destination directory");
        }
        std::uint64_t count = 0;
        for (const auto& entry : fs::directory_iterator(source)) {
            const fs::path to = target / entry.path().filename();
            if (entry.is_directory()) {
                try {
                    // Folders are not counted themselves, only the files in them. Each level that
                    // an error passes through puts its own "Error in recursive copy" in front, so
                    // the text shows how deep it happened.
                    count += copy_dir(entry.path(), to, make_writable, copies);
                } catch (const CError& e) {
                    Fail(-1600, std::string("Error in recursive copy: ") + e.what());
                }
                continue;
            }
            fs::copy_file(entry.path(), to);  // an existing file there is an error that passes through
            // The list holds the new paths without their first component: "out/a/b.dt1" is stored
            // as "a/b.dt1", and an absolute "/srv/b.dt1" as "srv/b.dt1".
            if (copies) copies->push_back(RemovePrefixFromPath(to, *to.begin()));
            if (make_writable) chmod(to, 128);
            ++count;
        }
        return count;
    });
}

namespace {
fs::path BackupPath(const fs::path& file, const std::string& suffix) {
    fs::path backup = file;
    // The suffix goes behind the existing extension: "a.dt1" with ".bak" gives "a.dt1.bak", so
    // files that differ only in their extension get separate backups.
    backup.replace_extension(file.extension().string() + suffix);
    return backup;
}
}  // namespace

bool cfile::Backup(const fs::path& file, const std::string& suffix, CopyBehaviour behaviour) {
    return FileSystemEdge([&]() -> bool {
        const fs::path backup = BackupPath(file, suffix);
        copy_file(file, backup, nullptr, behaviour, false, false);
        // copy_file's result is not used. If a backup was already there and must not be
        // overwritten, the old one stays and counts as success.
        if (!fs::exists(backup)) return false;
        return chmod(backup, 256);
    });
}

bool cfile::Restore(const fs::path& file, const std::string& suffix) {
    return FileSystemEdge([&]() -> bool {
        const fs::path backup = ResolveExistingPath(BackupPath(file, suffix));
        if (!fs::exists(backup)) return false;
        // The copy takes over the backup's permissions, and Backup removed the right to write, so
        // the restored file has to be made writable. The backup itself stays in place.
        copy_file(backup, file, nullptr, CB_OVERWRITE, false, true);
        return true;
    });
}

bool cfile::Delete(const fs::path& path) {
    return FileSystemEdge([&]() -> bool {
        const fs::file_status st = fs::symlink_status(path);
        if (!fs::exists(st)) return false;
        if (!fs::is_directory(st)) {
            // Permission changes follow links, so a link is left out here; otherwise the file it
            // points to would be changed. Removing it takes away the link alone.
            if (!fs::is_symlink(st)) fs::permissions(path, fs::perms::owner_write, fs::perm_options::add);
            return fs::remove(path);
        }
        // Every real folder is opened for writing so that its entries can go; links are never followed, so
        // nothing outside the tree is touched.
        fs::permissions(path, fs::perms::owner_all, fs::perm_options::add);
        for (auto it = fs::recursive_directory_iterator(path); it != fs::recursive_directory_iterator();
             ++it) {
            const fs::file_status s = it->symlink_status();
            if (fs::is_directory(s)) {
                // The iterator opens a folder only on the next ++, so the rights must be added
                // now, before it tries to go in.
                fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add);
            } else if (fs::is_regular_file(s)) {
                fs::permissions(it->path(), fs::perms::owner_write, fs::perm_options::add);
            }
        }
        return fs::remove_all(path) > 0;
    });
}

bool cfile::RenameBase(const fs::path& file, const fs::path& new_stem) {
    return FileSystemEdge([&]() -> bool {
        if (!fs::exists(file)) return false;
        fs::path name = new_stem;
        // The file keeps its extension: "a.dt1" with the new stem "b" becomes "b.dt1" in the same
        // folder. An extension in new_stem is replaced.
        name.replace_extension(file.extension());
        const fs::path target = file.parent_path() / name;
        // Never over an existing file: a rename that would replace another item fails instead.
        if (::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return true;
        // These two errors mean that the kernel or the file system doesn't know RENAME_NOREPLACE,
        // and only then is the plain rename below used. All others, EEXIST among them, are a real
        // refusal.
        if (errno != EINVAL && errno != ENOSYS) return false;
        std::error_code ec;
        if (fs::exists(target)) return false;
        fs::rename(file, target, ec);
        return !ec;
    });
}

// ------------------------------------------------------------------------------------ finding, listing

fs::path cfile::RemovePrefixFromPath(const fs::path& path, const fs::path& prefix) {
    fs::path gathered;
    for (auto it = path.begin();; ++it) {
        // Whole components are compared, so "ab" is no prefix of "abc/x". An empty prefix matches
        // at once and returns the full path. The test stands before the end check so that a path
        // equal to its prefix also matches; it gives an empty rest, the same result as no match.
        if (gathered == prefix) {
            fs::path rest;
            for (; it != path.end(); ++it) rest /= *it;
            return rest;
        }
        if (it == path.end()) break;
        gathered /= *it;
    }
    return {};
}

std::string cfile::DecomposeLine(const std::string& line_path, std::string* first, std::string* second) {
    const std::vector<std::string> parts = StoredPathParts(line_path);
    if (second) second->clear();
    if (parts.empty()) return {};
    if (first) *first = parts[0];
    // For the parts "p", "l" and "a.dt1", first is "p", second is "l" and the result is "l/a.dt1",
    // so second is also part of the result. With two parts second stays empty. With none, first is
    // not touched.
    if (second && parts.size() >= 3) *second = parts[1];
    fs::path rest;
    for (std::size_t i = 1; i < parts.size(); ++i) rest /= parts[i];
    return rest.string();
}

std::uint64_t cfile::GetLikeFiles(const fs::path& file, std::list<fs::path>& files, const fs::path* prefix) {
    return FileSystemEdge([&]() -> std::uint64_t {
        fs::path folder = ".";
        fs::path listed;
        if (file.has_parent_path()) {
            folder = file.parent_path();
            // The prefix replaces the folder's name in the listed paths and is used only when file
            // has a folder part; a bare name is looked up in the current folder and listed without
            // one.
            listed = prefix ? *prefix : folder.filename();
        }
        if (!fs::is_directory(folder)) return 0;
        const std::string stem = file.stem().string();
        std::uint64_t count = 0;
        std::vector<fs::directory_entry> entries(fs::directory_iterator(folder), fs::directory_iterator{});
        // The order of a directory listing is unspecified, so the entries are sorted to give the
        // same list each time. Files inside a matching folder follow in the order the iterator
        // finds them.
        std::sort(entries.begin(), entries.end());
        for (const auto& e : entries) {
            if (!EqualsIgnoringAsciiCase(e.path().stem().string(), stem)) continue;
            if (e.is_regular_file()) {
                files.push_back(listed / e.path().filename());
                ++count;
            } else if (e.is_directory()) {
                for (const auto& f : fs::recursive_directory_iterator(e.path())) {
                    if (!f.is_regular_file()) continue;
                    // Taken relative to the searched folder, so the matching sub-folder stays in
                    // the path: for "data/survey.dt1", a file x in data/survey is listed as
                    // "data/survey/x".
                    files.push_back(listed / f.path().lexically_relative(folder));
                    ++count;
                }
            }
        }
        return count;
    });
}

fs::path cfile::FindFile(const fs::path& pattern) {
    return FileSystemEdge([&]() -> fs::path {
        const fs::path folder = pattern.parent_path();
        std::error_code ec;
        if (folder.empty() || !fs::is_directory(folder, ec)) return {};
        // The last component is a regular expression, not a shell wildcard: "a.*" matches every
        // name starting with "a", and a malformed one throws. Case counts, and the whole name must
        // match.
        const std::regex re(pattern.filename().string());
        std::vector<fs::path> names;
        for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path());
        // Sorting makes the choice among several matches fixed: the first in path order is
        // returned.
        std::sort(names.begin(), names.end());
        for (const auto& p : names) {
            if (std::regex_match(p.filename().string(), re)) return p;
        }
        return {};
    });
}

fs::path cfile::FindFileOfTypeInList(const std::list<fs::path>& files, const fs::path& extension) {
    return FileSystemEdge([&]() -> fs::path {
        for (const auto& f : files) {
            // The extension must include its dot, as in ".dt1", because that is how extension()
            // returns it. The first match in list order is taken, without a look at the disk.
            if (EqualsIgnoringAsciiCase(f.extension().string(), extension.string())) return f;
        }
        return {};
    });
}

}  // namespace Orlo
