#include "host/voice.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/far_table.h"
#include "core/memory.h"
#include "core/switches.h"
#include "host/audio.h"

VoiceDriverState g_ct{};
uint16_t g_dsk_err = 0;
uint16_t g_dsk_buf = 0;

namespace {

VoiceFileSource g_file_source = nullptr;

constexpr int32_t kDefaultRate = 8000;

// --- Creative Voice decoding ---------------------------------------------------
//
// One block walker serves game memory and host buffers. A source tells where
// a block may start, how long its body may be, and reads bytes:
//   bool header_fits(a)        the 4 header bytes at a can be read
//   bool body(a, len, &body)   the body length to use (false: stop)
//   bool has(p, n)             n bytes at p can be read
//   uint8_t at(p)
//   void copy(dst, p, n)

// The clip being decoded: grows by (needed * 2 + extra), never past
// kVoiceClipMax; a clip that would is cut there.
class ClipBuffer {
public:
    ClipBuffer(size_t extra, const char* who) : extra_(extra), who_(who) {}
    ~ClipBuffer() { std::free(buf_); }
    ClipBuffer(const ClipBuffer&) = delete;
    ClipBuffer& operator=(const ClipBuffer&) = delete;

    // Room for n more bytes at the end; 0 when full or out of memory.
    size_t reserve(size_t n) {
        if (len_ + n > kVoiceClipMax) {
            n = kVoiceClipMax - len_;
            if (!cut_) std::fprintf(stderr, "%s: voice clip longer than %zu bytes, cut\n", who_, kVoiceClipMax);
            cut_ = true;
        }
        if (len_ + n > cap_) {
            const size_t cap = std::min((len_ + n) * 2 + extra_, kVoiceClipMax);
            auto* grown = static_cast<uint8_t*>(std::realloc(buf_, cap));
            if (!grown) {
                failed_ = true;
                return 0;
            }
            buf_ = grown;
            cap_ = cap;
        }
        return n;
    }
    uint8_t* tail() { return buf_ + len_; }
    void commit(size_t n) { len_ += n; }
    bool stopped() const { return failed_ || cut_; }
    bool failed() const { return failed_; }
    size_t size() const { return len_; }
    uint8_t* release() {
        uint8_t* b = buf_;
        buf_ = nullptr;
        return b;
    }

private:
    uint8_t* buf_ = nullptr;
    size_t len_ = 0, cap_ = 0;
    size_t extra_;
    const char* who_;
    bool failed_ = false, cut_ = false;
};

template <class Source>
void append_bytes(ClipBuffer& clip, const Source& src, size_t p, size_t n) {
    n = clip.reserve(n);
    src.copy(clip.tail(), p, n);
    clip.commit(n);
}

void append_silence(ClipBuffer& clip, size_t n) {
    n = clip.reserve(n);
    std::memset(clip.tail(), 0x80, n);
    clip.commit(n);
}

template <class Source>
uint16_t at16(const Source& src, size_t p) {
    return static_cast<uint16_t>(src.at(p) | src.at(p + 1) << 8);
}

// Walks the blocks from a; gives the clip length (see voc_decode).
template <class Source>
uint32_t voc_walk(const Source& src, size_t a, size_t max_blocks, ClipBuffer& clip, uint8_t** out, int32_t* rate_out) {
    int32_t rate = 0;
    uint16_t repeat_count = 0;
    size_t repeat_at = 0;
    auto take_rate = [&](uint8_t tc) {
        if (!rate) rate = 1000000 / (256 - tc);
    };
    for (size_t blocks = 0; src.header_fits(a);) {
        const uint8_t type = src.at(a);
        if (type == 0) break;
        const size_t len = src.at(a + 1) | src.at(a + 2) << 8 | size_t{src.at(a + 3)} << 16;
        size_t body = 0;
        if (!src.body(a, len, &body)) break;
        size_t next = a + 4 + body;
        switch (type) {
            case 1:  // sound data: time constant, codec, samples
                if (!src.has(a + 4, 2)) break;
                take_rate(src.at(a + 4));
                if (src.at(a + 5) == 0 && body > 2) append_bytes(clip, src, a + 6, body - 2);
                break;
            case 2:  // continuation
                append_bytes(clip, src, a + 4, body);
                break;
            case 3:  // silence: count, time constant
                if (!src.has(a + 4, 3)) break;
                take_rate(src.at(a + 6));
                append_silence(clip, size_t{at16(src, a + 4)} + 1);
                break;
            case 6:  // repeat start
                if (!src.has(a + 4, 2)) break;
                repeat_count = at16(src, a + 4);
                repeat_at = next;
                break;
            case 7:  // repeat end: count n plays n + 1 times, FFFFh once
                if (repeat_count != 0 && repeat_count != 0xFFFF) {
                    --repeat_count;
                    next = repeat_at;
                }
                break;
            default:
                break;
        }
        if (clip.stopped() || ++blocks >= max_blocks) break;
        a = next;
    }
    if (clip.failed()) {
        *out = nullptr;
        return 0;
    }
    *rate_out = rate ? rate : kDefaultRate;
    const auto length = static_cast<uint32_t>(clip.size());
    *out = length ? clip.release() : nullptr;
    return length;
}

// Blocks in game memory, read by the memory access rule. A block must end
// by 100000h.
struct MemorySource {
    static bool header_fits(size_t a) { return a <= 0xFFFFB; }
    static bool body(size_t a, size_t len, size_t* body) {
        if (len > 0x100000 || a + 4 + len > 0x100000) return false;
        *body = len;
        return true;
    }
    static bool has(size_t, size_t) { return true; }
    static uint8_t at(size_t p) { return mem_rd8_lin(static_cast<uint32_t>(p)); }
    static void copy(uint8_t* dst, size_t p, size_t n) {
        for (size_t i = 0; i < n; ++i) dst[i] = at(p + i);
    }
};

// A file in a host buffer: bodies are cut at its end.
struct HostSource {
    const uint8_t* buf;
    size_t size;
    bool header_fits(size_t a) const { return a <= size && size - a >= 4; }
    bool body(size_t a, size_t len, size_t* body) const {
        *body = std::min(len, size - (a + 4));
        return true;
    }
    bool has(size_t p, size_t n) const { return p <= size && size - p >= n; }
    uint8_t at(size_t p) const { return buf[p]; }
    void copy(uint8_t* dst, size_t p, size_t n) const { std::memcpy(dst, buf + p, n); }
};

// --- the entries ---------------------------------------------------------------

void stop_voice() {
    audio_voice_stop();
    g_ct.playing = 0;
    set_status(0x0000);
}

// Posts a decoded clip; frees it either way.
void play_clip(uint8_t* pcm, uint32_t length, int32_t rate) {
    if (length) {
        audio_voice_play(pcm, length, rate);
        g_ct.playing = 1;
        set_status(0xFFFF);
    }
    std::free(pcm);
}

void set_status_address(uint16_t seg, uint16_t off) {
    g_ct.status_seg = seg;
    g_ct.status_off = off;
    g_ct.status_set = 1;
    set_status(0x0000);
}

// The rest of an open file, at most kVoiceClipMax bytes; the position is
// left at the end. Null when not even the first buffer could be had.
uint8_t* read_rest(FILE* f, size_t* size) {
    size_t cap = 65536;
    auto* buf = static_cast<uint8_t*>(std::malloc(cap));
    if (!buf) return nullptr;
    size_t len = 0;
    for (;;) {
        len += std::fread(buf + len, 1, cap - len, f);
        if (len < cap) break;
        if (cap == kVoiceClipMax) {
            if (std::fgetc(f) != EOF) {
                std::fprintf(stderr, "ctvdsk: voice file longer than %zu bytes, cut\n", kVoiceClipMax);
            }
            std::fseek(f, 0, SEEK_END);
            break;
        }
        auto* grown = static_cast<uint8_t*>(std::realloc(buf, std::min(cap * 2, kVoiceClipMax)));
        if (!grown) break;  // decode what was read
        buf = grown;
        cap = std::min(cap * 2, kVoiceClipMax);
    }
    *size = len;
    return buf;
}

uint16_t play_from_disk(uint16_t handle) {
    if (g_ct.playing) return g_dsk_err = VOICE_ERR_BUSY, 1;
    if (!g_dsk_buf) return g_dsk_err = VOICE_ERR_NO_BUFFER, 1;
    FILE* f = g_file_source ? g_file_source(handle) : nullptr;
    if (!f) return g_dsk_err = VOICE_ERR_HANDLE, 1;
    size_t size = 0;
    uint8_t* file = read_rest(f, &size);
    if (!file) return 0;
    uint8_t* pcm = nullptr;
    int32_t rate = kDefaultRate;
    const uint32_t length = voc_decode_host(file, size, &pcm, &rate);
    std::free(file);
    play_clip(pcm, length, rate);
    return 0;
}

bool tracing() { return switch_on(Switch::trace_voice); }

void far_return(CpuRegs* r) { r->SP = static_cast<uint16_t>(r->SP + 4); }

}  // namespace

