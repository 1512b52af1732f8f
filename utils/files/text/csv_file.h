#pragma once
// Comma-separated text: cell formatters for single values, and a flat table file made of the tagged
// header, one line of column names and one line per row.

#include <any>
#include <cstdint>
#include <ios>
#include <list>
#include <memory>
#include <string>

#include "utils/files/text/file_header_v2.h"

namespace Orlo {

class CAtomicFile;
class TextModeIfstream;

/// A stream's state as the table and export files report it: 0 good, or-ed bits end of file 1,
/// failure 2, loss of integrity 4.
std::int32_t StreamStateOf(const std::ios& stream);

/// Cell formatters.
class CSV {
public:
    CSV() = default;
    CSV(const CSV&) = default;
    CSV& operator=(const CSV&) { return *this; }

    /// The text between double quotes; nothing inside is escaped.
    static std::string CsvItem(const char* text);
    static std::string CsvItem(const std::string& text);
    /// Precision 0: 19 significant digits in the general form; p > 0: fixed with p decimals.
    static std::string CsvItem(double value, std::uint32_t precision);
    static std::string CsvItem(long value);
    /// A long, a double (precision 0) or a text; any other kind (an int or a float too) gives "".
    static std::string CsvItem(const std::any& value);
};

/// One column of a table file: its name, the name of the value kind it holds ("double") and the decimals
/// of its floating-point values (0: the general 19-digit form).
struct SColumnInfo {
    std::string name;
    std::string type_name;
    std::uint32_t precision = 0;
};

/// A flat file of rows read one at a time.
template <class Key, class Row>
class IFlatFileDB {
public:
    IFlatFileDB() = default;
    IFlatFileDB(const IFlatFileDB&) {}
    IFlatFileDB& operator=(const IFlatFileDB&) { return *this; }
    virtual ~IFlatFileDB() = default;
    virtual std::int32_t Open(const Key& key) = 0;
    /// Closes the file; the result says whether it was written and put in place (0) or not.
    virtual std::int32_t Close() = 0;
    virtual const Row& ReadRow() const = 0;
};

using CsvRow = std::list<std::any>;

/// A table file. Results are stream states: 0 good, or-ed bits end of file 1, failure 2, loss of
/// integrity 4. A written file replaces the old one only when it was written and closed without error.
class CSVFileDB : public FileHeaderV2, public IFlatFileDB<std::string, CsvRow> {
public:
    static constexpr int _buf_size = 4096;

    CSVFileDB();
    CSVFileDB(const CSVFileDB&) = delete;
    CSVFileDB& operator=(const CSVFileDB&) = delete;
    ~CSVFileDB() override;

    /// Starts a new file: the tagged header ("WPT@@@") when asked for, then the column-name line (the
    /// columns' names when `names` is empty).
    std::int32_t Create(const std::string& path, bool header, const std::list<SColumnInfo>& columns,
                        std::list<std::string> names);
    std::int32_t AppendRow(const CsvRow& row) const;
    /// A value whose kind differs from its column's type name is written "N/A".
    static std::string AssembleRow(const CsvRow& row, const std::list<SColumnInfo>& columns);
    static std::string AssembleRow(const std::list<std::string>& names);

    /// Opens a file for reading: skips the tagged header and reads the column names.
    std::int32_t Open(const std::string& path) override;
    /// The next row as texts, however long its line; blank lines are passed over. Empty when nothing is
    /// left to read or the read failed: AtEnd says which.
    const CsvRow& ReadRow() const override;
    /// True once the file opened for reading was read to its end without a read error.
    bool AtEnd() const;
    /// Splits a line ("," separators, double quotes switching quoted mode, backslash escapes of n, the
    /// backslash, the quote and the comma). A backslash that starts no escape, or ends the line, stands
    /// for itself, so every cell the writer writes (which escapes nothing) reads back.
    static int ParseCSV(const std::string& line, CsvRow& row);
    /// A written file: flushed and put in place of the old one, whose mode, owner and links are kept.
    /// Returns 0 when that succeeded; otherwise the failure state (2 or-ed with 4), the old file kept and
    /// the temporary gone. A file opened for reading, or none: 0.
    std::int32_t Close() override;

    const std::list<std::string>& ColumnNames() const { return names_; }

private:
    /// The text-mode stream into the save's temporary, written through the descriptor that created it.
    class Output;

    std::int32_t State() const;

    std::list<SColumnInfo> columns_;
    std::unique_ptr<CAtomicFile> save_;
    std::unique_ptr<Output> out_;
    std::unique_ptr<TextModeIfstream> in_;
    mutable CsvRow row_;
    std::list<std::string> names_;
    bool failed_open_ = false;
};

}  // namespace Orlo
