#pragma once
// Reading one INI file, such as the settings file beside a GPR line, and looking up a key in a section.

#include <boost/property_tree/ptree_fwd.hpp>

#include <memory>
#include <string>

namespace Orlo {

/// The sections and keys of one INI file, in file order.
class CIniFile {
public:
    CIniFile();
    CIniFile(const CIniFile& other);
    CIniFile& operator=(const CIniFile& other);
    ~CIniFile();

    /// Reads the file named `name` with its extension replaced by ".ini" (line1.dt1 -> line1.ini). A name
    /// that differs from the file on disk only in case is found too. On failure the reader's message (such
    /// as "cannot open file") is kept for ErrorMessage, the previous contents stay, and the result is false.
    bool Load(const std::string& name);
    /// The reader's message of the last failed Load; empty after a successful one.
    const std::string& ErrorMessage() const { return error_; }

    /// Copies the text of `key` in `section` (both case-sensitive) into value; false, with value
    /// untouched, when either is missing. An empty value is found too.
    bool Value(std::string& value, const std::string& section, const std::string& key) const;

private:
    std::unique_ptr<boost::property_tree::ptree> tree_;
    std::string error_;
};

}  // namespace Orlo
