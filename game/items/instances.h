// Each stage program's copies of the item-module routines: addresses of their
// data, segment words and callees, and the return offsets of their calls.
//
// Where a copy has no return offset or poll place of its own on record, its
// calls and loops are labelled with the calling routine's entry offset.
#pragma once

#include "game/items/items.h"

namespace items {

// --- collision -------------------------------------------------------------------

inline constexpr CollideCopy kCollideStg1{0x0000, 0x1927, {0x10B1, 0x31DC}, {0x1AAB, 0x1AEE, 0x1B31, 0x1B74, 0x1BB7}, true};
inline constexpr CollideCopy kCollideStg2{0x0000, 0x1997, {0x11AA, 0x32EA}, {0x1B15, 0x1B58, 0x1B9B, 0x1BDE, 0x1C21}, false};
inline constexpr CollideCopy kCollideStg3{0x0000, 0x17C6, {0x10EC, 0x31DC}, {0x1944, 0x1987, 0x19CA, 0x1A0D, 0x1A50}, false};
inline constexpr CollideCopy kCollideStg4{0x0000, 0x156C, {0x10B8, 0x31DC}, {0x16EA, 0x172D, 0x1770, 0x17B3, 0x17F6}, false};
inline constexpr CollideCopy kCollideStg5{0x0000, 0x1438, {0x0F24, 0x2E42}, {0x15BC, 0x15FF, 0x1642, 0x1685, 0x16C8}, true};

// --- frame links ----------------------------------------------------------------------

constexpr LinkStep still(uint8_t t, int16_t a, int16_t b) { return {LinkStep::kStill, t, a, b}; }
constexpr LinkStep loop(uint8_t t, int16_t a, int16_t b) { return {LinkStep::kLoop, t, a, b}; }
constexpr LinkStep set(uint8_t t, int16_t frame, int16_t next) { return {LinkStep::kSet, t, frame, next}; }
inline constexpr LinkStep kKindLoops{LinkStep::kKinds, 1, 0, 0};

inline constexpr FrameLinkCopy kLinksStg1{
    0x0000, 0x0000, 0x0166, 0x01A6, 0x15B9, 0x243A, 0x3C9A, 0x19B7, 0x00C8, 9,
    {0x0BE8}, {0x0BEA}, {0x0BEC},
    {still(1, 0, 40), still(2, 0, 75), loop(1, 36, 37), loop(1, 38, 39), loop(2, 20, 21), loop(2, 42, 43),
     loop(2, 54, 57), loop(2, 59, 60), set(2, 57, 56), loop(2, 68, 70), kKindLoops, set(1, 6, 2), set(1, 11, 7)},
    13,
    {0x001E, 0x0036, 0x004E, 0x0066, 0x007E, 0x0096, 0x00AE, 0x00C6, 0x00E8, 0x013E}, 10};
inline constexpr FrameLinkCopy kLinksStg2{
    0x0000, 0x0000, 0x013A, 0x017A, 0x16C3, 0x244E, 0x3D36, 0x1ACB, 0x00D4, 10,
    {0x0C06}, {0x0C08}, {0},
    {still(1, 0, 50), still(2, 0, 75), loop(2, 20, 21), loop(2, 42, 43), loop(2, 54, 57), loop(1, 40, 42),
     loop(2, 59, 60), set(2, 57, 56), loop(2, 68, 70), kKindLoops},
    10,
    {0x001E, 0x0036, 0x004E, 0x0066, 0x007E, 0x0096, 0x00AE, 0x00D0, 0x0126}, 9};
inline constexpr FrameLinkCopy kLinksStg3{
    0x0000, 0x0000, 0x0122, 0x0162, 0x15F4, 0x244E, 0x3CC8, 0x19F6, 0x00D4, 10,
    {0x0BFA}, {0x0BFC}, {0},
    {still(1, 0, 40), still(2, 0, 75), loop(2, 20, 21), loop(2, 42, 43), loop(2, 54, 57), loop(2, 59, 60),
     set(2, 57, 56), loop(2, 68, 70), kKindLoops},
    9,
    {0x001E, 0x0036, 0x004E, 0x0066, 0x007E, 0x0096, 0x00B8, 0x010E}, 8};
inline constexpr FrameLinkCopy kLinksStg4{
    0x0000, 0x0000, 0x0122, 0x0162, 0x15C0, 0x244E, 0x3C44, 0x19B9, 0x00D4, 7,
    {0x0C9E}, {0x0CA0}, {0},
    {still(1, 0, 28), still(2, 0, 75), loop(2, 20, 21), loop(2, 42, 43), loop(2, 54, 57), loop(2, 59, 60),
     set(2, 57, 56), loop(2, 68, 70), kKindLoops},
    9,
    {0x001E, 0x0036, 0x004E, 0x0066, 0x007E, 0x0096, 0x00B8, 0x010E}, 8};
inline constexpr FrameLinkCopy kLinksStg5{
    0x0000, 0x0000, 0x0144, 0x0184, 0x13F3, 0x141B, 0x2BE3, 0x16E6, 0x00D2, 5,
    {0x0AE6}, {0x0AE8}, {0x0AEA},
    {still(1, 0, 27), still(2, 0, 75), loop(1, 4, 5), loop(2, 20, 21), loop(2, 42, 43), loop(2, 54, 57),
     loop(2, 59, 60), set(2, 57, 56), loop(2, 68, 70), kKindLoops, set(1, 21, 19)},
    11,
    {0x001E, 0x0036, 0x004E, 0x0066, 0x007E, 0x0096, 0x00AE, 0x00D0, 0x0126}, 9};

// --- item slots -----------------------------------------------------------------------

inline constexpr ItemCopy kItemsStg1{0x0A29, 0x0006, 0x01DB, 0x0037, 0x0221, 0x15B9, 0x284E, 0x287C, 0x3C9A,
                                     0x2654, 0x0432, 0x0DEE, 0x004A, 0x0052, 0x0262, &EnemySlot::kStage1,
                                     {0x10B1, 0x2620}, {0x0B55, 0x0094}, 0x05F2};
inline constexpr ItemCopy kItemsStg2{0x0B1E, 0x0004, 0x01D9, 0x0035, 0x021F, 0x16C3, 0x28EA, 0x2918, 0x3D36,
                                     0x26DA, 0x046A, 0x0E46, 0x004A, 0x0052, 0x0282, &EnemySlot::kStage2to4,
                                     {0x11AA, 0x272E}, {0x0C38, 0x0090}, 0x05F0};
inline constexpr ItemCopy kItemsStg3{0x0A60, 0x0000, 0x01D5, 0x0031, 0x021B, 0x15F4, 0x287C, 0x28AA, 0x3CC8,
                                     0x266C, 0x046A, 0x0E2E, 0x004A, 0x0052, 0x0282, &EnemySlot::kStage2to4,
                                     {0x10EC, 0x2620}, {0x0B90, 0x0096}, 0x05EC};
inline constexpr ItemCopy kItemsStg4{0x0A27, 0x000A, 0x01DF, 0x003B, 0x0225, 0x15C0, 0x27F8, 0x2826, 0x3C44,
                                     0x25E8, 0x046A, 0x0EB2, 0x004A, 0x0052, 0x0282, &EnemySlot::kStage2to4,
                                     {0x10B8, 0x2620}, {0x0B58, 0x0090}, 0x05F6};
inline constexpr ItemCopy kItemsStg5{0x0B80, 0x0008, 0x01DD, 0x0039, 0x0223, 0x13F3, 0x17A2, 0x17D0, 0x2BE3,
                                     0x15A6, 0x0442, 0x0DCC, 0x0048, 0x0050, 0x0262, &EnemySlot::kStage5,
                                     {0x0F24, 0x2286}, {0x0A5A, 0x008C}, 0x05F4};

}  // namespace items
