#pragma once
// A test seam of the record look-ups by name (a collection by its name, a line by its name in its
// collection): a test counts them over a block to show that work handed records looks none up again.
// Only the thread that installed the counter sees it, and it is gone when the block ends, whichever way;
// counters nest, the inner one counting while it lives.

namespace Orlo::DB {

/// While it lives, counts the look-ups by name made on this thread.
class CScopedNameLookupCount {
public:
    CScopedNameLookupCount();
    ~CScopedNameLookupCount();
    CScopedNameLookupCount(const CScopedNameLookupCount&) = delete;
    CScopedNameLookupCount& operator=(const CScopedNameLookupCount&) = delete;

    long Count() const { return count_; }

private:
    friend void NoteNameLookup();

    long count_ = 0;
    CScopedNameLookupCount* outer_;
};

/// Called by each look-up by name; nothing happens unless a counter lives on this thread.
void NoteNameLookup();

}  // namespace Orlo::DB
