#include "launcher/unpack.h"

#include <algorithm>
#include <iterator>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "core/few.h"
#include "launcher/pklite.h"

namespace {

constexpr int kMaxPasses = 4;
constexpr char kExepackMsg[] = "Packed file is corrupt";
constexpr size_t kExepackMsgLen = sizeof kExepackMsg - 1;
constexpr size_t kMaxRelocs = 0xFFFF;            // the MZ header's count is 16 bits
constexpr uint16_t kExepackIp = 0x0010;          // the stub behind the 16-byte header
constexpr uint16_t kExepackLongIp = 0x0012;      // the stub behind the 18-byte header
constexpr size_t kPkliteVersionAt = 0x1C;        // PKLITE's version word, behind the MZ header's fields
constexpr uint16_t kPkliteVersionBits = 0x0FFF;  // the version word without its flag bits
constexpr uint16_t kPkliteUnpacked = 0x010C;     // 1.12
// The PKLITE releases of each stub family, as version words (1.00, 1.03,
// 1.05; 1.12, 1.13; 1.14, 1.15; 1.50, 2.01), and the family's name where the
// version word is none of them.
struct PkliteFamilyText {
    PkliteStub::Family family;
    Few<uint16_t, 3> releases;
    const char* text;
};
constexpr PkliteFamilyText kPkliteFamilies[] = {
    {.family = PkliteStub::V100, .releases = {0x100, 0x103, 0x105}, .text = "PKLITE 1.00, 1.03 or 1.05"},
    {.family = PkliteStub::V112, .releases = {0x10C, 0x10D}, .text = "PKLITE 1.12 or 1.13"},
    {.family = PkliteStub::V114, .releases = {0x10E, 0x10F}, .text = "PKLITE 1.14 or 1.15"},
    {.family = PkliteStub::V150, .releases = {0x132, 0x201}, .text = "PKLITE 1.50 or 2.01"},
    // No family's entry code: known by the version word its format carries.
    {.family = PkliteStub::NoStub, .releases = {0x10C}, .text = "PKLITE"},
};

// The first instructions of EXEPACK's stub behind its header: the linkers'
// and EXEPACK's own stub (every header form), the same behind mov bp,ax in
// the stub of LINK 3.69 to 5.60, and the stubs of an open-source packer.
constexpr int16_t kExepackStub[] = {0x8C, 0xC0, 0x05, 0x10, 0x00, 0x0E, 0x1F, 0xA3, 0x04, 0x00, 0x03, 0x06,
                                    0x0C, 0x00, 0x8E, 0xC0, 0x8B, 0x0E, 0x06, 0x00, 0x8B, 0xF9, 0x4F, 0x8B};
constexpr int16_t kExepackKeepAx[] = {0x8B, 0xE8};
constexpr int16_t kExepackOpenStub[] = {0x89, 0xC5, 0x8C, 0xC3, 0x83, 0xC3, 0x10, 0x0E, 0x1F, 0x8B, 0x0E, 0x06, 0x00};

// How far from the file's start a PKLITE stub is looked for where the
// header does not lead to it: PKLITE's header is a few paragraphs.
constexpr size_t kPkliteStubReach = 0x10000;
constexpr uint16_t kPkliteCs = 0xFFF0, kPkliteIp = 0x0100;  // PKLITE's entry: the image start

template <size_t N>
constexpr size_t len_of(const int16_t (&)[N]) {
    return N;
}

// Whether the version word is a release of the stub's family.
bool pklite_release(PkliteStub::Family family, uint16_t version) {
    for (const PkliteFamilyText& f : kPkliteFamilies) {
        if (f.family == family) return std::find(f.releases.begin(), f.releases.end(), version) != f.releases.end();
    }
    return false;
}

void put16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

// Start of the EXEPACK header: the packed program's CS:0000.
long long exepack_header(const uint8_t* data) { return le16(data + 8) * 16LL + le16(data + 0x16) * 16LL; }

// The backwards command stream; true when it ended with a "last" command.
bool exepack_expand(uint8_t* buf, size_t src, size_t dst) {
    for (int i = 0; i < 15 && src > 0 && buf[src - 1] == 0xFF; ++i) --src;
    for (;;) {
        if (src < 3) return false;
        const uint8_t cmd = buf[src - 1];
        const size_t n = le16(buf + src - 3);
        if ((cmd & 0xFE) == 0xB2) {
            if (src - 3 < n || dst < n) return false;
            src -= 3 + n;
            dst -= n;
            std::memmove(buf + dst, buf + src, n);
        } else if ((cmd & 0xFE) == 0xB0) {
            if (src < 4 || dst < n) return false;
            dst -= n;
            std::memset(buf + dst, buf[src - 4], n);
            src -= 4;
        } else {
            return false;
        }
        if (cmd & 1) return true;
    }
}

// Where the stub's error text starts, at or behind x; -1 when it is not
// inside the image.
long long exepack_msg_at(const uint8_t* data, long long x, long long image_end) {
    for (long long p = x; p + static_cast<long long>(kExepackMsgLen) <= image_end; ++p) {
        if (std::memcmp(data + p, kExepackMsg, kExepackMsgLen) == 0) return p;
    }
    return -1;
}

// The relocation table behind the stub's error text: 16 groups, group g in
// segment g * 1000h. The groups lie inside the image, or in the zero_tail
// bytes behind its end that an earlier pass left out of the file as zeros;
// a table cut short, or a count that runs on into the next group's count
// word, is damage.
bool exepack_relocs(const uint8_t* data, long long x, long long image_end, size_t zero_tail,
                    std::vector<uint32_t>* relocs) {
    const long long p = exepack_msg_at(data, x, image_end);
    if (p < 0) return false;
    const long long table_end = image_end + static_cast<long long>(zero_tail);
    const auto word = [data, image_end](long long at) {
        const uint8_t lo = at < image_end ? data[at] : 0, hi = at + 1 < image_end ? data[at + 1] : 0;
        return static_cast<uint16_t>(lo | (hi << 8));
    };
    long long r = p + static_cast<long long>(kExepackMsgLen);
    relocs->reserve(64);
    for (uint32_t g = 0; g < 16; ++g) {
        if (r + 2 > table_end) return false;
        const uint16_t count = word(r);
        r += 2;
        if (r + 2LL * count > table_end) return false;
        for (uint16_t i = 0; i < count; ++i, r += 2) relocs->push_back(g * 0x10000 + word(r));
    }
    return true;
}

using MallocBuffer = std::unique_ptr<uint8_t, decltype(&std::free)>;

}  // namespace

