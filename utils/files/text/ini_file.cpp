/*
 * Loads INI text into a property tree and answers lookups from it. Load turns the file's bytes
 * into LF-ended UTF-8 text and parses that, so Value compares names and returns text in UTF-8. The
 * object owns its tree and copies it in full, so copies share nothing.
 */
#include "utils/files/text/ini_file.h"

#include <boost/property_tree/ini_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include <filesystem>
#include <sstream>

#include "utils/files/path_lookup.h"
#include "utils/files/text/encoding.h"
#include "utils/files/text/text_mode.h"

namespace Orlo {

// Each constructor allocates a tree and no move is declared, so tree_ is never null and the other
// methods use it unchecked.
CIniFile::CIniFile() : tree_(std::make_unique<boost::property_tree::ptree>()) {}
CIniFile::CIniFile(const CIniFile& other)
    : tree_(std::make_unique<boost::property_tree::ptree>(*other.tree_)), error_(other.error_) {}
CIniFile& CIniFile::operator=(const CIniFile& other) {
    if (this != &other) {
        *tree_ = *other.tree_;
        error_ = other.error_;
    }
    return *this;
}
CIniFile::~CIniFile() = default;

bool CIniFile::Load(const std::string& name) {
    std::filesystem::path file(name);
    file.replace_extension(".ini");
    file = ResolveExistingPath(file);

    std::ostringstream bytes;
    TextModeIfstream in(file);
    if (in.is_open()) bytes << in.rdbuf();
    if (!in.is_open() || in.bad()) {
        error_ = "cannot open file";
        return false;
    }
    // Settings written on Windows may hold code-page text; the tree holds UTF-8.
    std::istringstream text(StoredTextToUtf8(bytes.str()));
    try {
        // A parse error leaves by exception, so the text is parsed into a local tree and swapped
        // in only when complete.
        boost::property_tree::ptree loaded;
        boost::property_tree::ini_parser::read_ini(text, loaded);
        tree_->swap(loaded);
    } catch (const boost::property_tree::ini_parser_error& error) {
        error_ = error.message();
        return false;
    }
    error_.clear();
    return true;
}

bool CIniFile::Value(std::string& value, const std::string& section, const std::string& key) const {
    // Names are compared one by one instead of through a tree path, where a dot would separate
    // levels: a key "a.b" is found as written.
    for (const auto& [sectionName, keys] : *tree_) {
        if (sectionName != section) continue;
        for (const auto& [keyName, entry] : keys) {
            if (keyName != key) continue;
            value = entry.data();
            return true;
        }
        return false;
    }
    return false;
}

}  // namespace Orlo
