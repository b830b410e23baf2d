// Each program's C runtime and data group: the load-relative segments of
// the runtime's code and of the data group, and the place of every runtime
// entry the program links, as named constants:
//
//   addr::stg1::crt_seg == 0x10B1, addr::stg1::crt::outp == FarAddr{0x10B1, 0x2066}
//
// The entry lists also make the loader's binding tables (dos/crt_binding.cpp):
// X(name, OFF, "Microsoft C name"). stg1, stg3 and stg4 link the same runtime
// at the same offsets. A list may hold a C name twice (two entries of
// _fmemset): the second is name2.
#pragma once

#include <cstdint>

#include "core/field.h"

#define QX_CRT_MENU(X)                     \
    X(exit, 01DD, "exit")                  \
    X(fclose, 06A4, "fclose")              \
    X(fopen, 079E, "fopen")                \
    X(fread, 07BA, "fread")                \
    X(puts, 092C, "puts")                  \
    X(fmalloc, 1832, "_fmalloc")           \
    X(ffree, 1838, "_ffree")               \
    X(fmsize, 1AF8, "_fmsize")             \
    X(fstrlen, 1B82, "_fstrlen")           \
    X(fseek, 1D30, "fseek")                \
    X(sprintf, 1F4C, "sprintf")            \
    X(inp, 1FB8, "inp")                    \
    X(outp, 1FC6, "outp")                  \
    X(time, 1FD4, "time")                  \
    X(fmemmove, 238C, "_fmemmove")         \
    X(fmemset, 24B4, "_fmemset")           \
    X(srand, 2560, "srand")                \
    X(rand, 2572, "rand")                  \
    X(execl, 2C84, "execl")                \
    X(dos_allocmem, 3032, "_dos_allocmem") \
    X(chain_intr, 304C, "_chain_intr")     \
    X(dos_getvect, 3068, "_dos_getvect")   \
    X(dos_open, 307A, "_dos_open")         \
    X(dos_setvect, 3094, "_dos_setvect")   \
    X(disable, 30AA, "_disable")           \
    X(enable, 30AC, "_enable")             \
    X(ldiv, 30AE, "_aFldiv")               \
    X(lmul, 3148, "_aFlmul")               \
    X(lrem, 317A, "_aFlrem")               \
    X(lshl, 321A, "_aFlshl")               \
    X(lshr, 3226, "_aFlshr")               \
    X(fmemcpy, 3232, "_fmemcpy")           \
    X(fmemset2, 3290, "_fmemset")

#define QX_CRT_PROLOG(X)                   \
    X(exit, 01DB, "exit")                  \
    X(fclose, 06A2, "fclose")              \
    X(fopen, 079C, "fopen")                \
    X(fread, 07B8, "fread")                \
    X(fmalloc, 1722, "_fmalloc")           \
    X(ffree, 1728, "_ffree")               \
    X(fstrlen, 1A64, "_fstrlen")           \
    X(fcloseall, 1B8E, "fcloseall")        \
    X(fseek, 1BB4, "fseek")                \
    X(sprintf, 1DD0, "sprintf")            \
    X(inp, 1E3C, "inp")                    \
    X(outp, 1E4A, "outp")                  \
    X(fmemmove, 1EFA, "_fmemmove")         \
    X(fmemset, 2022, "_fmemset")           \
    X(abs, 20CE, "abs")                    \
    X(rand, 20EE, "rand")                  \
    X(execl, 2800, "execl")                \
    X(dos_allocmem, 2BAE, "_dos_allocmem") \
    X(chain_intr, 2BC8, "_chain_intr")     \
    X(dos_close, 2BE4, "_dos_close")       \
    X(dos_getvect, 2BF2, "_dos_getvect")   \
    X(dos_open, 2C04, "_dos_open")         \
    X(dos_setvect, 2C1E, "_dos_setvect")   \
    X(disable, 2C34, "_disable")           \
    X(enable, 2C36, "_enable")             \
    X(ldiv, 2C38, "_aFldiv")               \
    X(lmul, 2CD2, "_aFlmul")               \
    X(lrem, 2D04, "_aFlrem")               \
    X(lshl, 2DA4, "_aFlshl")               \
    X(lshr, 2DB0, "_aFlshr")               \
    X(fmemcpy, 2DBC, "_fmemcpy")           \
    X(fmemset2, 2E1A, "_fmemset")