int cmp_u32(const void* a, const void* b) {
    uint32_t x, y;
    std::memcpy(&x, a, sizeof x);
    std::memcpy(&y, b, sizeof y);
    return x < y ? -1 : (x > y ? 1 : 0);
}

int code_shape(const uint8_t* data, long long at, long long end, const int16_t* shape, size_t len) {
    if (at < 0) return 0;
    for (size_t i = 0; i < len; ++i) {
        if (at + static_cast<long long>(i) >= end) return -1;
        if (shape[i] != kAny && data[at + static_cast<long long>(i)] != shape[i]) return 0;
    }
    return 1;
}

int led_shape(const uint8_t* data, long long at, long long end, const int16_t* lead, size_t lead_len,
              const int16_t* shape, size_t len, bool* led) {
    *led = false;
    const int lead_shape = lead_len > 0 ? code_shape(data, at, end, lead, lead_len) : 0;
    if (lead_shape == 1) {
        const int r = code_shape(data, at + static_cast<long long>(lead_len), end, shape, len);
        if (r != 0) {
            *led = true;
            return r;
        }
    }
    const int r = code_shape(data, at, end, shape, len);
    // Cut inside the lead: the shape may follow it.
    return lead_shape < 0 && r == 0 ? -1 : r;
}

PackerMarks packer_marks(const uint8_t* data, size_t size) {
    PackerMarks m;
    if (size < 28 || data[0] != 'M' || data[1] != 'Z') return m;
    m.pklite = pklite_stub(data, size);
    if (m.pklite.family != PkliteStub::NoStub) {
        m.kind = PackerMarks::Pklite;
        // A file too short to hold the version word holds no version.
        m.version = size >= kPkliteVersionAt + 2 ? le16(data + kPkliteVersionAt) & kPkliteVersionBits : 0;
        return m;
    }
    // PKLITE's stub at its entry (the image start) in a file that holds it
    // whole, with a version word of its family, where the image ends before
    // it does: its page fields were damaged, or set to a length cut inside it.
    if (le16(data + 0x16) == kPkliteCs && le16(data + 0x14) == kPkliteIp && size >= kPkliteVersionAt + 2) {
        const auto file_end = static_cast<long long>(size);
        const PkliteStub::Family whole = pklite_family_at(data, le16(data + 8) * 16LL, file_end);
        const uint16_t version = le16(data + kPkliteVersionAt) & kPkliteVersionBits;
        if (whole != PkliteStub::NoStub && mz_image_end(data) < file_end && pklite_release(whole, version)) {
            m.kind = PackerMarks::Pklite;
            m.version = version;
            m.pklite.family = whole;
            m.cut = true;
            return m;
        }
    }
    // EXEPACK's stub starts just behind its header at CS:0000, whose length
    // the IP gives. A file whose image (or the file itself) ends before the
    // stub that an EXEPACK file's header points to (IP 0010h or 0012h, no
    // relocation entries of its own) was cut inside its packed data, whether
    // or not its page fields were set to the cut length.
    const uint16_t ip = le16(data + 0x14);
    const long long s = mz_image_end(data);
    const long long end = s < static_cast<long long>(size) ? s : static_cast<long long>(size);
    const long long entry = exepack_header(data) + ip;
    bool keeps_ax = false;
    const int linker = led_shape(data, entry, end, kExepackKeepAx, len_of(kExepackKeepAx), kExepackStub,
                                 len_of(kExepackStub), &keeps_ax);
    const int open = code_shape(data, entry, end, kExepackOpenStub, len_of(kExepackOpenStub));
    const bool stub = linker == 1 || open == 1;
    const bool cut =
        !stub && (linker < 0 || open < 0) && le16(data + 6) == 0 && (ip == kExepackIp || ip == kExepackLongIp);
    if (stub || cut) {
        m.kind = PackerMarks::Exepack;
        m.header_len = ip;
        m.cut = cut;
        // The entry 2 bytes into the stub behind a 16-byte header (closed
        // by "RB" where an 18-byte header has its skip word), as the later
        // linkers' stub opens with mov bp,ax: the IP is damaged.
        const long long x = exepack_header(data);
        if (stub && ip == kExepackLongIp && x + 0x12 <= end && le16(data + x + 0x0E) == 0x4252 &&
            le16(data + x + 0x10) != 0x4252) {
            m.header_len = kExepackIp;
            m.astray = true;
        }
        return m;
    }
    // No stub where the header leads, but one laid out as its packer lays
    // it out at a paragraph of the file: the header was damaged. EXEPACK's
    // behind its header closed by "RB", in a file without relocation
    // entries: anywhere where the IP is EXEPACK's, else (the IP damaged)
    // where CS:0000 lies. PKLITE's where the entry is PKLITE's (FFF0h:0100h,
    // the image start) but the header's length does not lead to it, in a
    // file with a version word of its family.
    if (le16(data + 6) == 0) {
        const bool exepack_ip = ip == kExepackIp || ip == kExepackLongIp;
        const long long x0 = exepack_header(data);
        for (long long x = exepack_ip ? 0x20 : x0; x + 0x12 <= static_cast<long long>(size); x += 16) {
            for (const int len : {kExepackIp, kExepackLongIp}) {
                if (le16(data + x + len - 2) != 0x4252) continue;
                const long long at = x + len, stop = static_cast<long long>(size);
                bool led = false;
                if (led_shape(data, at, stop, kExepackKeepAx, len_of(kExepackKeepAx), kExepackStub,
                              len_of(kExepackStub), &led) == 1 ||
                    code_shape(data, at, stop, kExepackOpenStub, len_of(kExepackOpenStub)) == 1) {
                    m.kind = PackerMarks::Exepack;
                    m.header_len = len;
                    m.astray = true;
                    return m;
                }
            }
            if (!exepack_ip) break;
        }
    }
    if (le16(data + 0x16) == kPkliteCs && ip == kPkliteIp && size >= kPkliteVersionAt + 2) {
        const uint16_t version = le16(data + kPkliteVersionAt) & kPkliteVersionBits;
        for (size_t at = 0x20; at < size && at < kPkliteStubReach; at += 16) {
            const auto here = static_cast<long long>(at);
            const PkliteStub found = pklite_stub_at(data, size, here, here);
            if (found.family == PkliteStub::NoStub || !pklite_release(found.family, version)) continue;
            m.kind = PackerMarks::Pklite;
            m.version = version;
            m.pklite = found;
            m.astray = true;
            return m;
        }
    }
    return m;
}

