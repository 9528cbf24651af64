#pragma once
// A growable list that keeps the capacity and modification counter of the runtime list the stored
// phrase records were first written with, so that re-encoding an unchanged level gives the same bytes.

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace wordvane::platform {

template <class T>
class DotNetList {
public:
    DotNetList() = default;

    // Rebuilds a list exactly as it was read from a stored stream.
    static DotNetList FromStored(std::vector<T> slots, int32_t count, int32_t version)
    {
        DotNetList list;
        assert(count >= 0 && static_cast<size_t>(count) <= slots.size());
        list.slots_ = std::move(slots);
        list.count_ = count;
        list.version_ = version;
        return list;
    }

    int32_t Count() const { return count_; }
    int32_t Capacity() const { return static_cast<int32_t>(slots_.size()); }
    int32_t Version() const { return version_; }
    bool Empty() const { return count_ == 0; }

    // The backing slots, including the default-valued ones past the count.
    const std::vector<T>& Slots() const { return slots_; }

    T& operator[](int32_t index)
    {
        assert(index >= 0 && index < count_);
        return slots_[static_cast<size_t>(index)];
    }
    const T& operator[](int32_t index) const
    {
        assert(index >= 0 && index < count_);
        return slots_[static_cast<size_t>(index)];
    }

    T* begin() { return slots_.data(); }
    T* end() { return slots_.data() + count_; }
    const T* begin() const { return slots_.data(); }
    const T* end() const { return slots_.data() + count_; }

    void Add(T value)
    {
        if (count_ == Capacity()) {
            Grow(count_ + 1);
        }
        slots_[static_cast<size_t>(count_)] = std::move(value);
        ++count_;
        ++version_;
    }

    void Insert(int32_t index, T value)
    {
        assert(index >= 0 && index <= count_);
        if (count_ == Capacity()) {
            Grow(count_ + 1);
        }
        for (int32_t i = count_; i > index; --i) {
            slots_[static_cast<size_t>(i)] = std::move(slots_[static_cast<size_t>(i - 1)]);
        }
        slots_[static_cast<size_t>(index)] = std::move(value);
        ++count_;
        ++version_;
    }

    void RemoveAt(int32_t index)
    {
        assert(index >= 0 && index < count_);
        --count_;
        for (int32_t i = index; i < count_; ++i) {
            slots_[static_cast<size_t>(i)] = std::move(slots_[static_cast<size_t>(i + 1)]);
        }
        slots_[static_cast<size_t>(count_)] = T {};
        ++version_;
    }

    // Removes `amount` items from `index` on, as one modification.
    void RemoveRange(int32_t index, int32_t amount)
    {
        assert(index >= 0 && amount >= 0 && index + amount <= count_);
        if (amount == 0) {
            return;
        }
        for (int32_t i = index; i + amount < count_; ++i) {
            slots_[static_cast<size_t>(i)] = std::move(slots_[static_cast<size_t>(i + amount)]);
        }
        for (int32_t i = count_ - amount; i < count_; ++i) {
            slots_[static_cast<size_t>(i)] = T {};
        }
        count_ -= amount;
        ++version_;
    }

    void Clear()
    {
        for (int32_t i = 0; i < count_; ++i) {
            slots_[static_cast<size_t>(i)] = T {};
        }
        count_ = 0;
        ++version_;
    }

private:
    // Capacity goes 0, 4, 8, 16, ...: the growth the stored bytes were written with.
    void Grow(int32_t needed)
    {
        int32_t capacity = Capacity() == 0 ? 4 : Capacity() * 2;
        if (capacity < needed) {
            capacity = needed;
        }
        slots_.resize(static_cast<size_t>(capacity));
    }

    std::vector<T> slots_;
    int32_t count_ = 0;
    int32_t version_ = 0;
};

} // namespace wordvane::platform
