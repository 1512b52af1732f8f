#pragma once
// A forward iterator that hides the type of the iterator it wraps, so interfaces can hand out ranges of
// positions or values without naming their containers. Copy, equality, dereference and increment.

#include <cstddef>
#include <iterator>
#include <memory>
#include <type_traits>
#include <typeinfo>
#include <utility>

namespace IteratorTypeErasure {

/// Type-erased forward iterator over Value, dereferencing to Reference. Any forward iterator whose
/// reference binds to Reference without a temporary can be wrapped. Two iterators are equal when both
/// are empty, or when they wrap the same iterator type and the wrapped iterators compare equal.
template <class Value, class Category = std::forward_iterator_tag, class Reference = Value&,
          class Difference = std::ptrdiff_t>
class any_iterator {
    static_assert(std::is_convertible_v<Category, std::forward_iterator_tag>,
                  "any_iterator supports forward traversal only");

public:
    using value_type = std::remove_cv_t<Value>;
    using reference = Reference;
    using pointer = std::add_pointer_t<std::remove_reference_t<Reference>>;
    using difference_type = Difference;
    using iterator_category = std::forward_iterator_tag;

    any_iterator() = default;

    template <class It, class = std::enable_if_t<!std::is_same_v<std::decay_t<It>, any_iterator>>>
    any_iterator(It it) : impl_(std::make_unique<Holder<It>>(std::move(it))) {
        using Ref = typename std::iterator_traits<It>::reference;
        static_assert(std::is_convertible_v<Ref, Reference>, "the wrapped iterator's reference must convert");
        if constexpr (std::is_reference_v<Reference>) {
            // Binding Reference to a temporary would dangle as soon as operator* returned.
            static_assert(
                std::is_reference_v<Ref> &&
                    std::is_convertible_v<std::remove_reference_t<Ref>*, std::remove_reference_t<Reference>*>,
                "the wrapped iterator must yield an lvalue of the referenced type");
        }
    }

    any_iterator(const any_iterator& other) : impl_(other.impl_ ? other.impl_->Clone() : nullptr) {}
    any_iterator(any_iterator&&) noexcept = default;
    any_iterator& operator=(const any_iterator& other) {
        if (this != &other) impl_ = other.impl_ ? other.impl_->Clone() : nullptr;
        return *this;
    }
    any_iterator& operator=(any_iterator&&) noexcept = default;
    ~any_iterator() = default;

    /// Dereferencing an empty iterator is undefined, as for any past-the-end iterator.
    reference operator*() const { return impl_->Dereference(); }
    pointer operator->() const { return std::addressof(**this); }

    any_iterator& operator++() {
        impl_->Increment();
        return *this;
    }
    any_iterator operator++(int) {
        any_iterator old(*this);
        ++*this;
        return old;
    }

    friend bool operator==(const any_iterator& a, const any_iterator& b) {
        if (!a.impl_ || !b.impl_) return !a.impl_ && !b.impl_;
        return a.impl_->Equal(*b.impl_);
    }
    friend bool operator!=(const any_iterator& a, const any_iterator& b) { return !(a == b); }

    /// True when nothing is wrapped (default-constructed).
    bool empty() const { return !impl_; }

private:
    struct Base {
        virtual ~Base() = default;
        virtual std::unique_ptr<Base> Clone() const = 0;
        virtual reference Dereference() const = 0;
        virtual void Increment() = 0;
        virtual bool Equal(const Base& other) const = 0;
        virtual const std::type_info& Type() const = 0;
    };

    template <class It>
    struct Holder final : Base {
        explicit Holder(It i) : it(std::move(i)) {}
        std::unique_ptr<Base> Clone() const override { return std::make_unique<Holder>(it); }
        reference Dereference() const override { return *it; }
        void Increment() override { ++it; }
        bool Equal(const Base& other) const override {
            return other.Type() == typeid(It) && static_cast<const Holder&>(other).it == it;
        }
        const std::type_info& Type() const override { return typeid(It); }
        It it;
    };

    std::unique_ptr<Base> impl_;
};

}  // namespace IteratorTypeErasure