namespace {

// EXEPACK's 16-byte header at CS:0000 inside the image, the image inside the file.
bool exepack_header_fits(const uint8_t* data, size_t size) {
    if (size < 64 || data[0] != 'M' || data[1] != 'Z') return false;
    const long long s = mz_image_end(data);
    return s <= static_cast<long long>(size) && exepack_header(data) + 16 <= s;
}

}  // namespace

bool exepack_detect(const uint8_t* data, size_t size) {
    return exepack_header_fits(data, size) && le16(data + 0x14) == kExepackIp &&
           le16(data + exepack_header(data) + 0x0E) == 0x4252;
}

void packer_text(const PackerMarks& m, char* buf, size_t size) {
    if (size == 0) return;
    if (m.kind == PackerMarks::Pklite) {
        for (const PkliteFamilyText& f : kPkliteFamilies) {
            if (f.family != m.pklite.family) continue;
            if (!pklite_release(f.family, m.version)) {
                std::snprintf(buf, size, "%s", f.text);
            } else {
                std::snprintf(buf, size, "PKLITE %u.%02u", (m.version >> 8) & 0x0Fu, m.version & 0xFFu);
            }
            return;
        }
        buf[0] = '\0';
    } else if (m.kind == PackerMarks::Exepack) {
        std::snprintf(buf, size, "EXEPACK (%d-byte header)", m.header_len);
    } else {
        buf[0] = '\0';
    }
}

