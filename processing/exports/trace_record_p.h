#pragma once
// Fields of a 128-byte trace record, read at their byte offsets in the byte order of the machine, which is
// the files' own (little-endian).

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace Orlo::Corvel4::TraceRecord {

template <class T>
T Field(const char* record, std::size_t offset) {
    T v;
    std::memcpy(&v, record + offset, sizeof v);
    return v;
}

inline float F32(const char* record, std::size_t offset) {
    return Field<float>(record, offset);
}
inline double F64(const char* record, std::size_t offset) {
    return Field<double>(record, offset);
}
inline std::uint32_t U32(const char* record, std::size_t offset) {
    return Field<std::uint32_t>(record, offset);
}

}  // namespace Orlo::Corvel4::TraceRecord