#define QX_CRT_SEL(X)                      \
    X(exit, 01DF, "exit")                  \
    X(fclose, 06A6, "fclose")              \
    X(fopen, 07A0, "fopen")                \
    X(fread, 07BC, "fread")                \
    X(fwrite, 092E, "fwrite")              \
    X(puts, 0AC6, "puts")                  \
    X(fmalloc, 19CC, "_fmalloc")           \
    X(ffree, 19D2, "_ffree")               \
    X(fstrcpy, 1CD8, "_fstrcpy")           \
    X(fstrlen, 1D0E, "_fstrlen")           \
    X(fseek, 1E38, "fseek")                \
    X(sprintf, 2054, "sprintf")            \
    X(inp, 20C0, "inp")                    \
    X(outp, 20CE, "outp")                  \
    X(fmemmove, 217E, "_fmemmove")         \
    X(fmemset, 22A6, "_fmemset")           \
    X(execl, 2A3C, "execl")                \
    X(dos_allocmem, 2DEA, "_dos_allocmem") \
    X(chain_intr, 2E04, "_chain_intr")     \
    X(dos_getvect, 2E20, "_dos_getvect")   \
    X(dos_setvect, 2E32, "_dos_setvect")   \
    X(disable, 2E48, "_disable")           \
    X(enable, 2E4A, "_enable")             \
    X(ldiv, 2E4C, "_aFldiv")               \
    X(lmul, 2EE6, "_aFlmul")               \
    X(lrem, 2F18, "_aFlrem")               \
    X(lshl, 2FB8, "_aFlshl")               \
    X(lshr, 2FC4, "_aFlshr")               \
    X(fmemcpy, 2FD0, "_fmemcpy")           \
    X(fmemset2, 302E, "_fmemset")

#define QX_CRT_EPILOG(X)                   \
    X(exit, 01E1, "exit")                  \
    X(fclose, 06A8, "fclose")              \
    X(fopen, 07A2, "fopen")                \
    X(fread, 07BE, "fread")                \
    X(puts, 0930, "puts")                  \
    X(fmalloc, 1836, "_fmalloc")           \
    X(ffree, 183C, "_ffree")               \
    X(fmsize, 1AFC, "_fmsize")             \
    X(fstrlen, 1B86, "_fstrlen")           \
    X(fseek, 1CB0, "fseek")                \
    X(sprintf, 1ECC, "sprintf")            \
    X(inp, 1F38, "inp")                    \
    X(outp, 1F46, "outp")                  \
    X(fmemmove, 1FF6, "_fmemmove")         \
    X(fmemset, 211E, "_fmemset")           \
    X(execl, 28B4, "execl")                \
    X(dos_allocmem, 2C62, "_dos_allocmem") \
    X(chain_intr, 2C7C, "_chain_intr")     \
    X(dos_close, 2C98, "_dos_close")       \
    X(dos_getvect, 2CA6, "_dos_getvect")   \
    X(dos_open, 2CB8, "_dos_open")         \
    X(dos_setvect, 2CD2, "_dos_setvect")   \
    X(disable, 2CE8, "_disable")           \
    X(enable, 2CEA, "_enable")             \
    X(ldiv, 2CEC, "_aFldiv")               \
    X(lmul, 2D86, "_aFlmul")               \
    X(lrem, 2DB8, "_aFlrem")               \
    X(lshl, 2E58, "_aFlshl")               \
    X(lshr, 2E64, "_aFlshr")               \
    X(fmemcpy, 2E70, "_fmemcpy")           \
    X(fmemset2, 2ECE, "_fmemset")