uint32_t voc_decode(uint16_t seg, uint16_t off, uint8_t** out, int32_t* rate) {
    const uint32_t a = lin(seg, off);
    *out = nullptr;
    if (a > 0xFFFFF) {
        std::fprintf(stderr, "voc_decode: invalid addr %04X:%04X (lin %X >= MEM_SIZE)\n", seg, off, a);
        *rate = kDefaultRate;
        return 0;
    }
    ClipBuffer clip(1024, "voc_decode");
    return voc_walk(MemorySource{}, a, 4096, clip, out, rate);
}

uint32_t voc_decode_host(const uint8_t* buf, size_t size, uint8_t** out, int32_t* rate) {
    static constexpr char kMagic[] = "Creative Voice File\x1A";
    size_t first = 0;
    if (size >= 26 && std::memcmp(buf, kMagic, 20) == 0) first = buf[0x14] | buf[0x15] << 8;
    *out = nullptr;
    const HostSource src{buf, size};
    if (!src.header_fits(first)) {
        *rate = kDefaultRate;
        return 0;
    }
    ClipBuffer clip(4096, "voc_decode");
    return voc_walk(src, first, 65536, clip, out, rate);
}

void set_status(uint16_t value) {
    if (g_ct.status_set) wr16(g_ct.status_seg, g_ct.status_off, value);
}