int exepack_unpack(const uint8_t* data, size_t size, UnpackedProgram* out, size_t zero_tail) {
    (void)size;  // exepack_detect has checked the image end against it
    const long long x = exepack_header(data);
    const long long image_end = mz_image_end(data);
    const uint8_t* h = data + x;
    const size_t packed = le16(data + 0x16) * size_t{16};
    const size_t unpacked = le16(h + 0x0C) * size_t{16};
    if (unpacked < packed) return -1;

    UnpackedProgram result;
    try {
        result.image.assign(unpacked ? unpacked : 1, 0);
        std::memcpy(result.image.data(), data + le16(data + 8) * 16, packed);
        if (!exepack_expand(result.image.data(), packed, unpacked)) return -1;
        if (!exepack_relocs(data, x, image_end, zero_tail, &result.relocs)) return -1;
    } catch (const std::bad_alloc&) {
        return -1;
    }
    result.image_len = unpacked;
    result.ip = le16(h + 0x00);
    result.cs = le16(h + 0x02);
    result.sp = le16(h + 0x08);
    result.ss = le16(h + 0x0A);
    *out = std::move(result);
    return 0;
}

int build_mz(const uint8_t* image, size_t image_len, uint32_t* relocs, size_t count, uint16_t ss, uint16_t sp,
             uint16_t cs, uint16_t ip, uint16_t extra_paras, uint8_t** out, size_t* out_size) {
    if (count > kMaxRelocs) return -1;
    if (count) std::qsort(relocs, count, sizeof *relocs, cmp_u32);

    size_t len = image_len;
    while (len > 0 && image[len - 1] == 0) --len;
    len = (len + 15) & ~size_t{15};
    const size_t header = (28 + 4 * count + 15) & ~size_t{15};
    const size_t total = header + len;

    auto* buf = static_cast<uint8_t*>(std::calloc(total, 1));
    if (!buf) return -1;

    const long long t = static_cast<int16_t>(ss) * 16LL + sp - static_cast<long long>(len);
    long long min_alloc = (t > 0 ? (t + 15) / 16 : 0) + extra_paras + 16;
    if (min_alloc > 0xFFFF) min_alloc = 0xFFFF;

    buf[0] = 'M';
    buf[1] = 'Z';
    put16(buf + 0x02, static_cast<uint32_t>(total % 512));
    put16(buf + 0x04, static_cast<uint32_t>((total + 511) / 512));
    put16(buf + 0x06, static_cast<uint32_t>(count));
    put16(buf + 0x08, static_cast<uint32_t>(header / 16));
    put16(buf + 0x0A, static_cast<uint32_t>(min_alloc));
    put16(buf + 0x0C, 0xFFFF);
    put16(buf + 0x0E, ss);
    put16(buf + 0x10, sp);
    put16(buf + 0x14, ip);
    put16(buf + 0x16, cs);
    put16(buf + 0x18, 0x001C);
    for (size_t e = 0; e < count; ++e) {
        put16(buf + 0x1C + 4 * e, relocs[e] & 0x0F);
        put16(buf + 0x1E + 4 * e, (relocs[e] >> 4) & 0xFFFF);
    }
    // Bytes the image lacks up to its rounded length stay zero.
    const size_t copy = image_len < len ? image_len : len;
    if (copy) std::memcpy(buf + header, image, copy);
    *out = buf;
    *out_size = total;
    return 0;
}

