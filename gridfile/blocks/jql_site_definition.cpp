/*
 * Reads a SiteDefinition element into plain fields, numbered comments and a job date, and takes
 * line and sequence numbers from data file names. Load passes over the children three times,
 * returning to the saved cursor position between passes, and leaves the cursor where it found it.
 * ParseFileName works on the name alone and opens no file.
 */
#include "gridfile/blocks/jql_site_definition.h"

#include <algorithm>
#include <cctype>

#include "gridfile/jql_xml_file.h"
#include "utils/core/chelper.h"
#include "utils/core/units/number_text.h"
#include "utils/files/stored_path.h"

namespace Orlo {

int CSiteDefinition::Load(CJQLXmlFile* file, std::string* messages) {
    std::string name;
    if (!file || file->GetNodeName(name) != 1 || name != "SiteDefinition") return 0;
    version = "version";
    file->GetNodeAttribute(version);
    int result = 1;
    file->PushPosition();

    if (file->GotoChildNode("") == 1) {
        do {
            // In a do-while loop, continue goes on to the condition, so the step to the next
            // sibling still happens for skipped nodes.
            if (file->GetFileHnd()->NodeType() != kXmlElement) continue;
            std::string field;
            // Comments and the creation record stay out of the fields, but Job goes in as text
            // besides being read for its date below.
            if (file->GetNodeName(field) != 1 || field == "Comment" || field == "CreatedBy") continue;
            std::string text;
            file->GetNodeText(text);
            if (!fields.emplace(field, text).second) result = 0;
        } while (file->GotoNextSibling() == 1);
    }

    file->GotoTopPosition();
    if (file->GotoChildNode("Comment") == 1) {
        do {
            std::string number = "number";
            file->GetNodeAttribute(number);
            const std::int64_t n = Orlo::NumberText::ToInteger(number);
            // The range check has to come before the resize, because the number read from the
            // document sets the vector's size.
            if (n < 1 || n > kMaxCommentNumber) {
                if (messages) *messages += "\nWarning: <Comment number=\"" + number + "\"> ignored.";
                continue;
            }
            std::string text;
            file->GetNodeText(text);
            // Gaps are filled with empty strings: a first comment numbered 5 makes five entries
            // with its text at index 4. A repeated number replaces the earlier text.
            if (comments.size() < static_cast<size_t>(n)) comments.resize(static_cast<size_t>(n));
            comments[static_cast<size_t>(n - 1)] = text;
        } while (file->GotoNextSibling("Comment") == 1);
    }

    file->GotoTopPosition();
    if (file->GotoChildNode("Job") == 1) {
        std::string date = "date", time = "time";
        file->GetNodeAttribute(date);
        file->GetNodeAttribute(time);
        const std::string joined = date + " " + time;
        // A date that does not parse is kept as its joined text, and jobDate then keeps its
        // previous value.
        SJqlDateTime parsed = SJqlDateTime::Parse(joined);
        jobDateValid = parsed.valid;
        if (parsed.valid) {
            jobDate = parsed;
            jobDateText.clear();
        } else {
            jobDateText = joined;
        }
    }
    file->GotoTopPosition();
    file->PopPosition();
    return result;
}

int CSiteDefinition::GetFieldString(const std::string& name, std::string& value) const {
    auto it = fields.find(name);
    if (it == fields.end()) return 0;
    value = it->second;
    return 1;
}

int CDataLineAndSequenceFileParams::ParseFileName(const std::string& path) {
    extension = CStr::ToUpper(StoredExtension(path));
    const std::string name = StoredFileName(path);
    title = CStr::ToUpper(name.substr(0, name.size() - extension.size()));
    if (extension == ".DT1" || extension == ".HD") {
        const size_t b = title.rfind('B'), c = title.rfind('C');
        if (b != std::string::npos && c != std::string::npos) {
            line = c < b ? Orlo::NumberText::ToInt32(title.substr(c + 1, b - c - 1)) : 0;
            sequence = Orlo::NumberText::ToInt32(title.substr(b + 1));
        }
    }
    if (line <= 0 && sequence <= 0) line = sequence = 1;
    return 1;
}

}  // namespace Orlo
