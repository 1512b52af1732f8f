#pragma once
// The growable character buffer that stages print their parameter texts and declarations into.

#include <vector>

/// Characters with room for a terminating zero: capacity plus one, new characters zero.
class CCharBuffer {
public:
    explicit CCharBuffer(int capacity);
    virtual ~CCharBuffer() = default;

    /// The array becomes capacity plus one characters long; existing characters are kept.
    void Resize(unsigned int capacity);
    char* GetBuffer() { return chars_.data(); }
    const char* GetBuffer() const { return chars_.data(); }
    int GetBufferSize() const { return static_cast<int>(chars_.size()); }
    int GetCapacity() const { return static_cast<int>(chars_.size()) - 1; }

private:
    std::vector<char> chars_;
};
