#pragma once
// TDynaArray: a growable array of plain records in one block, with a current
// record that is mirrored into the caller's own typed pointer variable.
//
// Callers make a record current (Add, Insert, GetObject, First, Next, WhileNext) and then
// work on it through their pointer. Records are moved bytewise and never constructed or
// destroyed; a record that owns heap memory is released by the array's owner.
//
// Every record handed out by Add or Insert is all zero.
// Capacity grows geometrically (amortised O(1) Add) and shrinks with hysteresis; an empty
// array holds no block (except after ClearKeepingBlock). Blocks of 32 MiB and more grow
// and shrink in place. A record's address is valid until the next Add, Insert, Delete or
// Clear. An owner whose records are read on another thread sets a move guard: it runs
// before the block can move or be given back, so that the reader can finish first.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <type_traits>

namespace dynaarray_detail {

// realloc-like: returns the resized block, or null (old block untouched) when out of memory.
// Replaceable so tests can simulate an exhausted heap.
using ReallocFn = void* (*)(void* block, std::size_t bytes);
ReallocFn SetReallocFunction(ReallocFn fn);
void* Reallocate(void* block, std::size_t bytes);
void Release(void* block);
/// True when `block` grows and shrinks in place (it never moves while it holds records).
bool GrowsInPlace(const void* block);
/// True when resizing `block` to `bytes` keeps it where it is (a large block inside its
/// reservation of address space).
bool ResizesInPlace(const void* block, std::size_t bytes);

/// From which size a block gets a reservation of address space of its own, and how much
/// address space that reservation has at least (0: as much as the machine has memory).
struct TBigBlockSizes {
    std::size_t threshold;
    std::size_t reservation;
};
/// Replaceable so tests can make large blocks outgrow their reservation early; returns the
/// sizes used so far.
TBigBlockSizes SetBigBlockSizes(TBigBlockSizes sizes);

// Reports "Error <n> while trying to allocate <bytes> bytes of RAM. Not enough memory."
void ReportAllocationFailure(int errorNumber, std::size_t bytes);

} // namespace dynaarray_detail

