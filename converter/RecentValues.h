#pragma once
// A small memo of the values of a pure function, for the values that the notes of a song repeat.

#include <array>
#include <cstddef>
#include <cstdint>

namespace converter {

// Values of a pure function of a few small numbers, packed in a key below 2^32 - 1, each kept in
// the slot its key falls on: notes repeat a few volumes, keys and programs, and most find the
// value worked out for an earlier one there.
template <std::size_t bits>
class RecentValues {
public:
    // Sets value to the value kept for key; false when none is.
    bool find(std::uint32_t key, std::uint32_t& value) const {
        const Slot& slot = slots_[indexOf(key)];
        value = slot.value;
        return slot.key == key + 1;
    }
    void keep(std::uint32_t key, std::uint32_t value) { slots_[indexOf(key)] = {key + 1, value}; }

private:
    struct Slot {
        std::uint32_t key = 0;  // the key + 1; 0: empty
        std::uint32_t value = 0;
    };
    static std::size_t indexOf(std::uint32_t key) { return (key * 2654435761u) >> (32 - bits); }
    std::array<Slot, std::size_t{1} << bits> slots_{};
};

}  // namespace converter
