/*
 * Implements the pull along a chain of stages: a stage asks its source for a range, then runs its
 * own Process over what came back. Buffers travel as counted references, and the pulled input is
 * released whether or not the pull succeeds. A list of requesters records who has pulled since the
 * parameters or the link last changed. The two text getters share one growing buffer and copy
 * their result out of it.
 */
#include "legacy_chain/cdp_process.h"

#include <algorithm>
#include <new>

#include "legacy_chain/char_buffer.h"

namespace {

/// A buffer only this record holds, viewed whole from its first element with its cursor there: what a
/// fresh allocation of the same ranges would be.
bool Unshared(const ClvrDataPtr& p) {
    // A count above 1 means another holder would see its samples overwritten by work in place.
    if (!p.block || p.block->references != 1 || p.cursor != p.block->memory) return false;
    const ClvrDataView& v = p.view;
    const ClvrDataView& a = p.block->allocatedView;
    if (v.data != a.data || v.elementSize != a.elementSize) return false;
    // A view narrowed from 0..99 to 10..99 fails here and gets a fresh output buffer instead.
    for (int k = 0; k < 3; ++k)
        if (v.axes[k].stride != a.axes[k].stride || v.axes[k].first != a.axes[k].first ||
            v.axes[k].last != a.axes[k].last || p.position[k] != v.axes[k].first)
            return false;
    return true;
}

}  // namespace

CCdpProcess::CCdpProcess() : text_(std::make_unique<CCharBuffer>(128)) {
    // The record must be empty before CdpShare or CdpRelease first looks at it.
    CdpClear(&aux_);
}

CCdpProcess::~CCdpProcess() {
    CdpRelease(&aux_);
}

const ICdpDataSource::SGprParam* CCdpProcess::GprParamPtr() const {
    return source_ ? source_->GprParamPtr() : nullptr;
}

bool CCdpProcess::GetAvailableRange(Clvr3DDataAxis* axis, int which) const {
    return source_ ? source_->GetAvailableRange(axis, which) : false;
}

int CCdpProcess::GetDataCdp(ClvrDataPtr& out, const Clvr3DDataAxis* axis, const void* requester) const {
    CdpRelease(&out);
    if (!source_) return -200;
    ClvrDataPtr in;
    CdpClear(&in);
    int r = -1;
    try {
        // Recorded before the pull, so a requester counts even when the source then fails.
        if (!SourceChanged(requester)) requesters_.push_back(requester);
        // The stage passes itself as requester, so each source tracks the stage directly above it.
        r = source_->GetDataCdp(in, axis, this);
    } catch (...) {
        r = -1;
    }
    if (r < 0) {
        CdpRelease(&in);
        return r;
    }
    return ProcessPulled(out, in, r, requester);
}

int CCdpProcess::ProcessPulled(ClvrDataPtr& out, ClvrDataPtr& in, int pulled, const void* requester) const {
    // Released here too, because this method can be called directly; out and in must therefore be
    // different records.
    CdpRelease(&out);
    int result = -1;
    try {
        if (!SourceChanged(requester)) requesters_.push_back(requester);
        const Clvr3DDataAxis* a = in.view.axes;
        if (WorksInPlace() && Unshared(in)) {
            // The source's output is handed over whole: out takes its reference, in looks at the same
            // samples while the routine runs.
            out = in;
            // Cleared, not released: the assignment moved the reference to out, and a release
            // would give it up.
            CdpClear(&in);
            CdpShare(&in, &out);
            const int p = Process(out, in, nullptr);
            result = p == 0 ? pulled : (p < 0 ? p : std::max(pulled, p));
        } else if (in.block && CdpAllocate(&out, in.view.elementSize, a[0].first, a[0].last, a[1].first,
                                           a[1].last, a[2].first, a[2].last, 0)) {
            const int p = Process(out, in, nullptr);
            // A negative code from the routine wins; otherwise the larger code does, so pulled 0
            // with a narrowed output, 1, gives 1.
            result = p == 0 ? pulled : (p < 0 ? p : std::max(pulled, p));
        }
    } catch (...) {
        // Nothing raises out of a pull; a refused allocation is the same failure as a refused block.
        CdpRelease(&out);
        result = -1;
    }
    // After work in place this drops the second reference and leaves out as the holder.
    CdpRelease(&in);
    return result;
}

bool CCdpProcess::SourceChanged(const void* requester) const {
    return std::find(requesters_.begin(), requesters_.end(), requester) != requesters_.end();
}

unsigned int CCdpProcess::EdgeEffect(bool recursive) const {
    unsigned int e = MyEdgeEffect();
    if (recursive && source_) e += source_->EdgeEffect(true);
    return e;
}

// Pure virtual in the class but still defined, so that a stage's override can call it by its
// qualified name.
int CCdpProcess::SetParams(const char*) {
    requesters_.clear();
    return 0;
}

bool CCdpProcess::GetDeclaration(std::string& out, int index) const {
    out = GetDeclaration(index);
    return !out.empty();
}

std::string CCdpProcess::GetDeclaration(int index) const {
    std::string value;
    for (;;) {
        value.clear();
        const int n = PrintDeclaration(value, text_->GetBuffer(), text_->GetCapacity() + 1, index);
        // The printer returns the full length even when it cuts the text. With capacity 128 and a
        // text of 200, the first pass is cut, the buffer grows to 200 and the second pass fits.
        if (text_->GetCapacity() < n) {
            text_->Resize(static_cast<unsigned int>(n));
            continue;
        }
        if (n <= 0) return {};
        std::string text(text_->GetBuffer());
        if (index >= 0 && !value.empty()) {
            const std::size_t at = text.find("=\n");
            // Inserted between the equals sign and the line break: "X=\n" with value "5" becomes
            // "X=5\n".
            if (at != std::string::npos) text.insert(at + 1, value);
        }
        return text;
    }
}

std::string CCdpProcess::GetParams() const {
    for (;;) {
        const int n = PrintParams(text_->GetBuffer(), text_->GetCapacity() + 1);
        if (text_->GetCapacity() < n) {
            text_->Resize(static_cast<unsigned int>(n));
            continue;
        }
        return n > 0 ? std::string(text_->GetBuffer()) : std::string();
    }
}

// The source is not owned and must outlive its use here. SetParams is virtual, so the stage's own
// override runs.
void CCdpProcess::SetDataSource(const ICdpDataSource* source) {
    source_ = source;
    (void)SetParams("");
}

int CCdpProcess::SetAuxDataCdp(ClvrDataPtr* data) {
    if (data) {
        CdpShare(&aux_, data);
    } else {
        CdpRelease(&aux_);
    }
    return 0;
}
