/*
 * Holds one character more than the capacity; a negative starting capacity counts as zero.
 */
#include "legacy_chain/char_buffer.h"

CCharBuffer::CCharBuffer(int capacity)
    : chars_(static_cast<std::size_t>(capacity < 0 ? 0 : capacity) + 1, '\0') {}

void CCharBuffer::Resize(unsigned int capacity) {
    chars_.resize(static_cast<std::size_t>(capacity) + 1, '\0');
}
