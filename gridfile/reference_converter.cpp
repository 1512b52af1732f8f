/*
 * Converts distances through two chained tables, user to reference and then reference to odometer,
 * and back through the same two in the opposite order. Both directions share one search that swaps
 * the roles of the columns, so the rows must rise in both columns for it to find the right
 * segment. Trace indexes are computed on top of this from an odometer start and step. The search
 * keeps its position in the table object, so even a lookup changes that object.
 */
#include "gridfile/reference_converter.h"

#include <algorithm>
#include <cmath>

#include "utils/core/orlo_error.h"

namespace Orlo {

void CConverter::Initialize(const double* a, const double* b, int count) {
    // Rejected input keeps the old rows, while a count of 0 empties the table and makes the next
    // lookup throw.
    if (!a || !b || count < 0) return;
    table.clear();
    table.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) table.push_back({a[i], b[i]});
}

double CConverter::Lookup(double x, bool forward) {
    auto key = [forward](const hash& h) { return forward ? h.first : h.second; };
    auto val = [forward](const hash& h) { return forward ? h.second : h.first; };
    const int n = static_cast<int>(table.size());
    prev = 0;
    cur = 0;
    // Stops at the first row from 1 on whose key lies above x, or at the last row.
    for (int i = cur + 1; i < n; i = cur + 1) {
        cur = i;
        prev = i - 1;
        if (!(x >= key(table[static_cast<size_t>(i)]))) break;
    }
    if (cur == 0) {
        if (n == 0) throw CError(-1, "Empty conversion table", 5, "reference_converter");
        // A single row gives a constant shift: with the row (10, 12), a forward lookup of 15
        // yields 17.
        return x - (key(table[0]) - val(table[0]));
    }
    const hash& c = table[static_cast<size_t>(cur)];
    const hash& p = table[static_cast<size_t>(prev)];
    // With rows (0, 0) and (10, 20), 15 gives 20 + 20 * 5 / 10 = 30, and -5 gives -10 from the
    // same segment.
    return val(c) + (val(c) - val(p)) * (x - key(c)) / (key(c) - key(p));
}

double CConverter::Forward(double x) {
    return Lookup(x, true);
}

double CConverter::Backward(double y) {
    return Lookup(y, false);
}

CReferenceConverter::CReferenceConverter()
    : userToRef_(std::make_unique<CConverter>()), refToOdo_(std::make_unique<CConverter>()) {}

CReferenceConverter::~CReferenceConverter() {
    refToOdo_.reset();
    userToRef_.reset();
}

CReferenceConverter& CReferenceConverter::operator=(const CReferenceConverter& other) {
    if (this != &other) {
        userToRef_->table = other.userToRef_->table;
        refToOdo_->table = other.refToOdo_->table;
    }
    return *this;
}

void CReferenceConverter::InitializeUser2RefTable(const double* user, const double* ref, int count) {
    userToRef_->Initialize(user, ref, count);
}

void CReferenceConverter::InitializeRef2OdoTable(const double* ref, const double* odo, int count) {
    refToOdo_->Initialize(ref, odo, count);
}

double CReferenceConverter::User2Odo(double user) {
    return refToOdo_->Forward(userToRef_->Forward(user));
}

double CReferenceConverter::Odo2User(double odo) {
    return userToRef_->Backward(refToOdo_->Backward(odo));
}

// With tables that change nothing, start 0 and step 0.5, a distance of 1.2 gives index 2.4;
// Nearest makes it 2 and moves the distance to 1.0. The step must not be 0.
double CReferenceConverter::User2Idx(double& user, double start, double step, int mode) {
    double index = (User2Odo(user) - start) / step;
    switch (mode) {
        case Floor:
            index = std::floor(index);
            break;
        case Ceiling:
            index = std::ceil(index);
            break;
        case Nearest:
            index = std::floor(index + 0.5);
            break;
        default:
            break;
    }
    user = Odo2User(index * step + start);
    return index;
}

double CReferenceConverter::Idx2User(double index, double start, double step) {
    return Odo2User(index * step + start);
}

double CReferenceConverter::GetLargestRef2OdoRatio() const {
    const auto& t = refToOdo_->table;
    if (t.size() < 2) return 1.0;
    double largest = 0.0;
    for (size_t i = 1; i < t.size(); ++i)
        largest = std::max(largest, (t[i].first - t[i - 1].first) / (t[i].second - t[i - 1].second));
    return largest;
}

}  // namespace Orlo