#define QX_CRT_STG134(X)                   \
    X(exit, 01DB, "exit")                  \
    X(fclose, 06A2, "fclose")              \
    X(fopen, 079C, "fopen")                \
    X(fread, 07B8, "fread")                \
    X(fwrite, 092A, "fwrite")              \
    X(fmalloc, 18BA, "_fmalloc")           \
    X(ffree, 18C0, "_ffree")               \
    X(fstrlen, 1BFC, "_fstrlen")           \
    X(fcloseall, 1DAA, "fcloseall")        \
    X(fseek, 1DD0, "fseek")                \
    X(sprintf, 1FEC, "sprintf")            \
    X(inp, 2058, "inp")                    \
    X(outp, 2066, "outp")                  \
    X(time, 2074, "time")                  \
    X(fmemmove, 242C, "_fmemmove")         \
    X(fmemset, 2554, "_fmemset")           \
    X(abs, 2600, "abs")                    \
    X(srand, 260E, "srand")                \
    X(rand, 2620, "rand")                  \
    X(execl, 2D32, "execl")                \
    X(dos_allocmem, 30E0, "_dos_allocmem") \
    X(chain_intr, 30FA, "_chain_intr")     \
    X(dos_getvect, 3116, "_dos_getvect")   \
    X(dos_setvect, 3128, "_dos_setvect")   \
    X(disable, 313E, "_disable")           \
    X(enable, 3140, "_enable")             \
    X(ldiv, 3142, "_aFldiv")               \
    X(lmul, 31DC, "_aFlmul")               \
    X(lrem, 320E, "_aFlrem")               \
    X(lshl, 32AE, "_aFlshl")               \
    X(lshr, 32BA, "_aFlshr")               \
    X(fmemcpy, 32C6, "_fmemcpy")           \
    X(fmemset2, 3324, "_fmemset")

#define QX_CRT_STG2(X)                     \
    X(exit, 01DB, "exit")                  \
    X(fclose, 06A2, "fclose")              \
    X(fopen, 079C, "fopen")                \
    X(fread, 07B8, "fread")                \
    X(fwrite, 092A, "fwrite")              \
    X(puts, 0AC2, "puts")                  \
    X(fmalloc, 19C8, "_fmalloc")           \
    X(ffree, 19CE, "_ffree")               \
    X(fstrlen, 1D0A, "_fstrlen")           \
    X(fcloseall, 1EB8, "fcloseall")        \
    X(fseek, 1EDE, "fseek")                \
    X(sprintf, 20FA, "sprintf")            \
    X(inp, 2166, "inp")                    \
    X(outp, 2174, "outp")                  \
    X(time, 2182, "time")                  \
    X(fmemmove, 253A, "_fmemmove")         \
    X(fmemset, 2662, "_fmemset")           \
    X(abs, 270E, "abs")                    \
    X(srand, 271C, "srand")                \
    X(rand, 272E, "rand")                  \
    X(execl, 2E40, "execl")                \
    X(dos_allocmem, 31EE, "_dos_allocmem") \
    X(chain_intr, 3208, "_chain_intr")     \
    X(dos_getvect, 3224, "_dos_getvect")   \
    X(dos_setvect, 3236, "_dos_setvect")   \
    X(disable, 324C, "_disable")           \
    X(enable, 324E, "_enable")             \
    X(ldiv, 3250, "_aFldiv")               \
    X(lmul, 32EA, "_aFlmul")               \
    X(lrem, 331C, "_aFlrem")               \
    X(lshl, 33BC, "_aFlshl")               \
    X(lshr, 33C8, "_aFlshr")               \
    X(fmemcpy, 33D4, "_fmemcpy")           \
    X(fmemset2, 3432, "_fmemset")