void ctvoice_pump() {
    if (g_ct.playing && !audio_voice_busy()) {
        g_ct.playing = 0;
        set_status(0x0000);
    }
}

void ctvoice_entry(CpuRegs* r) {
    ctvoice_pump();
    if (tracing()) {
        std::fprintf(stderr, "ctvoice fn %u ax=%04X es:di=%04X:%04X\n", r->BX, r->AX, r->ES, r->DI);
    }
    switch (r->BX) {
        case VOICE_FN_VERSION:
            r->AX = 0x0202;
            break;
        case VOICE_FN_BASE_PORT:
            g_ct.base_port = r->AX, r->AX = 0;
            break;
        case VOICE_FN_IRQ:
            g_ct.irq = r->AX, r->AX = 0;
            break;
        case VOICE_FN_INIT:
            r->AX = 0;
            break;
        case VOICE_FN_SPEAKER:
            g_ct.speaker_on = lo(r->AX) != 0;
            break;
        case VOICE_FN_STATUS_ADDR:
            set_status_address(r->ES, r->DI);
            break;
        case VOICE_FN_PLAY: {
            uint8_t* pcm = nullptr;
            int32_t rate = kDefaultRate;
            const uint32_t length = voc_decode(r->ES, r->DI, &pcm, &rate);
            play_clip(pcm, length, rate);
            r->AX = 0;
            break;
        }
        case VOICE_FN_RECORD:
            r->AX = 1;
            break;
        case VOICE_FN_STOP:
        case VOICE_FN_TERMINATE:
        case VOICE_FN_BREAK_LOOP:
            stop_voice();
            break;
        case VOICE_FN_PAUSE:
        case VOICE_FN_CONTINUE:
            r->AX = 0;
            break;
        default:
            std::fprintf(stderr, "ctvoice: unknown function %u\n", r->BX);
            r->AX = 1;
            break;
    }
    r->CF = 0;
    far_return(r);
}