template <typename T> class TDynaArray {
    static_assert(std::is_trivially_copyable_v<T>, "TDynaArray holds plain records only");

public:
    static constexpr std::size_t buffersize = 100; ///< smallest capacity step, in records

    /// `typpoi`: the caller's current-record pointer variable, or null.
    explicit TDynaArray(T** typpoi = nullptr) : outeraobj(typpoi) {}
    ~TDynaArray() { dynaarray_detail::Release(poi); }
    TDynaArray(const TDynaArray&) = delete;
    TDynaArray& operator=(const TDynaArray&) = delete;

    std::size_t count() const { return count_; }
    std::int64_t aobjnr() const { return aobjnr_; }
    T* aobj() const { return aobj_; }
    std::size_t amemsize() const { return capacity_ * sizeof(T); }
    std::size_t capacity() const { return capacity_; }
    static constexpr std::size_t size() { return sizeof(T); }

    /// True when the records stay where they are as the array grows (a large block): another
    /// thread may then read the records below count() while this one adds more.
    bool GrowsInPlace() const { return poi && dynaarray_detail::GrowsInPlace(poi); }

    /// `guard` runs before every step that can move or release the block while it holds
    /// records (growing past a large block's reservation, shrinking, clearing); null: none.
    void SetMoveGuard(std::function<void()> guard) { moveGuard_ = std::move(guard); }

    /// Direct access without changing the current record. 0 <= i < count().
    T& operator[](std::size_t i) { return poi[i]; }
    const T& operator[](std::size_t i) const { return poi[i]; }

    /// Makes record `Index` current. No range check: 0 <= Index < count().
    T* GetObject(std::int64_t Index) {
        SetCurrent(Index);
        return aobj_;
    }

    /// Appends an all-zero record and makes it current; null when out of memory.
    T* Add() {
        if (!Reserve(count_ + 1)) return nullptr;
        ++count_;
        std::memset(static_cast<void*>(&poi[count_ - 1]), 0, sizeof(T));
        SetCurrent(static_cast<std::int64_t>(count_) - 1);
        return aobj_;
    }

    /// Appends a copy of `record` and makes it current; null when out of memory. For lists
    /// filled at full speed: the record is written once.
    T* Add(const T& record) {
        if (!Reserve(count_ + 1)) return nullptr;
        ++count_;
        std::memcpy(static_cast<void*>(&poi[count_ - 1]), &record, sizeof(T));
        SetCurrent(static_cast<std::int64_t>(count_) - 1);
        return aobj_;
    }

    /// Inserts an all-zero record at `nr` (0 <= nr <= count) and makes it current.
    /// Any other `nr`, or no memory: null and nothing changes.
    T* Insert(std::int64_t nr) {
        if (nr < 0 || static_cast<std::size_t>(nr) > count_) return nullptr;
        if (!Reserve(count_ + 1)) return nullptr;
        std::memmove(static_cast<void*>(&poi[nr + 1]), &poi[nr], (count_ - nr) * sizeof(T));
        ++count_;
        std::memset(static_cast<void*>(&poi[nr]), 0, sizeof(T));
        SetCurrent(nr);
        return aobj_;
    }

    /// Removes record `nr` (0 <= nr < count); afterwards there is no current record.
    void Delete(std::int64_t nr) {
        if (nr < 0 || static_cast<std::size_t>(nr) >= count_) return;
        std::memmove(static_cast<void*>(&poi[nr]), &poi[nr + 1], (count_ - nr - 1) * sizeof(T));
        --count_;
        AllocLessMem();
        SetNone();
    }

    /// Swaps records `nr1` and `nr2`; record `nr2` becomes current. Out of range: nothing.
    void Change(std::int64_t nr1, std::int64_t nr2) {
        if (nr1 < 0 || nr2 < 0 || static_cast<std::size_t>(nr1) >= count_ ||
            static_cast<std::size_t>(nr2) >= count_)
            return;
        if (nr1 != nr2) {
            alignas(T) unsigned char temp[sizeof(T)];
            std::memcpy(temp, &poi[nr1], sizeof(T));
            std::memcpy(static_cast<void*>(&poi[nr1]), &poi[nr2], sizeof(T));
            std::memcpy(static_cast<void*>(&poi[nr2]), temp, sizeof(T));
        }
        SetCurrent(nr2);
    }

    /// Empties the array but keeps its block, for a list that is about to be built again
    /// to a similar size: its pages need not be given back and faulted in anew.
    void ClearKeepingBlock() {
        count_ = 0;
        SetNone();
    }
    /// Gives back room the records do not need: the capacity halves while the records fill
    /// at most a quarter of it (an empty array gives back its block).
    void Trim() {
        while (capacity_ > 0 && count_ <= capacity_ / 4) {
            const std::size_t cap = capacity_;
            AllocLessMem();
            if (capacity_ == cap) break;
        }
    }

    void Clear() {
        GuardMove();
        dynaarray_detail::Release(poi);
        poi = nullptr;
        count_ = 0;
        capacity_ = 0;
        SetNone();
    }

    /// Record 0 becomes current; an empty array changes nothing.
    void First() {
        if (count_ > 0) SetCurrent(0);
    }

    bool Next() {
        if (count_ == 0 || aobjnr_ < -1 || aobjnr_ >= static_cast<std::int64_t>(count_) - 1)
            return false;
        SetCurrent(aobjnr_ + 1);
        return true;
    }

    /// Loop step of `First(); while (WhileNext()) ...`: delivers record aobjnr and moves
    /// aobjnr one past it.
    bool WhileNext() {
        if (count_ == 0 || aobjnr_ < 0 || aobjnr_ > static_cast<std::int64_t>(count_) - 1)
            return false;
        SetCurrent(aobjnr_);
        ++aobjnr_;
        return true;
    }

private:
    void SetCurrent(std::int64_t nr) {
        aobjnr_ = nr;
        aobj_ = &poi[nr];
        if (outeraobj) *outeraobj = aobj_;
    }
    void SetNone() {
        aobjnr_ = -1;
        aobj_ = nullptr;
        if (outeraobj) *outeraobj = nullptr;
    }

    /// Makes room for `wanted` records; false (array unchanged) when out of memory.
    bool Reserve(std::size_t wanted) {
        if (wanted <= capacity_) return true;
        std::size_t newcap = capacity_ == 0 ? buffersize : capacity_;
        while (newcap < wanted)
            newcap *= 2;
        if (newcap > SIZE_MAX / sizeof(T)) {
            dynaarray_detail::ReportAllocationFailure(poi ? 2 : 1, SIZE_MAX);
            return false;
        }
        return Resize(newcap, poi ? 2 : 1);
    }

    void AllocLessMem() {
        if (count_ == 0) {
            GuardMove();
            dynaarray_detail::Release(poi);
            poi = nullptr;
            capacity_ = 0;
            return;
        }
        // Shrink only well below the capacity, so a list oscillating around a step
        // boundary does not copy its block on every crossing.
        if (capacity_ > buffersize && count_ <= capacity_ / 4) {
            std::size_t newcap = capacity_ / 2;
            if (newcap < buffersize) newcap = buffersize;
            Resize(newcap, 3); // on failure the larger block simply stays
        }
    }

    bool Resize(std::size_t newcap, int errorNumber) {
        const std::size_t bytes = newcap * sizeof(T);
        if (!dynaarray_detail::ResizesInPlace(poi, bytes)) GuardMove();
        void* block = dynaarray_detail::Reallocate(poi, bytes);
        if (!block) {
            dynaarray_detail::ReportAllocationFailure(errorNumber, bytes);
            return false;
        }
        // Spare room is not cleared here: Add and Insert zero each record they hand out,
        // and untouched room of a large block then costs no resident memory.
        poi = static_cast<T*>(block);
        capacity_ = newcap;
        if (aobjnr_ >= 0 && static_cast<std::size_t>(aobjnr_) < count_) {
            aobj_ = &poi[aobjnr_];
            if (outeraobj) *outeraobj = aobj_;
        }
        return true;
    }

    void GuardMove() {
        if (poi && moveGuard_) moveGuard_();
    }

    std::function<void()> moveGuard_; ///< runs before the block may move (see SetMoveGuard)
    T** outeraobj = nullptr;          ///< the user's current-record pointer variable, may be null
    T* aobj_ = nullptr;               ///< current record, or null
    T* poi = nullptr;                 ///< the block; null while capacity_ == 0
    std::size_t count_ = 0;           ///< invariant: count_ <= capacity_
    std::int64_t aobjnr_ = -1; ///< current index; in a WhileNext loop the next one to deliver
    std::size_t capacity_ = 0; ///< records the block has room for
};