#define QX_CRT_STG5(X)                     \
    X(exit, 01DB, "exit")                  \
    X(fclose, 06A2, "fclose")              \
    X(fopen, 079C, "fopen")                \
    X(fread, 07B8, "fread")                \
    X(fwrite, 092A, "fwrite")              \
    X(fmalloc, 18BA, "_fmalloc")           \
    X(ffree, 18C0, "_ffree")               \
    X(fstrlen, 1BFC, "_fstrlen")           \
    X(fcloseall, 1D26, "fcloseall")        \
    X(fseek, 1D4C, "fseek")                \
    X(sprintf, 1F68, "sprintf")            \
    X(inp, 1FD4, "inp")                    \
    X(outp, 1FE2, "outp")                  \
    X(fmemmove, 2092, "_fmemmove")         \
    X(fmemset, 21BA, "_fmemset")           \
    X(abs, 2266, "abs")                    \
    X(rand, 2286, "rand")                  \
    X(execl, 2998, "execl")                \
    X(dos_allocmem, 2D46, "_dos_allocmem") \
    X(chain_intr, 2D60, "_chain_intr")     \
    X(dos_getvect, 2D7C, "_dos_getvect")   \
    X(dos_setvect, 2D8E, "_dos_setvect")   \
    X(disable, 2DA4, "_disable")           \
    X(enable, 2DA6, "_enable")             \
    X(ldiv, 2DA8, "_aFldiv")               \
    X(lmul, 2E42, "_aFlmul")               \
    X(lrem, 2E74, "_aFlrem")               \
    X(lshl, 2F14, "_aFlshl")               \
    X(lshr, 2F20, "_aFlshr")               \
    X(fmemcpy, 2F2C, "_fmemcpy")           \
    X(fmemset2, 2F8A, "_fmemset")

// Every entry that some program links, in the runtime's order: the fields
// of CrtEntries. A program's list naming an entry missing here does not
// compile.
#define QX_CRT_NAMES(X) \
    X(exit)             \
    X(fclose)           \
    X(fopen)            \
    X(fread)            \
    X(fwrite)           \
    X(puts)             \
    X(fmalloc)          \
    X(ffree)            \
    X(fmsize)           \
    X(fstrcpy)          \
    X(fstrlen)          \
    X(fcloseall)        \
    X(fseek)            \
    X(sprintf)          \
    X(inp)              \
    X(outp)             \
    X(time)             \
    X(fmemmove)         \
    X(fmemset)          \
    X(abs)              \
    X(srand)            \
    X(rand)             \
    X(execl)            \
    X(dos_allocmem)     \
    X(chain_intr)       \
    X(dos_close)        \
    X(dos_getvect)      \
    X(dos_open)         \
    X(dos_setvect)      \
    X(disable)          \
    X(enable)           \
    X(ldiv)             \
    X(lmul)             \
    X(lrem)             \
    X(lshl)             \
    X(lshr)             \
    X(fmemcpy)          \
    X(fmemset2)

// One program's C runtime: its code segment and the offset of every entry
// it links, 0 where the program does not link the entry. Each program has
// one, made from its entry list (addr::<program>::crt_entries,
// addr::<Program>::crt_entries); the records of the modules that call into
// the runtime hold a reference to it.
struct CrtEntries {
    uint16_t seg = 0;  // load-relative
#define QX_CRT_FIELD(name) uint16_t name = 0;
    QX_CRT_NAMES(QX_CRT_FIELD)
#undef QX_CRT_FIELD
    // The far address of one of the entries.
    constexpr FarAddr at(uint16_t entry) const { return FarAddr{.seg = seg, .off = entry}; }
};