void ctvdsk_entry(CpuRegs* r) {
    ctvoice_pump();
    if (tracing()) {
        std::fprintf(stderr, "ctvdsk fn %u ax=%04X dx=%04X cx=%04X\n", r->BX, r->AX, r->DX, r->CX);
    }
    switch (r->BX) {
        case VOICE_FN_VERSION:
            r->AX = 0x0202;
            break;
        case VOICE_FN_BASE_PORT:
            g_ct.base_port = r->AX, r->AX = 0;
            break;
        case VOICE_FN_IRQ:
            g_ct.irq = r->AX, r->AX = 0;
            break;
        case VOICE_FN_INIT:
            g_dsk_err = 0;
            g_dsk_buf = std::max<uint16_t>(r->AX, 1);
            r->AX = 0;
            break;
        case VOICE_FN_SPEAKER:
            g_ct.speaker_on = lo(r->AX) != 0, r->AX = 0;
            break;
        case VOICE_FN_STATUS_ADDR:
            set_status_address(r->DX, r->AX), r->AX = 0;
            break;
        case VOICE_FN_PLAY:
            r->AX = play_from_disk(r->AX);
            break;
        case VOICE_FN_RECORD:
            g_dsk_err = VOICE_ERR_RECORD, r->AX = 1;
            break;
        case VOICE_FN_STOP:
        case VOICE_FN_TERMINATE:
        case VOICE_FN_BREAK_LOOP:
            stop_voice(), r->AX = 0;
            break;
        case VOICE_FN_PAUSE:
        case VOICE_FN_CONTINUE:
        case VOICE_FN_DSK_13:
            r->AX = 0;
            break;
        case VOICE_FN_DSK_ERROR:
            r->AX = g_dsk_err, r->DX = 0;
            break;
        case VOICE_FN_DSK_BUFFER:
            g_dsk_buf = r->AX | r->DX, r->AX = 0;
            break;
        default:
            std::fprintf(stderr, "ctvdsk: unknown function %u\n", r->BX);
            r->AX = 1;
            break;
    }
    r->CF = 0;
    far_return(r);
}

void ctvoice_reset() {
    audio_voice_stop();
    g_ct = VoiceDriverState{};
    g_dsk_err = 0;
    g_dsk_buf = 0;
}

void ctvoice_set_file_source(VoiceFileSource source) { g_file_source = source; }

// --- answers for other builds ----------------------------------------------------

void sb_detect(CpuRegs* r) {
    r->AX = 6;
    far_return(r);
}

void sb_irq_probe(CpuRegs* r) {
    const auto seg_a = static_cast<uint16_t>(g_load_seg + 0x1ADF);
    const auto seg_b = static_cast<uint16_t>(g_load_seg + 0x2020);
    wr16(seg_a, 0x10F2, 0x0007);
    wr8(seg_a, 0x10EC, 0x07);
    wr16(seg_b, 0x03E8, 0x0007);
    wr16(seg_b, 0x03E6, 0x0220);
    r->AX = 7;
    far_return(r);
}

void sb_irq_probe_qxr2b(CpuRegs* r) {
    wr16(r->DS, 0x0610, 0x0007);
    r->AX = 7;
    far_return(r);
}

void sb_dsp_reset(CpuRegs* r) {
    r->AX = 0;
    r->CF = 0;
    far_return(r);
}

void mpu401_entry(CpuRegs* r) {
    r->AX = 0;
    r->DX = 0;
    far_return(r);
}

void ctvoice_register() {
    static constexpr struct {
        uint16_t seg, off;
        Routine fn;
        const char* name;
    } kRows[] = {
        {0x15E5, 0x0000, ctvoice_entry, "ctvoice_entry"},
        {0x159E, 0x01F4, sb_detect, "sb_detect"},
        {0x159E, 0x00E8, sb_irq_probe, "sb_irq_probe"},
        {0x159E, 0x036C, sb_dsp_reset, "sb_dsp_reset"},
        {0x15A7, 0x0000, ctvoice_entry, "ctvoice_entry_qx"},
        {0x154A, 0x0114, sb_detect, "sb_detect_qx"},
        {0x154A, 0x0008, sb_irq_probe, "sb_irq_probe_qx"},
        {0x154A, 0x0488, sb_dsp_reset, "sb_dsp_reset_qx"},
        {0x0B3A, 0x00EC, sb_irq_probe_qxr2b, "sb_irq_probe_qxr2b"},
        {0x0B3A, 0x01F8, sb_detect, "sb_detect_qxr2b"},
        {0x0B3A, 0x0370, sb_dsp_reset, "sb_dsp_reset_qxr2b"},
        {0x0B86, 0x0000, ctvoice_entry, "ctvoice_entry_qxr2b"},
        {0x1643, 0x23B4, mpu401_entry, "mpu401_entry"},
    };
    for (const auto& row : kRows) far_register(row.seg, row.off, row.fn, row.name);
}