namespace {

// What one pass makes of a file.
enum class Layer {
    Plain,    // nothing marks it as packed
    Off,      // a layer of packing came off
    Refused,  // packed in a way that cannot be unpacked, or damaged
};

// The marks of a format the import unpacks, as its own marks show it:
// PKLITE 1.12's version word, EXEPACK's 16-byte header.
PackerMarks format_marks(PackerMarks::Kind kind) {
    PackerMarks m;
    m.kind = kind;
    if (kind == PackerMarks::Pklite) m.version = kPkliteUnpacked;
    if (kind == PackerMarks::Exepack) m.header_len = kExepackIp;
    return m;
}

// Takes one layer of packing off a file. A file that carries a format's own
// marks and whose data decode is unpacked whatever its stub. One whose data
// do not decode is packed where its entry code is a known stub's; the file
// itself (not under_layer) is plain otherwise, a program that may hold those
// bytes by chance, while in what a layer unpacked to the marks are taken as
// packing, and it is damaged. *marks (packer_marks of the file) gains the
// format's marks where it had none.
Layer take_layer(const uint8_t* data, size_t size, size_t zero_tail, bool under_layer, PackerMarks* marks,
                 UnpackedProgram* step, UnpackFailure::Reason* reason) {
    const bool pklite = pklite_detect(data, size);
    if (pklite && pklite_unpack(data, size, marks->pklite, step) == 0) {
        if (marks->kind != PackerMarks::Pklite) *marks = format_marks(PackerMarks::Pklite);
        return Layer::Off;
    }
    const bool exepack = exepack_detect(data, size);
    if (exepack && exepack_unpack(data, size, step, zero_tail) == 0) {
        if (marks->kind != PackerMarks::Exepack) *marks = format_marks(PackerMarks::Exepack);
        return Layer::Off;
    }
    if (marks->kind == PackerMarks::None) {
        if (!under_layer || !(pklite || exepack)) return Layer::Plain;
        *marks = format_marks(pklite ? PackerMarks::Pklite : PackerMarks::Exepack);
        *reason = UnpackFailure::Damaged;
        return Layer::Refused;
    }

    *reason = UnpackFailure::Damaged;
    // A stub the header does not lead to, or one the image ends before: never
    // unpacked by a damaged header.
    if (marks->astray || marks->cut) return Layer::Refused;
    if (marks->kind == PackerMarks::Pklite) {
        // The 1.12 stub with 1.12's version word has not decoded.
        if (marks->pklite.family != PkliteStub::V112 || marks->version != kPkliteUnpacked) {
            *reason = UnpackFailure::Unsupported;
        }
        return Layer::Refused;
    }
    if (marks->header_len != kExepackIp) {
        *reason = UnpackFailure::Unsupported;
        return Layer::Refused;
    }
    // The linkers' stub without "RB"; a header cut short by the file or the
    // image end is damage.
    if (!exepack && exepack_header_fits(data, size) && exepack_unpack(data, size, step, zero_tail) == 0) {
        return Layer::Off;
    }
    // A stub of another text is known where the image holds the whole of
    // header, stub and relocation table (their length is the header's word
    // at 06h) and no text of EXEPACK's; an image cut short of them is damage.
    if (exepack_header_fits(data, size)) {
        const long long x = exepack_header(data), image_end = mz_image_end(data);
        if (x + le16(data + x + 6) <= image_end && exepack_msg_at(data, x, image_end) < 0) {
            *reason = UnpackFailure::UnknownStub;
        }
    }
    return Layer::Refused;
}

}  // namespace