namespace addr {
#define QX_CRT_ENTRY(name, OFF, c_name) inline constexpr FarAddr name{.seg = crt_seg, .off = 0x##OFF};
#define QX_CRT_MEMBER(name, OFF, c_name) static constexpr FarAddr name{.seg = crt_seg, .off = 0x##OFF};
// QX_PROGRAM_RUNTIME(program, runtime segment, data group, entry list): the
// names and the program's CrtEntries as members of addr::runtime::<program>,
// which addr::<Program> (core/programs/addresses.h) builds on, and the same
// in namespace addr::<program>.
#define QX_CRT_SET(name, OFF, c_name) e.name = 0x##OFF;
#define QX_PROGRAM_RUNTIME(prog, CRT, DGROUP, entries)                           \
    namespace runtime {                                                          \
    struct prog {                                                                \
        static constexpr uint16_t crt_seg = 0x##CRT;                             \
        static constexpr uint16_t dgroup = 0x##DGROUP;                           \
        struct crt {                                                             \
            entries(QX_CRT_MEMBER)                                               \
        };                                                                       \
        static constexpr CrtEntries crt_entries = [] {                           \
            CrtEntries e{.seg = crt_seg};                                        \
            entries(QX_CRT_SET) return e;                                        \
        }();                                                                     \
    };                                                                           \
    }                                                                            \
    namespace prog {                                                             \
    inline constexpr uint16_t crt_seg = 0x##CRT;                                 \
    inline constexpr uint16_t dgroup = 0x##DGROUP;                               \
    namespace crt {                                                              \
    entries(QX_CRT_ENTRY)                                                        \
    }                                                                            \
    inline constexpr const CrtEntries& crt_entries = runtime::prog::crt_entries; \
    }
QX_PROGRAM_RUNTIME(menu, 073F, 0F76, QX_CRT_MENU)
QX_PROGRAM_RUNTIME(prolog, 09B0, 11B0, QX_CRT_PROLOG)
QX_PROGRAM_RUNTIME(sel, 0919, 1044, QX_CRT_SEL)
QX_PROGRAM_RUNTIME(stg1, 10B1, 19B7, QX_CRT_STG134)
QX_PROGRAM_RUNTIME(stg2, 11AA, 1ACB, QX_CRT_STG2)
QX_PROGRAM_RUNTIME(stg3, 10EC, 19F6, QX_CRT_STG134)
QX_PROGRAM_RUNTIME(stg4, 10B8, 19B9, QX_CRT_STG134)
QX_PROGRAM_RUNTIME(stg5, 0F24, 16E6, QX_CRT_STG5)
QX_PROGRAM_RUNTIME(epilog, 085B, 103E, QX_CRT_EPILOG)
#undef QX_PROGRAM_RUNTIME
#undef QX_CRT_SET
#undef QX_CRT_MEMBER
#undef QX_CRT_ENTRY

// QX_PROGRAM_PARAGRAPH(program, name, PARA): a named load-relative
// paragraph of a program's data, in namespace addr::<program> and as a
// member of addr::paragraphs::<program>.
#define QX_PROGRAM_PARAGRAPH(prog, name, PARA)     \
    namespace prog {                               \
    inline constexpr uint16_t name = 0x##PARA;     \
    }                                              \
    namespace paragraphs {                         \
    struct prog {                                  \
        static constexpr uint16_t name = 0x##PARA; \
    };                                             \
    }
// The world of each stage program: the load-relative paragraph of the data
// segment that its stage modules share.
QX_PROGRAM_PARAGRAPH(stg1, world, 15B9)
QX_PROGRAM_PARAGRAPH(stg2, world, 16C3)
QX_PROGRAM_PARAGRAPH(stg3, world, 15F4)
QX_PROGRAM_PARAGRAPH(stg4, world, 15C0)
QX_PROGRAM_PARAGRAPH(stg5, world, 13F3)
// The far data segment of the programs without a stage world (their
// pictures, the jamo arrays, the state record): its load-relative paragraph.
QX_PROGRAM_PARAGRAPH(menu, far_data, 0D11)
QX_PROGRAM_PARAGRAPH(sel, far_data, 0DF2)
QX_PROGRAM_PARAGRAPH(prolog, far_data, 0F3B)
QX_PROGRAM_PARAGRAPH(epilog, far_data, 0DF1)
#undef QX_PROGRAM_PARAGRAPH
}  // namespace addr
