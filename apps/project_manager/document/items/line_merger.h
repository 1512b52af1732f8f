#pragma once
// "Merge Lines"' work over the lines its command handed over: the check that they can be merged, their
// names in the order the merge dialog shows and changes, and the merge itself.

#include <QString>
#include <QStringList>
#include <functional>

#include "apps/project_manager/document/line_selection.h"

namespace Orlo::ProjectManager {

class CVADRO_ProjectDoc;

/// Two or more lines of one document to be joined end to end, in an order the user may change.
class CLineMerger {
public:
    CLineMerger(CVADRO_ProjectDoc& doc, LineRecords lines);

    /// Why the lines cannot be merged (fewer than two, or differing acquisition settings); empty when
    /// they can. CError when a line's header cannot be read.
    QString Refusal() const;
    /// Appends "<collection>/<line>" for each line, in order.
    void LineNames(QStringList& names) const;
    /// Swaps the lines at `a` and `b`; nothing when either is out of range.
    void Swap(int a, int b);
    /// Joins the lines, in order, end to end into the new line `name` (a plain file name; anything else
    /// is refused: the refusal is returned, else nothing) and imports it. Nothing is written when the user
    /// cancels or memory runs out; the partly written pair is removed.
    QString Merge(const QString& name);

    /// A test seam: while it lives, the merges on this thread ask it with -1 before their record buffer
    /// is allocated (true fails that allocation as the system would; false lets it be made, so a test
    /// counts the buffers: one a merge, whatever the number and size of the lines) and with each line's
    /// index once its traces are written (true stops there as a cancel would). Gone with the block that
    /// made it; scopes nest.
    using MergeHook = std::function<bool(int line)>;
    class CScopedMergeHook {
    public:
        explicit CScopedMergeHook(MergeHook hook);
        ~CScopedMergeHook();
        CScopedMergeHook(const CScopedMergeHook&) = delete;
        CScopedMergeHook& operator=(const CScopedMergeHook&) = delete;

        /// What the innermost hook of this thread answers for `line`; false without one.
        static bool Ask(int line);

    private:
        MergeHook hook_;
        CScopedMergeHook* outer_;
    };

private:
    CVADRO_ProjectDoc& doc_;
    LineRecords lines_;
};

}  // namespace Orlo::ProjectManager
