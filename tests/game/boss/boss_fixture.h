// Helpers of the boss update tests: the generator set to give a chosen
// value next, and the recorder of the contact calls.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/field.h"
#include "dos/crt_shims.h"
#include "game/boss/stage_boss.h"
#include "game/player_ship/player_block.h"
#include "tests/game/items/stage_fixture.h"

namespace stagetest {

// The Microsoft C generator, stepped here on its own.
inline uint32_t rand_step(uint32_t s) { return s * 214013u + 2531011u; }

// Sets the runtime's generator so that its next value is v, and counts and
// predicts the values given from there.
class RandFrom {
public:
    void next_is(uint16_t v) {
        uint32_t inv = 214013u;  // inverse of the multiplier modulo 2^32
        for (int i = 0; i < 5; ++i) inv *= 2u - 214013u * inv;
        from_ = (static_cast<uint32_t>(v & 0x7FFF) << 16) - 2531011u;
        from_ *= inv;
        g_rand_state = from_;
    }
    int draws() const {
        uint32_t s = from_;
        for (int i = 0; i < 1000; ++i) {
            if (s == g_rand_state) return i;
            s = rand_step(s);
        }
        return -1;
    }
    std::vector<uint16_t> series(int n) const {
        std::vector<uint16_t> out;
        uint32_t s = from_;
        for (int i = 0; i < n; ++i) {
            s = rand_step(s);
            out.push_back(static_cast<uint16_t>((s >> 16) & 0x7FFF));
        }
        return out;
    }

private:
    uint32_t from_ = 1;
};

// A far address with the return offset of a call, as the trails show it.
inline std::string call_at(FarAddr a, uint16_t ret) {
    char t[32];
    std::snprintf(t, sizeof t, "%04X:%04X@%04X", a.seg, a.off, ret);
    return t;
}
inline std::vector<std::string> trail_of(const std::vector<qxtest::SpyCall>& calls) {
    std::vector<std::string> out;
    for (const auto& c : calls) out.push_back(call_at({c.seg, c.off}, c.ret_off));
    return out;
}

// The contact's calls: every word of each collision test, and the barrier
// byte as each boss hit finds it.
struct ContactRecorder {
    uint16_t overlap = 0;
    uint16_t ship_seg = 0, ship_off = 0;
    std::vector<std::array<uint16_t, 11>> tests;
    std::vector<uint8_t> barrier_at_hit;

    void install(qxtest::Spies& spies, FarAddr collide, FarAddr take_hit) {
        spies.at(collide.seg, collide.off, [this](CpuRegs* c) {
            std::array<uint16_t, 11> a{};
            for (int i = 0; i < 11; ++i)
                a[static_cast<size_t>(i)] = rd16(c->SS, static_cast<uint16_t>(c->SP + 4 + 2 * i));
            tests.push_back(a);
            c->AX = overlap;
        });
        spies.at(take_hit.seg, take_hit.off, [this](CpuRegs*) {
            barrier_at_hit.push_back(RecordRef<PlayerBlock>(ship_seg, ship_off).get(PlayerBlock::barrier));
        });
    }
    void clear() {
        tests.clear();
        barrier_at_hit.clear();
    }
};

// One row of the contact matrix.
struct ContactRow {
    uint8_t barrier;
    uint16_t overlap;
    int16_t shield, hp;
};
inline std::vector<ContactRow> contact_rows() {
    std::vector<ContactRow> rows;
    for (uint8_t barrier : {uint8_t{0x00}, uint8_t{0x80}, uint8_t{0x01}, uint8_t{0x8A}}) {
        for (uint16_t overlap : {uint16_t{0}, uint16_t{1}}) {
            for (int16_t shield : {int16_t{-1}, int16_t{0}, int16_t{5}, int16_t{1199}, int16_t{1200}}) {
                for (int16_t hp : {int16_t{1}, int16_t{1199}, int16_t{1200}})
                    rows.push_back({barrier, overlap, shield, hp});
            }
        }
    }
    return rows;
}
inline std::string describe(const ContactRow& c) {
    char t[64];
    std::snprintf(t, sizeof t, "barrier %02X overlap %u shield %d hp %d", c.barrier, c.overlap, c.shield, c.hp);
    return t;
}

// Stages 1 to 4: the contact runs while the shield is 1..1199 and the boss
// below 1200; a live barrier takes the test with frame 63 and the boss's hit
// comes before the barrier loses a charge; else the ship's hit, then the
// boss's.
inline std::vector<std::string> contact_trail(const ContactRow& c, const boss::BossCallees& calls,
                                              const boss::ContactCopy& k) {
    std::vector<std::string> want;
    if (c.shield <= 0 || c.shield >= 1200 || c.hp >= 1200) return want;
    want.push_back(call_at(calls.collide, k.ret_collide));
    if (c.overlap == 0) return want;
    if ((c.barrier & 0x7F) != 0) {
        want.push_back(call_at(calls.take_hit, k.ret_guarded));
    } else {
        want.push_back(call_at(calls.ply_hit, k.ret_hit));
        want.push_back(call_at(calls.take_hit, k.ret_unguarded));
    }
    return want;
}

}  // namespace stagetest
