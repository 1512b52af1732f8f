#pragma once
// Row classes: the base record (database, row id, Write/Read), the iterable record, the finder mix-in
// and the iterator that walks the rows of one parent and writes changed records back.

#include <cstdint>
#include <memory>
#include <type_traits>
#include <typeinfo>

#include "database/core/database.h"
#include "utils/core/orlo_error.h"

namespace Orlo::DB {

/// One row of a table: the database it lives in and its row id (0 while not stored).
class CRecord {
public:
    explicit CRecord(CDatabase& db) : db_(&db) {}
    CRecord(const CRecord&) = default;
    CRecord& operator=(const CRecord&) = default;
    virtual ~CRecord() = default;

    /// Updates the row when the id is set, else inserts it and takes the new row id.
    virtual int Write() const = 0;

    int32_t Id() const { return id_; }
    void Id(int32_t id) { id_ = id; }
    CDatabase& DB() const { return *db_; }
    /// When the id is 0, first takes the connection's last inserted row id.
    int32_t LastId();

    /// Deletes the row `id` of `table` (a table name of the schema); id 0 runs nothing and returns 0.
    static int Delete(CDatabase& db, const char* table, int32_t id);

protected:
    /// Reads the statement's current row.
    virtual int Read(StmtPtr stmt) = 0;
    /// Steps the bound UPDATE or INSERT of `Write`; after an insert (id 0) the record takes the new row
    /// id. Returns the status of the step.
    int StepWrite(const StmtPtr& stmt) const;

    CDatabase* db_;
    mutable int32_t id_ = 0;
};

/// A record that a `record_iter` can walk: comparable by the row's values.
class IteratableRecord : public CRecord {
public:
    explicit IteratableRecord(CDatabase& db) : CRecord(db) {}
    IteratableRecord(const IteratableRecord&) = default;
    IteratableRecord& operator=(const IteratableRecord&) = default;
    ~IteratableRecord() override = default;

    /// A record of another class is unequal; implementations start with `SameClass`.
    virtual bool operator==(const IteratableRecord& other) const = 0;
    bool operator!=(const IteratableRecord& other) const { return !(*this == other); }
    /// Two records of one derived class, compared through the virtual comparison above. Without it C++20
    /// weighs `a == b` against the reversed `b == a`: the override takes its own class on the left and the
    /// base on the right, so neither order converts better and the comparison is ambiguous.
    template <class R,
              std::enable_if_t<std::is_base_of_v<IteratableRecord, R> && !std::is_same_v<R, IteratableRecord>,
                               int> = 0>
    friend bool operator==(const R& a, const R& b) {
        return static_cast<const IteratableRecord&>(a) == static_cast<const IteratableRecord&>(b);
    }

protected:
    /// `other` as a record of exactly the class of `self`, or null when its class differs; never throws,
    /// so a comparison across classes answers "unequal" instead of raising std::bad_cast.
    template <typename T>
    static const T* SameClass(const T& self, const IteratableRecord& other) {
        return typeid(self) == typeid(other) ? static_cast<const T*>(&other) : nullptr;
    }
};

/// Mix-in telling `record_iter` how to find the rows of T under one parent: T::FindByParentId.
template <typename T, typename DBT = CDatabase>
class IRFactory {
public:
    static StmtPtr record_iter_find(DBT& db, int32_t parent) { return T::FindByParentId(db, parent); }
};

enum EIterState : int32_t { ITER_UNSET = 0, ITER_ON_ROW = 1, ITER_END = 2 };

/// Single-pass iterator over the rows of one parent. It builds a record per row and keeps a copy as
/// loaded; a record handed out and changed is written back when the iterator moves on or goes.
template <typename T, typename DBT = CDatabase>
class record_iter {
    using Record = std::remove_const_t<T>;

public:
    /// The begin iterator over the rows of `parent`; parent 0 gives the end iterator.
    record_iter(DBT& db, int32_t parent) : db_(&db) { Start(parent); }
    /// An iterator over a statement already stepped once.
    record_iter(DBT& db, StmtPtr stmt) : db_(&db), stmt_(std::move(stmt)) {
        if (db_->Status() == DB_ROW)
            LoadRow();
        else
            state_ = ITER_END;
    }
    record_iter(const record_iter&) = default;
    record_iter& operator=(const record_iter&) = default;
    /// Writes a changed record back; an error there cannot leave the destructor, so the database keeps
    /// it (`TakeDeferredError`). Call WriteBack first to see the failure where it happens.
    ~record_iter() {
        try {
            WriteBack();
        } catch (const CError& e) {
            db_->KeepDeferredError(e);
        } catch (const std::exception& e) {
            db_->KeepDeferredError(CError(-1, e.what(), 5, "record_iter"));
        }
    }

    void Start(int32_t parent) {
        if (parent == 0) return;
        stmt_ = Record::record_iter_find(*db_, parent);
        if (stmt_ && db_->Status() == DB_ROW)
            LoadRow();
        else
            state_ = ITER_END;
    }

    void LoadRow() {
        auto current = std::make_shared<Record>(*db_, stmt_);
        saved_ = std::make_shared<Record>(*current);
        current_ = std::move(current);
        state_ = ITER_ON_ROW;
    }

    T& operator*() { return *Access(); }
    T* operator->() { return Access().get(); }

    record_iter& operator++() {
        WriteBack();
        db_->Step(stmt_);
        if (db_->Status() == DB_ROW)
            LoadRow();
        else
            state_ = ITER_END;
        return *this;
    }

    bool operator==(const record_iter& other) const {
        if (state_ != other.state_) return false;
        if (state_ == ITER_END) return true;
        if (state_ == ITER_ON_ROW) return *current_ == *other.current_;
        return false;
    }
    bool operator!=(const record_iter& other) const { return !(*this == other); }

    /// Writes the current record when it was handed out and differs from the row as loaded. Public so
    /// that callers can flush and see a failure.
    void WriteBack() {
        if (current_ && marked_ && *current_ != *saved_) current_->Write();
        marked_ = false;
    }

private:
    const std::shared_ptr<Record>& Access() {
        if (state_ == ITER_UNSET || !current_) throw CError(-1600, "Bad iterator", 5, "record_iter");
        marked_ = true;
        return current_;
    }

    DBT* db_;
    StmtPtr stmt_;
    std::shared_ptr<Record> current_;
    std::shared_ptr<Record> saved_;
    int32_t state_ = ITER_END;
    bool marked_ = false;
};

}  // namespace Orlo::DB
