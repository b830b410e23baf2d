#include "tests/launcher/packers.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <map>
#include <stdexcept>

#include "launcher/pklite.h"

namespace qxpack {
namespace {

void put16(Bytes& b, size_t at, uint32_t v) {
    if (b.size() < at + 2) b.resize(at + 2);
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void push16(Bytes& b, uint32_t v) { put16(b, b.size(), v); }
uint16_t get16(const Bytes& b, size_t at) { return static_cast<uint16_t>(b.at(at) | (b.at(at + 1) << 8)); }

// Sets the page fields from the file's length: the whole file is the image end.
void set_pages(Bytes& file, size_t image_end) {
    put16(file, 2, image_end % 512);
    put16(file, 4, static_cast<uint32_t>((image_end + 511) / 512));
}
void set_pages(Bytes& file) { set_pages(file, file.size()); }

// The writer side of the PKLITE bit stream: flag words are reserved where the
// reader will load them, plain bytes go in between.
class BitWriter {
public:
    explicit BitWriter(Bytes& out) : out_(out) { reserve(); }
    void bit(int b) {
        if (b) word_ |= 1u << count_;
        if (++count_ == 16) {
            flush();
            reserve();
        }
    }
    void code(const char* bits) {
        for (const char* p = bits; *p; ++p) bit(*p == '1');
    }
    void byte(uint32_t v) { out_.push_back(static_cast<uint8_t>(v)); }
    // What the reader's bits_left holds after the bits written so far.
    int bits_left() const { return 16 - count_; }
    void finish() { flush(); }

private:
    void reserve() {
        slot_ = out_.size();
        out_.push_back(0);
        out_.push_back(0);
        word_ = 0;
        count_ = 0;
    }
    void flush() {
        out_[slot_] = static_cast<uint8_t>(word_);
        out_[slot_ + 1] = static_cast<uint8_t>(word_ >> 8);
    }
    Bytes& out_;
    size_t slot_ = 0;
    uint32_t word_ = 0;
    int count_ = 0;
};

struct PkModel {
    const char* const* lengths;
    int max_direct;  // longest length with a code of its own
    int ext_sym, len2_sym, ext_base, max_len;
};
const PkModel kSmallModel = {LEN_SM, 9, 7, 8, 10, 262};
const PkModel kLargeModel = {LEN_LG, 24, 22, 23, 25, 277};

void write_token(BitWriter& w, const PkModel& m, bool extra, const PkToken& t) {
    switch (t.kind) {
        case PkToken::Literal:
            w.bit(0);
            w.byte(extra ? (t.a ^ static_cast<uint32_t>(w.bits_left())) : t.a);
            return;
        case PkToken::Nop:
        case PkToken::RawLength:
            w.bit(1);
            w.code(m.lengths[m.ext_sym]);
            w.byte(t.kind == PkToken::Nop ? 0xFE : t.a);
            return;
        case PkToken::Match:
            w.bit(1);
            if (t.a == 2) {
                w.code(m.lengths[m.len2_sym]);
            } else if (static_cast<int>(t.a) <= m.max_direct) {
                w.code(m.lengths[t.a - 3]);
                w.code(OFFS[(t.b >> 8) & 31]);
            } else {
                w.code(m.lengths[m.ext_sym]);
                w.byte(t.a - static_cast<uint32_t>(m.ext_base));
                w.code(OFFS[(t.b >> 8) & 31]);
            }
            w.byte(t.b & 0xFF);
            return;
    }
}

// Relocations and start registers as PKLITE writes them behind the end code.
Bytes pklite_tail(const DosProgram& p, bool extra) {
    Bytes t;
    std::vector<uint32_t> r = p.relocs;
    std::sort(r.begin(), r.end());
    if (extra) {
        // Group i holds the entries of segment i * 0FFFh.
        std::map<uint32_t, std::vector<uint16_t>> groups;
        for (uint32_t e : r) groups[e / 0xFFF0].push_back(static_cast<uint16_t>(e % 0xFFF0));
        const uint32_t last = groups.empty() ? 0 : groups.rbegin()->first + 1;
        for (uint32_t g = 0; g < last; ++g) {
            push16(t, static_cast<uint32_t>(groups[g].size()));
            for (uint16_t off : groups[g]) push16(t, off);
        }
        push16(t, 0xFFFF);
    } else {
        size_t i = 0;
        while (i < r.size()) {
            const uint32_t seg = (r[i] >> 4) & 0xF000;
            size_t j = i;
            while (j < r.size() && j - i < 255 && ((r[j] >> 4) & 0xF000) == seg) ++j;
            t.push_back(static_cast<uint8_t>(j - i));
            push16(t, seg);
            for (; i < j; ++i) push16(t, r[i] - seg * 16);
        }
        t.push_back(0);
    }
    for (uint16_t v : {p.ss, p.sp, p.cs, p.ip}) push16(t, v);
    return t;
}

}  // namespace

Bytes write_mz(const DosProgram& p) {
    const size_t table = 0x40;
    const size_t header = (table + 4 * p.relocs.size() + 15) & ~size_t{15};
    Bytes f(header, 0);
    f[0] = 'M';
    f[1] = 'Z';
    put16(f, 0x06, static_cast<uint32_t>(p.relocs.size()));
    put16(f, 0x08, static_cast<uint32_t>(header / 16));
    put16(f, 0x0A, p.min_alloc);
    put16(f, 0x0C, 0xFFFF);
    put16(f, 0x0E, p.ss);
    put16(f, 0x10, p.sp);
    put16(f, 0x14, p.ip);
    put16(f, 0x16, p.cs);
    put16(f, 0x18, table);
    for (size_t i = 0; i < p.relocs.size(); ++i) {
        put16(f, table + 4 * i, p.relocs[i] & 0xF);
        put16(f, table + 4 * i + 2, p.relocs[i] >> 4);
    }
    f.insert(f.end(), p.image.begin(), p.image.end());
    set_pages(f);
    return f;
}

DosProgram read_mz(const Bytes& f) {
    if (f.size() < 28 || f[0] != 'M' || f[1] != 'Z') throw std::runtime_error("not an MZ file");
    const size_t last = get16(f, 2), pages = get16(f, 4);
    const size_t end = pages * 512 - (last ? 512 - last : 0);
    const size_t header = get16(f, 8) * size_t{16};
    if (end > f.size() || header > end) throw std::runtime_error("MZ image end outside the file");
    DosProgram p;
    p.image.assign(f.begin() + static_cast<long>(header), f.begin() + static_cast<long>(end));
    const size_t table = get16(f, 0x18);
    for (size_t i = 0; i < get16(f, 6); ++i) {
        p.relocs.push_back(get16(f, table + 4 * i + 2) * 16u + get16(f, table + 4 * i));
    }
    p.min_alloc = get16(f, 0x0A);
    p.ss = get16(f, 0x0E);
    p.sp = get16(f, 0x10);
    p.ip = get16(f, 0x14);
    p.cs = get16(f, 0x16);
    return p;
}

Bytes trimmed_image(const Bytes& image) {
    size_t n = image.size();
    while (n > 0 && image[n - 1] == 0) --n;
    Bytes out(image.begin(), image.begin() + static_cast<long>(n));
    out.resize((n + 15) & ~size_t{15}, 0);
    return out;
}

std::vector<PkToken> pklite_tokens(const Bytes& image, bool large) {
    const PkModel& m = large ? kLargeModel : kSmallModel;
    std::vector<PkToken> tokens;
    size_t i = 0;
    while (i < image.size()) {
        size_t best_len = 0, best_off = 0;
        for (size_t off = 1; off <= std::min<size_t>(i, 8191); ++off) {
            size_t len = 0;
            while (len < static_cast<size_t>(m.max_len) && i + len < image.size() &&
                   image[i + len] == image[i + len - off]) {
                ++len;
            }
            if (len == 2 && off > 255) continue;  // a length-2 match has a one-byte offset
            if (len > best_len) best_len = len, best_off = off;
            if (len == static_cast<size_t>(m.max_len)) break;
        }
        if (best_len >= 2) {
            tokens.push_back({PkToken::Match, static_cast<uint32_t>(best_len), static_cast<uint32_t>(best_off)});
            i += best_len;
        } else {
            tokens.push_back({PkToken::Literal, image[i], 0});
            ++i;
        }
    }
    return tokens;
}

namespace {

constexpr uint16_t kPkliteEntryIp = 0x0100, kPkliteEntryCs = 0xFFF0;  // the image start, behind the prefix

// A PKLITE stub of the family, laid out as PKLITE writes it from the entry
// point on: the entry code, its "Not enough memory" message, the copier whose
// landmark gives the data start, the decompressor.
Bytes pklite_stub_bytes(PkliteStubKind kind, const PkliteOptions& opt, int data_gap) {
    Bytes s;
    // Byte by byte: GCC 12 at -O3 takes an insert that grows the vector for
    // a write past its end (a false -Wstringop-overflow).
    auto add = [&s](std::initializer_list<uint8_t> b) {
        for (const uint8_t x : b) s.push_back(x);
    };
    // The entry code of every release after 1.13: [push ax;] mov ax,need;
    // mov dx,..; add ax,0; cmp ax,[2]; jb; mov ah,9; mov dx,message; int
    // 21h; and the first byte of the way out.
    struct Later {
        bool push_ax;
        uint8_t jump, message, exit;
    };
    auto later = [&](const Later& l) {
        if (l.push_ax) s.push_back(0x50);
        add({0xB8, 0x34, 0x12,   0xBA, 0x56, 0x00, 0x05,      0x00, 0x00, 0x3B, 0x06,  0x02,
             0x00, 0x72, l.jump, 0xB4, 0x09, 0xBA, l.message, 0x01, 0xCD, 0x21, l.exit});
    };
    switch (kind) {
        case PkliteStubKind::V100:
            add({0xB8, 0x34, 0x12, 0xBA, 0x56, 0x00, 0x8C, 0xDB, 0x03, 0xD8, 0x3B, 0x1E, 0x02, 0x00,
                 0x73, 0x1D, 0x83, 0xEB, 0x20, 0xFA, 0x8E, 0xD3, 0xBC, 0x00, 0x02, 0xFB, 0x83, 0xEB});
            break;
        case PkliteStubKind::V114:
            later({.push_ax = false, .jump = 0x1B, .message = 0x18, .exit = 0xCD});  // ... int 21h; int 20h
            s.push_back(0x20);
            break;
        case PkliteStubKind::V150:
            later({.push_ax = true, .jump = 0x2A, .message = 0x1C, .exit = 0xB8});
            break;
        case PkliteStubKind::Own120:
            later({.push_ax = true, .jump = 0x32, .message = 0x1C, .exit = 0xB8});
            break;
        case PkliteStubKind::Own120NoPush:
            later({.push_ax = false, .jump = 0x26, .message = 0x1B, .exit = 0xB8});
            break;
        default:
            // mov ax,need; mov dx,..; add ax,0; cmp ax,[2]; jnb; sub ax,20h;
            // cli; mov ss,ax; sti; sub ax,..; mov es,ax; push ax; mov cx,..;
            // xor di,di; push di; mov si,0144h; cld; rep movsw; retf
            add({0xB8, 0x34, 0x12, 0xBA, 0x56, 0x00, 0x05, 0x00, 0x00, 0x3B, 0x06, 0x02, 0x00, 0x73,
                 0x1A, 0x2D, 0x20, 0x00, 0xFA, 0x8E, 0xD0, 0xFB, 0x2D, 0x40, 0x00, 0x8E, 0xC0, 0x50,
                 0xB9, 0x90, 0x00, 0x33, 0xFF, 0x57, 0xBE, 0x44, 0x01, 0xFC, 0xF3, 0xA5, 0xCB});
            // mov ah,9; mov dx,0132h; int 21h; int 20h
            add({0xB4, 0x09, 0xBA, 0x32, 0x01, 0xCD, 0x21, 0xCD, 0x20});
            break;
    }
    const char msg[] = "Not enough memory$";
    s.insert(s.end(), msg, msg + sizeof msg - 1);
    if (s.size() > static_cast<size_t>(opt.landmark_at))
        throw std::runtime_error("PKLITE landmark inside the entry code");
    s.resize(static_cast<size_t>(opt.landmark_at), 0x90);
    // std; mov bx,ds; push bx; add bx,m; ...
    add({0xFD, 0x8C, 0xDB, 0x53, 0x83, 0xC3, static_cast<uint8_t>((data_gap + 256) / 16), 0x03, 0xDA, 0x8C, 0xD5});
    if (opt.settings_code) {
        // lodsw; xchg ax,bp; mov dl,10h; jmp; then the bit reader: shr bp,1;
        // dec dx; jnz; lodsw; xchg ax,bp; mov dl,10h; jc match; and the literal.
        add({0xAD, 0x95, 0xB2, 0x10, 0xEB, 0x09, 0xD1, 0xED, 0x4A, 0x75, 0x04, 0xAD, 0x95, 0xB2, 0x10, 0x72});
        if (opt.extra) {
            add({0x0B, 0xAC, 0x32, 0xC2, 0xAA});  // lodsb; xor al,dl; stosb
        } else {
            add({0x08, 0xA4});  // movsb
        }
        add({0xEB, 0xEF, 0x33, 0xC9});
        // The extended length: lodsb; cmp al,0FFh; je end; (large: cmp al,
        // 0FEh; je next;) mov cl,al; xor ch,ch; add cx,base
        add({0xAC, 0x3C, 0xFF, 0x74, 0x40});
        if (opt.large) add({0x3C, 0xFE, 0x74, 0xD8});
        add({0x8A, 0xC8, 0x32, 0xED, 0x83, 0xC1, static_cast<uint8_t>(opt.large ? 0x19 : 0x0A)});
    }
    add({0xF3, 0xA4, 0xEB, 0xD0});
    return s;
}

}  // namespace

size_t pklite_m_at(const Bytes& packed) { return get16(packed, 8) * size_t{16} + PkliteOptions{}.landmark_at + 6; }

Bytes pklite_pack(const DosProgram& p, const PkliteOptions& opt) {
    const PkModel& m = opt.large ? kLargeModel : kSmallModel;
    Bytes f(32, 0);
    f[0] = 'M';
    f[1] = 'Z';
    put16(f, 0x08, 2);
    put16(f, 0x0A, p.min_alloc);
    put16(f, 0x14, kPkliteEntryIp);
    put16(f, 0x16, kPkliteEntryCs);
    put16(f, 0x18, 0x1C);
    f[0x1C] = opt.version_lo;
    f[0x1D] = static_cast<uint8_t>(opt.version_hi | (opt.extra ? 0x10 : 0) | (opt.large ? 0x20 : 0));
    if (!opt.banner.empty()) {
        f.insert(f.end() - 2, opt.banner.begin(), opt.banner.end());
        f.resize((f.size() + 15) & ~size_t{15}, 0);
        put16(f, 0x08, static_cast<uint32_t>(f.size() / 16));
    }

    PkliteStubKind kind = opt.stub;
    if (kind == PkliteStubKind::Auto) {
        const unsigned word = (opt.version_hi & 0x0Fu) << 8 | opt.version_lo;
        kind = word == 0x100 || word == 0x103 || word == 0x105 ? PkliteStubKind::V100
               : word == 0x10E || word == 0x10F                ? PkliteStubKind::V114
               : word == 0x132 || word == 0x201                ? PkliteStubKind::V150
                                                               : PkliteStubKind::V112;
    }
    // The stub, then the compressed data behind a gap, then the relocation list.
    const size_t header_end = f.size();
    const size_t stub_len = pklite_stub_bytes(kind, opt, 0).size();
    const int gap = opt.data_gap >= 0 ? opt.data_gap : static_cast<int>((stub_len + 15) & ~size_t{15});
    const Bytes stub = pklite_stub_bytes(kind, opt, gap);
    if (stub.size() > static_cast<size_t>(gap)) throw std::runtime_error("PKLITE stub would overlap the packed data");
    f.insert(f.end(), stub.begin(), stub.end());
    f.resize(header_end + static_cast<size_t>(gap), 0);
    if (!opt.raw_stream.empty()) {
        f.insert(f.end(), opt.raw_stream.begin(), opt.raw_stream.end());
    } else {
        {
            BitWriter w(f);
            const std::vector<PkToken> tokens = opt.tokens.empty() ? pklite_tokens(p.image, opt.large) : opt.tokens;
            for (const PkToken& t : tokens) write_token(w, m, opt.extra, t);
            if (opt.end_code) write_token(w, m, opt.extra, {PkToken::RawLength, 0xFF, 0});
            w.finish();
        }
        const Bytes tail = opt.tail_override.empty() ? pklite_tail(p, opt.extra) : opt.tail_override;
        f.insert(f.end(), tail.begin(), tail.end());
    }
    // The image ends here; bytes behind it bring the file to the 64 bytes
    // that the unpackers want to see at least.
    set_pages(f, f.size());
    if (f.size() < 64) f.resize(64, 0);
    return f;
}

namespace {

// The packed data of an image. The unpacker reads the commands from the end
// of the data backwards and writes the image from its top down, in place, so
// the bottom of the image is stored as it stands up to the point from which
// the commands never write over packed bytes not yet read. The first command
// in file order (the last one read) carries the "last" bit.
Bytes exepack_data(const Bytes& img, int ff_padding) {
    if (img.size() % 16) throw std::runtime_error("EXEPACK image must be whole paragraphs");
    struct Step {
        size_t start, len;
        bool fill;
        long gain() const { return static_cast<long>(len) - static_cast<long>((fill ? 1 : len) + 3); }
    };
    std::vector<Step> steps;
    size_t i = 0;
    while (i < img.size()) {
        size_t run = 1;
        while (i + run < img.size() && run < 0xFFFF && img[i + run] == img[i]) ++run;
        if (run >= 5) {
            steps.push_back({i, run, true});
        } else {
            if (steps.empty() || steps.back().fill || steps.back().len + run > 0xFFFF) steps.push_back({i, 0, false});
            steps.back().len += run;
        }
        i += run;
    }
    // The lowest step from which every partial sum of the gains stays >= 0.
    size_t first = steps.size();
    for (size_t j = 0; j < steps.size(); ++j) {
        long sum = 0;
        bool ok = true;
        for (size_t t = j; t + 1 < steps.size() && ok; ++t) ok = (sum += steps[t].gain()) >= 0;
        if (ok) {
            first = j;
            break;
        }
    }
    if (first == steps.size()) throw std::runtime_error("EXEPACK image does not compress");

    Bytes packed(img.begin(), img.begin() + static_cast<long>(steps[first].start));
    long gain = 0;
    for (size_t s = first; s < steps.size(); ++s) {
        const Step& st = steps[s];
        if (st.fill) {
            packed.push_back(img[st.start]);
        } else {
            packed.insert(packed.end(), img.begin() + static_cast<long>(st.start),
                          img.begin() + static_cast<long>(st.start + st.len));
        }
        push16(packed, static_cast<uint32_t>(st.len));
        packed.push_back(static_cast<uint8_t>((st.fill ? 0xB0 : 0xB2) | (s == first ? 1 : 0)));
        gain += st.gain();
    }
    // Copies of nothing (3 bytes each), read first, bring the data to whole
    // paragraphs together with the trailing FFh bytes.
    size_t pad = ff_padding >= 0 ? static_cast<size_t>(ff_padding) : (16 - packed.size() % 16) % 16;
    size_t noop = (16 - (packed.size() + pad) % 16) % 16;
    while (noop % 3) noop += 16;
    for (size_t k = 0; k < noop / 3; ++k) packed.insert(packed.end(), {0x00, 0x00, 0xB2});
    packed.insert(packed.end(), pad, 0xFF);
    if (static_cast<long>(noop + pad) > gain) throw std::runtime_error("EXEPACK data larger than the image");
    return packed;
}

}  // namespace

Bytes exepack_pack(const DosProgram& p, const ExepackOptions& opt) {
    const Bytes packed = opt.raw_data.empty() ? exepack_data(p.image, opt.ff_padding) : opt.raw_data;
    const uint16_t paras = opt.raw_data.empty() ? static_cast<uint16_t>(p.image.size() / 16) : opt.raw_paras;

    Bytes f(32, 0);
    f[0] = 'M';
    f[1] = 'Z';
    const uint16_t cs = static_cast<uint16_t>(packed.size() / 16);
    put16(f, 0x08, 2);
    put16(f, 0x0A, p.min_alloc);
    put16(f, 0x0E, cs);
    put16(f, 0x10, 0x80);
    put16(f, 0x14, opt.long_header ? 0x0012 : 0x0010);
    put16(f, 0x16, cs);
    put16(f, 0x18, 0x1C);
    f.insert(f.end(), packed.begin(), packed.end());
    // The header: real IP and CS, a word the stub uses, the length of header,
    // stub and relocation table (set below), real SP and SS, the unpacked
    // size, in the long form the paragraphs from the data to the header
    // plus one, and "RB".
    const size_t x = f.size();
    for (uint16_t v : {p.ip, p.cs, uint16_t{0}, uint16_t{0}, p.sp, p.ss, paras}) push16(f, v);
    if (opt.long_header) push16(f, 1);
    push16(f, opt.blank_rb ? 0 : 0x4252);
    // The stub's code, the error text and the relocation table. The linkers'
    // stubs come to their own length, the error text at their end.
    static const uint8_t kLinkerStub[] = {0x8C, 0xC0, 0x05, 0x10, 0x00, 0x0E, 0x1F, 0xA3, 0x04, 0x00,
                                          0x03, 0x06, 0x0C, 0x00, 0x8E, 0xC0, 0x8B, 0x0E, 0x06, 0x00,
                                          0x8B, 0xF9, 0x4F, 0x8B, 0xF7, 0xFD, 0xF3, 0xA4};
    // mov bp,ax; the same; then push ax; mov ax,34h; push ax; retf
    static const uint8_t kLinker290Stub[] = {0x8B, 0xE8, 0x8C, 0xC0, 0x05, 0x10, 0x00, 0x0E, 0x1F, 0xA3, 0x04, 0x00,
                                             0x03, 0x06, 0x0C, 0x00, 0x8E, 0xC0, 0x8B, 0x0E, 0x06, 0x00, 0x8B, 0xF9,
                                             0x4F, 0x8B, 0xF7, 0xFD, 0xF3, 0xA4, 0x50, 0xB8, 0x34, 0x00, 0x50, 0xCB};
    static const uint8_t kOpenStub[] = {0x89, 0xC5, 0x8C, 0xC3, 0x83, 0xC3, 0x10, 0x0E, 0x1F, 0x8B, 0x0E, 0x06, 0x00};
    const size_t stub_at = f.size();
    size_t stub_len = 0;
    switch (opt.stub) {
        case ExepackStub::Linker258:
            f.insert(f.end(), std::begin(kLinkerStub), std::end(kLinkerStub));
            stub_len = 258;
            break;
        case ExepackStub::Linker290:
            f.insert(f.end(), std::begin(kLinker290Stub), std::end(kLinker290Stub));
            stub_len = 290;
            break;
        case ExepackStub::Open:
            f.insert(f.end(), std::begin(kOpenStub), std::end(kOpenStub));
            stub_len = f.size() - stub_at + 40 + opt.message.size();
            break;
    }
    for (int k = 0; f.size() - stub_at + opt.message.size() < stub_len; ++k) {
        f.push_back(static_cast<uint8_t>(0x90 + k % 7));
    }
    if (!opt.drop_msg) f.insert(f.end(), opt.message.begin(), opt.message.end());
    std::vector<uint32_t> r = p.relocs;
    std::sort(r.begin(), r.end());
    for (uint32_t g = 0; g < 16; ++g) {
        if (opt.cut_after_group >= 0 && static_cast<int>(g) == opt.cut_after_group) break;
        std::vector<uint16_t> offs;
        for (uint32_t e : r) {
            if ((e >> 16) == g) offs.push_back(static_cast<uint16_t>(e));
        }
        push16(f, static_cast<uint32_t>(offs.size()));
        for (uint16_t o : offs) push16(f, o);
    }
    put16(f, x + 6, static_cast<uint32_t>(f.size() - x));
    set_pages(f);
    return f;
}

namespace {
// EXEPACK's header: the packed program's CS:0000.
size_t exepack_header(const Bytes& f) { return get16(f, 0x08) * size_t{16} + get16(f, 0x16) * size_t{16}; }
}  // namespace

Bytes exepack_other_opening(Bytes file) {
    std::fill_n(file.begin() + static_cast<long>(exepack_header(file) + 16), 8, 0x90);
    return file;
}

Bytes exepack_undecodable(Bytes file, int which) {
    size_t at = exepack_header(file) - 1;
    for (int i = 0; i < 15 && file[at] == 0xFF; ++i) --at;
    if (which == 2) {
        file[at - 1] ^= 0x80;
    } else {
        file[at] ^= which == 0 ? 0x80 : 0x40;
    }
    return file;
}

namespace {
DosProgram padded(const Bytes& mz) {
    DosProgram p = read_mz(mz);
    p.image.resize((p.image.size() + 15) / 16 * 16, 0);
    return p;
}
}  // namespace

Bytes pack_file(const Bytes& mz, bool pklite) { return pklite ? pklite_pack(padded(mz)) : exepack_pack(padded(mz)); }
Bytes pack_file(const Bytes& mz, const PkliteOptions& opt) { return pklite_pack(padded(mz), opt); }
Bytes pack_file(const Bytes& mz, const ExepackOptions& opt) { return exepack_pack(padded(mz), opt); }

Bytes chop(const Bytes& file, size_t n) {
    Bytes f(file.begin(), file.end() - static_cast<long>(n));
    set_pages(f);
    return f;
}

DosProgram sample_program(uint32_t seed, size_t size) {
    DosProgram p;
    p.image.assign(size, 0);
    uint32_t s = seed * 2654435761u + 1;
    auto next = [&s] {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return s;
    };
    const char* words[] = {"MOV AX,", "CALL FAR ", "QUAVIX ", "PUSH BP ", "INT 21h ", "\x55\x8B\xEC", "RETF "};
    size_t i = 0;
    const size_t text_end = size / 2;
    while (i < text_end) {
        const uint32_t r = next();
        if (r % 5 == 0) {
            const char* w = words[(r >> 8) % 7];
            for (size_t k = 0; w[k] && i < text_end; ++k) p.image[i++] = static_cast<uint8_t>(w[k]);
        } else if (r % 5 == 1) {
            const size_t run = 4 + (r >> 8) % 40;  // a run for EXEPACK fills and long PKLITE matches
            for (size_t k = 0; k < run && i < text_end; ++k) p.image[i++] = static_cast<uint8_t>(r >> 16);
        } else {
            p.image[i++] = static_cast<uint8_t>(r >> 16);
        }
    }
    // Some data behind a gap, then zeros up to the end (the program's BSS).
    for (size_t k = text_end + size / 8; k < text_end + size / 4; ++k) p.image[k] = static_cast<uint8_t>(next());
    const uint32_t n = 3 + next() % 6;
    for (uint32_t k = 0; k < n; ++k) p.relocs.push_back(next() % static_cast<uint32_t>(size - 1));
    p.ss = static_cast<uint16_t>(size / 16);
    p.sp = 0x0400;
    p.cs = 0x0000;
    p.ip = static_cast<uint16_t>(0x10 + next() % 0x100);
    p.min_alloc = 0x40;
    return p;
}

}  // namespace qxpack
