#pragma once
// A collection of lines (a lineset or a grid) as the project database and the project container see it.

#include <filesystem>
#include <list>
#include <string>
#include <utility>

#include "utils/core/interfaces/i_messenger.h"
#include "utils/core/units/measure.h"

namespace Orlo {

class IPosition;

/// A collection of lines. Implemented by the project database's collection record and by the project
/// container's collections.
class ICollection {
public:
    ICollection() = default;
    ICollection(const ICollection&) = default;
    ICollection& operator=(const ICollection&) { return *this; }
    virtual ~ICollection() = default;

    /// The collection's name.
    virtual std::filesystem::path Name() const = 0;
    /// The folder that holds the collection's files.
    virtual std::filesystem::path Folder() const = 0;
    virtual std::filesystem::path Filename() const = 0;
    /// Adds the line whose files are listed in `files` to the collection, reporting progress through the
    /// messenger. `status` (optional) receives a status pair; `start` and `end` are optional start and end
    /// positions in `unit`; the two flags are passed on to the implementation.
    virtual int AddLine(const std::filesystem::path& line, const std::string& name,
                        std::list<std::filesystem::path>& files, MessengerPtr messenger,
                        std::pair<int, char>* status, const IPosition* start, const IPosition* end,
                        bool flag1, bool flag2, Enum<UNIT_TYPE> unit) const = 0;
};

}  // namespace Orlo
