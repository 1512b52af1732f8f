#pragma once
// The survey site as a grid file's SiteDefinition element describes it, and the line and sequence
// numbers that data file names carry.

#include <map>
#include <string>
#include <vector>

#include "gridfile/jql_date_time.h"

namespace Orlo {

class CJQLXmlFile;

/// Fields, numbered comments and job date of the SiteDefinition element.
class CSiteDefinition {
public:
    /// Comment numbers above this are skipped: a number is an array size, not something to allocate.
    static constexpr int kMaxCommentNumber = 10000;

    CSiteDefinition() = default;
    virtual ~CSiteDefinition() = default;

    /// Reads the SiteDefinition element at the cursor: 1 done; 0 when the cursor is elsewhere or a field
    /// name occurs twice (the first text is kept). Comments numbered outside 1 to kMaxCommentNumber are
    /// skipped with a warning appended to messages, when given.
    int Load(CJQLXmlFile* file, std::string* messages = nullptr);
    /// 1 and the field's text when the field exists, else 0 with value untouched.
    int GetFieldString(const std::string& name, std::string& value) const;

    std::string version;
    std::string jobDateText;
    bool jobDateValid = false;
    SJqlDateTime jobDate;
    std::vector<std::string> comments;
    std::map<std::string, std::string> fields;
};

/// The line and sequence numbers of a data file whose name follows the pattern <title>C<line>B<sequence>.
class CDataLineAndSequenceFileParams {
public:
    CDataLineAndSequenceFileParams() = default;
    virtual ~CDataLineAndSequenceFileParams() = default;

    /// Fills the four fields from a stored or native path; always 1.
    int ParseFileName(const std::string& path);

    int sequence = 0;
    int line = 0;
    std::string title;
    std::string extension;
};

}  // namespace Orlo
