#pragma once
// A rectangle of traces by samples within a GPR line: the extent interface that line data implements,
// its plain record and a concrete value class, with intersection and containment.

#include <algorithm>
#include <utility>

namespace Orlo {

/// Result of intersecting two extents.
enum EStatus {
    OPPOSITE_DIRECTIONS = -1,  ///< on some axis the two ranges run in opposite directions
    EMPTY_INTERSECTION = 0,    ///< the intersection is empty on some axis
    NOT_EMPTY = 1,             ///< the intersection is not empty
};

/// The four bounds of an extent; the "last" bounds are inclusive.
template <typename T>
struct SExtent {
    T trace_begin;
    T trace_last;
    T sample_begin;
    T sample_last;
};

/// Abstract extent: traces and samples held, through eight accessors that implementers store as they wish.
template <typename T>
class IExtent {
public:
    IExtent() = default;
    IExtent(const IExtent&) = default;
    virtual ~IExtent() = default;

    virtual void SampleIdxBegin(T value) = 0;
    virtual T SampleIdxBegin() const = 0;
    virtual void SampleIdxLast(T value) = 0;
    virtual T SampleIdxLast() const = 0;
    virtual void TraceIdxBegin(T value) = 0;
    virtual T TraceIdxBegin() const = 0;
    virtual void TraceIdxLast(T value) = 0;
    virtual T TraceIdxLast() const = 0;

    T SampleIdxEnd() const { return SampleIdxLast() + 1; }
    void SampleIdxEnd(T end) { SampleIdxLast(end - 1); }
    T SampleCount() const { return SampleIdxLast() - SampleIdxBegin() + 1; }
    T TraceIdxEnd() const { return TraceIdxLast() + 1; }
    void TraceIdxEnd(T end) { TraceIdxLast(end - 1); }
    T TraceCount() const { return TraceIdxLast() - TraceIdxBegin() + 1; }

    /// Copies the other's four values through the setters.
    void Set(const IExtent& other) {
        SetExtents(other.TraceIdxBegin(), other.TraceIdxLast(), other.SampleIdxBegin(),
                   other.SampleIdxLast());
    }
    bool SetExtents(T trace_begin, T trace_last, T sample_begin, T sample_last) {
        SampleIdxBegin(sample_begin);
        SampleIdxLast(sample_last);
        TraceIdxBegin(trace_begin);
        TraceIdxLast(trace_last);
        return true;
    }
    IExtent& operator=(const IExtent& other) {
        Set(other);
        return *this;
    }
    IExtent& operator=(const SExtent<T>& e) {
        SetExtents(e.trace_begin, e.trace_last, e.sample_begin, e.sample_last);
        return *this;
    }

    EStatus SetIntersect(const IExtent& a, const IExtent& b) { return Intersect(*this, a, b); }
    bool Contains(const IExtent& b) const { return Contains(*this, b); }

    /// Intersects a and b on both axes; out receives the result only when it is not empty. The result runs in
    /// a's direction on each axis.
    static EStatus Intersect(IExtent& out, const IExtent& a, const IExtent& b) {
        SExtent<T> r = Values(a);
        const EStatus status = IntersectValues(r, a, b);
        if (status == NOT_EMPTY) {
            out.TraceIdxBegin(r.trace_begin);
            out.TraceIdxLast(r.trace_last);
            out.SampleIdxBegin(r.sample_begin);
            out.SampleIdxLast(r.sample_last);
        }
        return status;
    }

    /// True when b lies inside a: the intersection of a and b equals b.
    static bool Contains(const IExtent& a, const IExtent& b) {
        SExtent<T> r = Values(a);
        IntersectValues(r, a, b);
        return r.trace_begin == b.TraceIdxBegin() && r.trace_last == b.TraceIdxLast() &&
               r.sample_begin == b.SampleIdxBegin() && r.sample_last == b.SampleIdxLast();
    }

private:
    static SExtent<T> Values(const IExtent& e) {
        return {e.TraceIdxBegin(), e.TraceIdxLast(), e.SampleIdxBegin(), e.SampleIdxLast()};
    }

    /// One axis: a1..a2 against b1..b2, writing into lo and hi unless the directions differ.
    static EStatus IntersectAxis(T a1, T a2, T b1, T b2, T& lo, T& hi) {
        const bool reversed = a2 < a1;
        if (reversed) {
            std::swap(a1, a2);
            std::swap(b1, b2);
        }
        if (b2 < b1) return OPPOSITE_DIRECTIONS;
        lo = std::max(a1, b1);
        hi = std::min(a2, b2);
        if (hi < lo) return EMPTY_INTERSECTION;
        if (reversed) std::swap(lo, hi);
        return NOT_EMPTY;
    }

    static EStatus IntersectValues(SExtent<T>& r, const IExtent& a, const IExtent& b) {
        const EStatus samples = IntersectAxis(a.SampleIdxBegin(), a.SampleIdxLast(), b.SampleIdxBegin(),
                                              b.SampleIdxLast(), r.sample_begin, r.sample_last);
        const EStatus traces = IntersectAxis(a.TraceIdxBegin(), a.TraceIdxLast(), b.TraceIdxBegin(),
                                             b.TraceIdxLast(), r.trace_begin, r.trace_last);
        return std::min(samples, traces);
    }
};

/// A plain extent of 64-bit indices. A default extent holds the not-set marker 0xBADBEEF in all four fields.
class CExtent : public IExtent<long long> {
public:
    static constexpr long long kNotSet = 0xBADBEEF;

    CExtent() : e_{kNotSet, kNotSet, kNotSet, kNotSet} {}
    CExtent(long long trace_begin, long long trace_last, long long sample_begin, long long sample_last)
        : e_{trace_begin, trace_last, sample_begin, sample_last} {}
    CExtent(const CExtent& other) : IExtent<long long>(), e_(other.e_) {}
    explicit CExtent(const IExtent<long long>& other)
        : e_{other.TraceIdxBegin(), other.TraceIdxLast(), other.SampleIdxBegin(), other.SampleIdxLast()} {}
    CExtent& operator=(const CExtent& other) {
        e_ = other.e_;
        return *this;
    }
    using IExtent<long long>::operator=;

    void SampleIdxBegin(long long v) override { e_.sample_begin = v; }
    long long SampleIdxBegin() const override { return e_.sample_begin; }
    void SampleIdxLast(long long v) override { e_.sample_last = v; }
    long long SampleIdxLast() const override { return e_.sample_last; }
    void TraceIdxBegin(long long v) override { e_.trace_begin = v; }
    long long TraceIdxBegin() const override { return e_.trace_begin; }
    void TraceIdxLast(long long v) override { e_.trace_last = v; }
    long long TraceIdxLast() const override { return e_.trace_last; }

private:
    SExtent<long long> e_;
};

}  // namespace Orlo
