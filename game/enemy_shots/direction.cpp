// The 16-direction arithmetic: a direction to its velocity, a vector to the
// nearest of the sixteen directions by the ratio of its components.
#include "core/arith.h"
#include "core/frame.h"
#include "game/enemy_shots/enemy_shots.h"

namespace {

// The class of a vector by the quotient of its larger magnitude by its
// smaller one, and the direction of each class per quadrant.
enum Ratio : uint8_t { kDiagonal, kSteep, kFlat, kAxisX, kAxisY };
// Rows: dx >= 0 dy >= 0; dx >= 0 dy < 0; dx < 0 dy >= 0; dx < 0 dy < 0.
constexpr uint16_t kByQuadrant[4][5] = {
    {14, 15, 13, 12, 0},
    {10, 9, 11, 12, 8},
    {2, 1, 3, 4, 0},
    {6, 7, 5, 4, 8},
};

uint16_t call_abs(CpuRegs* r, const EshotCopy& k, uint16_t v) {
    call_far_args(r, FarAddr{k.abs.seg, k.abs.off}, k.seg, k.from_vector_off, {v});
    return r->AX;
}

// A signed 16-bit quotient of two values the caller has made non-zero
// (abs keeps -32768, which is the only negative one).
int16_t quotient(int16_t a, int16_t b) { return static_cast<int16_t>(int32_t{a} / int32_t{b}); }

}  // namespace

void dir_to_velocity(CpuRegs* r, const EshotCopy& k) {
    CFrame f(r, 0, {Saved::SI, Saved::DI});
    const uint16_t d = f.arg(0);
    // -1..16 only: -1 names 15 and 16 names 0; anything else writes nothing.
    if (add_w(d, 1) <= 17) {
        loop_poll(r, code_addr(k.seg, k.to_velocity_off));  // the jump through the case table
        const DirVelocity v = kDirVelocity[add_w(d, 16) & 15];
        const FarPtr xp = f.arg_far(1), yp = f.arg_far(3);
        wr16(xp.seg, xp.off, uw(v.x));
        wr16(yp.seg, yp.off, uw(v.y));
    }
    f.leave();
}

void dir_from_vector(CpuRegs* r, const EshotCopy& k) {
    CFrame f(r, 4, {Saved::SI, Saved::DI});
    const int16_t dx = f.arg_s(0), dy = f.arg_s(1);
    f.set_local(2, call_abs(r, k, uw(dx)));
    if (f.local(2) == 0) f.set_local(2, 1);
    f.set_local(4, call_abs(r, k, uw(dy)));
    if (f.local(4) == 0) f.set_local(4, 1);
    const int16_t mx = sw(f.local(2)), my = sw(f.local(4));
    Ratio ratio;
    if (mx >= my) {
        const int16_t q = quotient(mx, my);
        ratio = q == 1 ? kDiagonal : q == 2 ? kFlat : kAxisX;
    } else {
        const int16_t q = quotient(my, mx);
        ratio = q == 1 ? kDiagonal : q == 2 ? kSteep : kAxisY;
    }
    loop_poll(r, code_addr(k.seg, k.from_vector_off));  // behind the classification
    const int quadrant = (dx < 0 ? 2 : 0) + (dy < 0 ? 1 : 0);
    loop_poll(r, code_addr(k.seg, k.from_vector_off));  // behind the selection
    r->AX = kByQuadrant[quadrant][ratio];
    f.leave();
}
