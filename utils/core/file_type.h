#pragma once
// Six-letter identifiers of file and process types ("GPS@@@"): up to six upper-case letters padded with
// "@", carried as text or packed five bits a letter into a 32-bit number, first letter lowest.

#include <cstdint>
#include <string>

namespace Orlo {

/// The number of the first six characters of text (missing ones count as "@"), upper-cased. Characters
/// outside "@" to "_" are not checked and spill into the bits of other letters. A null text gives 0.
uint32_t Str2UID(const char* text);

/// Writes the six letters of id and a NUL into out, which holds seven characters.
void UID2Str(uint32_t id, char* out);

/// A file-type identifier held as its number.
class UID {
public:
    UID(uint32_t id = 0) : id_(id) {}  // NOLINT: numbers convert implicitly, as in file headers
    UID(const UID& other) = default;
    /// Normalised from text: cut or padded to six, upper-cased, characters outside "@" to "^" become "@".
    UID(const char* text);  // NOLINT
    virtual ~UID() = default;

    uint32_t Id() const { return id_; }
    void Id(uint32_t id);
    void Id(const UID& other) { Id(other.Id()); }
    void Id(const char* text);

    UID operator=(const uint32_t& id);
    UID operator=(const UID& other);
    UID operator=(const char* text);

    bool operator==(const uint32_t& id) const { return id_ == id; }
    bool operator==(const UID& other) const { return id_ == other.id_; }
    /// True when `String()` equals text exactly: a UID made from "gps" equals "GPS@@@", not "GPS".
    bool operator==(const char* text) const;

    /// The six letters.
    std::string String() const;

private:
    void Validate() {}
    static int alphafill(int character);

    uint32_t id_;
};

}  // namespace Orlo
