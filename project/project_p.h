#pragma once
// Pieces of the project class that only its own sources see.

#include <functional>
#include <streambuf>
#include <string>
#include <utility>

#include "utils/core/units/measure.h"

namespace Orlo {

/// The stream buffer of the stream the project database writes its messages to: it forwards to the
/// project's log while there is one and drops the text otherwise (between a log's closing and its
/// reopening during a save).
class ProjectLogBuf : public std::streambuf {
public:
    explicit ProjectLogBuf(std::function<std::streambuf*()> target) : target_(std::move(target)) {}

protected:
    int overflow(int c) override;
    std::streamsize xsputn(const char* text, std::streamsize count) override;
    int sync() override;

private:
    std::function<std::streambuf*()> target_;
};

/// A path as the manifest and the listing write it: quoted, every quote and ampersand in it preceded by
/// an ampersand.
std::string QuotedPath(const std::string& path);

/// The units lengths are shown in: the project's display units, metres while they were never set.
Enum<UNIT_TYPE> ShownUnits(Enum<UNIT_TYPE> units);

}  // namespace Orlo
