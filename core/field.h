// Typed fields of records that live in emulated memory.
//
// A record is a struct of field descriptors, each with its offset in the
// record and its type (width and signedness), declared once:
//
//   struct ShotSlot : Fields<ShotSlot> {
//       static constexpr uint16_t kSize = 0x10;
//       static constexpr s16 x{0x00};
//       static constexpr u8 kind{0x04};
//   };
//
// and read and written through a RecordRef, which goes through the memory
// access rule (write count, VGA window, ROM, offsets wrapping in their
// segment):
//
//   const RecordRef<ShotSlot> shot(r->DS, slot_offset);
//   if (shot.get(ShotSlot::x) < 0) shot.set(ShotSlot::kind, 0);
//
// A field of one record cannot be used on another. Variables of a program's
// data group are fields of DataGroup, whose offsets differ per program and so
// sit in the instance records of the routines that use them.
#pragma once

#include <cstdint>
#include <type_traits>

#include "core/memory.h"
#include "core/segment.h"

// A far pointer as stored: offset word, then segment word.
struct FarPtr {
    uint16_t off = 0, seg = 0;
    friend constexpr bool operator==(const FarPtr&, const FarPtr&) = default;
};

// The bytes a field type takes in emulated memory.
template <class T>
inline constexpr uint16_t kFieldBytes = [] {
    if constexpr (std::is_same_v<T, FarPtr>) {
        return uint16_t{4};
    } else {
        static_assert(std::is_integral_v<T> && sizeof(T) <= 4, "field types: 8, 16 or 32-bit integers, FarPtr");
        return static_cast<uint16_t>(sizeof(T));
    }
}();

template <class Rec, class T>
struct Field {
    using Record = Rec;
    using Type = T;
    uint16_t off;
};

// `count` fields of type T one after the other from `off` (a table inside a
// record).
template <class Rec, class T>
struct ArrayField {
    uint16_t off;
    uint16_t count;
    constexpr Field<Rec, T> operator[](uint16_t i) const {
        return Field<Rec, T>{static_cast<uint16_t>(off + i * kFieldBytes<T>)};
    }
};

// The short names of field types, for record definitions.
template <class Rec>
struct Fields {
    using u8 = Field<Rec, uint8_t>;
    using s8 = Field<Rec, int8_t>;
    using u16 = Field<Rec, uint16_t>;
    using s16 = Field<Rec, int16_t>;
    using u32 = Field<Rec, uint32_t>;
    using s32 = Field<Rec, int32_t>;
    using far_ptr = Field<Rec, FarPtr>;
    template <class T>
    using array = ArrayField<Rec, T>;
};

// A value of type T at seg:off, by the access rule, little-endian, each byte
// offset wrapping in the segment.
template <class T>
inline T load_as(const Segment& mem, uint16_t off) {
    if constexpr (std::is_same_v<T, FarPtr>) {
        return FarPtr{mem.rd16(off), mem.rd16(static_cast<uint16_t>(off + 2))};
    } else if constexpr (sizeof(T) == 1) {
        return static_cast<T>(mem.rd8(off));
    } else if constexpr (sizeof(T) == 2) {
        return static_cast<T>(mem.rd16(off));
    } else {
        return static_cast<T>(uint32_t{mem.rd16(off)} | uint32_t{mem.rd16(static_cast<uint16_t>(off + 2))} << 16);
    }
}
template <class T>
inline void store_as(const Segment& mem, uint16_t off, T v) {
    if constexpr (std::is_same_v<T, FarPtr>) {
        mem.wr16(off, v.off);
        mem.wr16(static_cast<uint16_t>(off + 2), v.seg);
    } else if constexpr (sizeof(T) == 1) {
        mem.wr8(off, static_cast<uint8_t>(v));
    } else if constexpr (sizeof(T) == 2) {
        mem.wr16(off, static_cast<uint16_t>(v));
    } else {
        const auto u = static_cast<uint32_t>(v);
        mem.wr16(off, static_cast<uint16_t>(u));
        mem.wr16(static_cast<uint16_t>(off + 2), static_cast<uint16_t>(u >> 16));
    }
}

// One record of type Rec at seg:base.
template <class Rec>
class RecordRef {
public:
    RecordRef(uint16_t seg, uint16_t base = 0) : mem_(seg), base_(base) {}
    // Record `index` of a table of records of Rec::kSize bytes from seg:base.
    static RecordRef element(uint16_t seg, uint16_t base, uint16_t index) {
        return RecordRef(seg, static_cast<uint16_t>(base + index * Rec::kSize));
    }

    uint16_t seg() const { return mem_.seg(); }
    uint16_t base() const { return base_; }
    const Segment& memory() const { return mem_; }
    // The offset of a field in the segment.
    template <class T>
    uint16_t at(Field<Rec, T> f) const {
        return static_cast<uint16_t>(base_ + f.off);
    }

    template <class T>
    T get(Field<Rec, T> f) const {
        return load_as<T>(mem_, at(f));
    }
    template <class T>
    void set(Field<Rec, T> f, std::type_identity_t<T> v) const {
        store_as<T>(mem_, at(f), v);
    }
    // A word or byte field moved on by d, wrapping at its width; gives the new value.
    template <class T>
    T add(Field<Rec, T> f, std::type_identity_t<T> d) const {
        static_assert(std::is_integral_v<T>);
        using U = std::make_unsigned_t<T>;
        const T v = static_cast<T>(static_cast<U>(static_cast<U>(get(f)) + static_cast<U>(d)));
        set(f, v);
        return v;
    }

private:
    Segment mem_;
    uint16_t base_;
};

// The variables of a program's data group (DGROUP), at offsets of their own
// in each program.
struct DataGroup : Fields<DataGroup> {};
using DataRef = RecordRef<DataGroup>;

// A variable in another segment that the code reaches through a data-group
// word holding that segment's paragraph: [DS:seg_word]:off. T is the
// variable's type, read and written with far_get and far_set; a FarVar
// (T = void) is a block or a table that the routine reads in several widths.
template <class T>
struct FarVarOf {
    DataGroup::u16 seg_word;
    uint16_t off;
    // The variable's paragraph, read from the data group at DS.
    uint16_t segment(uint16_t ds) const { return DataRef(ds).get(seg_word); }
};
using FarVar = FarVarOf<void>;

// ES := the variable's segment word (DS must hold the data group). Every
// access loads ES from the word afresh, as the game's modules do.
template <class T>
inline uint16_t far_es(CpuRegs* r, FarVarOf<T> v) {
    r->ES = v.segment(r->DS);
    return r->ES;
}
template <class T>
inline T far_get(CpuRegs* r, FarVarOf<T> v) {
    const uint16_t es = far_es(r, v);
    return load_as<T>(Segment(es), v.off);
}
template <class T>
inline void far_set(CpuRegs* r, FarVarOf<T> v, T value) {
    const uint16_t es = far_es(r, v);
    store_as<T>(Segment(es), v.off, value);
}

// A far routine's address: load-relative segment and offset.
struct FarAddr {
    uint16_t seg, off;
    friend constexpr bool operator==(const FarAddr&, const FarAddr&) = default;
};
