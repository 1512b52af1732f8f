#pragma once
// The sliding-window filter over a stream of samples.

#include <memory>

namespace Orlo::Corvel4 {

/// A sliding-window filter: one output per sample fed.
class IFilter {
public:
    IFilter() = default;
    IFilter(const IFilter&) = default;
    IFilter& operator=(const IFilter&) = default;

    /// Drops the oldest sample held; the output of what remains.
    virtual float RemoveOldest() = 0;
    /// Feeds one sample; one output.
    virtual float Add(float x) = 0;
    virtual void Reset() = 0;
    /// The window length L.
    virtual unsigned Size() const = 0;
    /// (L - 1) / 2; 0 for an empty window.
    virtual unsigned HalfWidth() const { return Size() == 0 ? 0 : (Size() - 1) / 2; }
    virtual ~IFilter() = default;
    /// An independent copy with the same design, for one chunk of a parallel loop.
    virtual std::unique_ptr<IFilter> Clone() const = 0;
};

}  // namespace Orlo::Corvel4