int exe_unpack(const uint8_t* data, size_t size, uint8_t** out, size_t* out_size, UnpackFailure* why) {
    MallocBuffer owned(nullptr, &std::free);
    const uint8_t* cur = data;
    size_t cur_size = size;
    size_t zero_tail = 0;  // the image's trailing zeros that build_mz left out of cur
    PackerMarks under;     // the layer taken off last
    auto refuse = [why, &under](UnpackFailure::Reason reason, const PackerMarks& marks) {
        if (why) *why = UnpackFailure{.reason = reason, .marks = marks, .under = under.kind, .under_marks = under};
        return -1;
    };

    // Each pass's output is tested again: what comes out is never still
    // packed, and a fifth layer is refused.
    for (int pass = 0;; ++pass) {
        PackerMarks marks = packer_marks(cur, cur_size);
        UnpackedProgram step;
        UnpackFailure::Reason reason = UnpackFailure::Damaged;
        const Layer layer = take_layer(cur, cur_size, zero_tail, pass > 0, &marks, &step, &reason);
        if (layer == Layer::Plain) {
            if (pass == 0) return 1;
            break;
        }
        if (layer == Layer::Refused) return refuse(reason, marks);
        if (pass == kMaxPasses) return refuse(UnpackFailure::TooManyLayers, marks);
        uint8_t* mz = nullptr;
        size_t mz_size = 0;
        if (build_mz(step.image.data(), step.image_len, step.relocs.data(), step.relocs.size(), step.ss, step.sp,
                     step.cs, step.ip, le16(cur + 0x0A), &mz, &mz_size) < 0) {
            return refuse(UnpackFailure::Damaged, marks);
        }
        const size_t kept = mz_size - le16(mz + 8) * size_t{16};
        zero_tail = step.image_len > kept ? step.image_len - kept : 0;
        owned.reset(mz);
        cur = mz;
        cur_size = mz_size;
        under = marks;
    }
    *out = owned.release();
    *out_size = cur_size;
    return 0;
}
