#pragma once
// The dense matrix type of the transform interface. Callers in other libraries read elements as m[i][j],
// so the layout is fixed: a table of row pointers into one contiguous row-major block.

#include <algorithm>
#include <cstdint>
#include <memory>

/// A rows x cols matrix of T; element (i, j) is m[i][j]. Default state 0 x 0 without storage.
template <class T>
class NRmatrix {
public:
    NRmatrix() = default;
    NRmatrix(int32_t rows, int32_t cols) { Allocate(rows, cols); }
    /// All elements set to `fill`.
    NRmatrix(int32_t rows, int32_t cols, const T& fill) {
        Allocate(rows, cols);
        std::fill_n(data_.get(), Size(), fill);
    }
    /// Row-major elements copied from `values` (rows * cols of them).
    NRmatrix(int32_t rows, int32_t cols, const T* values) {
        Allocate(rows, cols);
        std::copy_n(values, Size(), data_.get());
    }
    NRmatrix(const NRmatrix& other) : NRmatrix(other.rows_, other.cols_, other.data_.get()) {}
    NRmatrix(NRmatrix&& other) noexcept { Swap(other); }
    /// Reallocates only when the dimensions differ, then copies every element.
    NRmatrix& operator=(const NRmatrix& other) {
        if (this == &other) return *this;
        if (rows_ != other.rows_ || cols_ != other.cols_) Allocate(other.rows_, other.cols_);
        std::copy_n(other.data_.get(), Size(), data_.get());
        return *this;
    }
    NRmatrix& operator=(NRmatrix&& other) noexcept {
        if (this != &other) {
            NRmatrix gone;
            gone.Swap(other);
            Swap(gone);
        }
        return *this;
    }
    ~NRmatrix() = default;

    T* operator[](int32_t i) { return rows_table_[i]; }
    const T* operator[](int32_t i) const { return rows_table_[i]; }
    int32_t nrows() const { return rows_; }
    int32_t ncols() const { return cols_; }

    /// Reallocates only when the dimensions change; the elements are then unspecified (zero here).
    void resize(int32_t rows, int32_t cols) {
        if (rows != rows_ || cols != cols_) Allocate(rows, cols);
    }
    /// Resizes as `resize` and sets every element to `fill`.
    void assign(int32_t rows, int32_t cols, const T& fill) {
        resize(rows, cols);
        std::fill_n(data_.get(), Size(), fill);
    }

private:
    size_t Size() const { return static_cast<size_t>(rows_) * static_cast<size_t>(cols_); }

    void Allocate(int32_t rows, int32_t cols) {
        rows = std::max<int32_t>(rows, 0);
        cols = std::max<int32_t>(cols, 0);
        const size_t size = static_cast<size_t>(rows) * static_cast<size_t>(cols);
        data_ = size != 0 ? std::make_unique<T[]>(size) : nullptr;
        rows_table_ = rows != 0 ? std::make_unique<T*[]>(rows) : nullptr;
        for (int32_t i = 0; i < rows; ++i) rows_table_[i] = data_.get() + static_cast<size_t>(i) * cols;
        rows_ = rows;
        cols_ = cols;
    }

    void Swap(NRmatrix& other) noexcept {
        std::swap(rows_, other.rows_);
        std::swap(cols_, other.cols_);
        std::swap(data_, other.data_);
        std::swap(rows_table_, other.rows_table_);
    }

    int32_t rows_ = 0;
    int32_t cols_ = 0;
    std::unique_ptr<T[]> data_;
    std::unique_ptr<T*[]> rows_table_;
};
