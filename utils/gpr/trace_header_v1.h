#pragma once
// Access by 4-byte word to one 128-byte trace header inside a line's trace buffer.

#include <cstdint>

namespace Orlo {

/// One raw trace header.
class ITraceHeaderV1 {
public:
    virtual ~ITraceHeaderV1() = default;
    virtual char* Header() = 0;
    virtual const char* Header() const = 0;
    virtual char* RawHeader() = 0;
    /// The address of word `index` (header + 4 x index); words may be unaligned.
    virtual char* Word(unsigned index) = 0;
};

/// Wraps the address of a header that someone else owns (a row of a trace-header view).
class TraceHeaderV1Ref : public ITraceHeaderV1 {
public:
    explicit TraceHeaderV1Ref(char* header) : header_(header) {}
    char* Header() override { return header_; }
    const char* Header() const override { return header_; }
    char* RawHeader() override { return header_; }
    char* Word(unsigned index) override { return header_ + 4 * index; }

private:
    char* header_;
};

}  // namespace Orlo
