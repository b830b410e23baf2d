// Made-up SoundFont files for the search and its check.
//
// soundfont_file: a RIFF file of SoundFont form whose header says it is
// `whole` bytes long, with `have` bytes in all (fewer: a file cut short).
// Nothing follows the header but zeros: its chunks are damaged, and
// FluidSynth refuses it too.
//
// minimal_soundfont: the smallest SoundFont 2 file that FluidSynth loads:
// one preset over one instrument over one sample of eight frames. Its
// pieces (riff_chunk, riff_list, minimal_soundfont_pdta) make damaged ones.
//
// fluidsynth_refused_soundfonts: the minimal one with chunks still whole but
// refused by FluidSynth, each with the first error FluidSynth gives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qxtest {

inline void put_le(std::string* out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) *out += static_cast<char>(value >> (8 * i) & 0xFF);
}

inline std::string soundfont_file(uint32_t whole, size_t have) {
    std::string riff = "RIFF";
    put_le(&riff, whole - 8, 4);
    riff += "sfbk";
    riff.resize(have, '\0');
    return riff;
}

// A chunk: its four-letter id, the size of its data, the data.
inline std::string riff_chunk(const std::string& id, const std::string& data) {
    std::string out = id;
    put_le(&out, static_cast<uint32_t>(data.size()), 4);
    return out + data;
}

// A LIST (or, with id "RIFF", the file) of the given form over its chunks.
inline std::string riff_list(const std::string& form, const std::vector<std::string>& chunks,
                             const std::string& id = "LIST") {
    std::string data = form;
    for (const std::string& c : chunks) data += c;
    return riff_chunk(id, data);
}

// A name field of n bytes.
inline std::string sf2_name(const std::string& name, size_t n) {
    std::string out = name;
    out.resize(n, '\0');
    return out;
}

// The nine chunks of the pdta list, in their order: presets, preset zones,
// their modulators and generators, instruments, instrument zones, their
// modulators and generators, samples; each list ends with its terminal
// record.
inline std::vector<std::string> minimal_soundfont_pdta() {
    std::string phdr = sf2_name("Piano", 20);
    put_le(&phdr, 0, 2);    // preset
    put_le(&phdr, 0, 2);    // bank
    put_le(&phdr, 0, 2);    // first zone
    phdr.append(12, '\0');  // library, genre, morphology
    phdr += sf2_name("EOP", 20);
    put_le(&phdr, 0, 4);
    put_le(&phdr, 1, 2);
    phdr.append(12, '\0');  // library, genre, morphology
    std::string pbag, ibag;
    for (const uint32_t zone : {0, 1}) {
        put_le(&pbag, zone, 2);  // first generator
        put_le(&pbag, 0, 2);     // first modulator
    }
    ibag = pbag;
    std::string pgen, igen;
    put_le(&pgen, 41, 2);  // instrument 0
    put_le(&pgen, 0, 2);
    put_le(&pgen, 0, 4);
    put_le(&igen, 53, 2);  // sample 0
    put_le(&igen, 0, 2);
    put_le(&igen, 0, 4);
    std::string inst = sf2_name("Tone", 20);
    put_le(&inst, 0, 2);
    inst += sf2_name("EOI", 20);
    put_le(&inst, 1, 2);
    std::string shdr = sf2_name("Wave", 20);
    for (const uint32_t v : {0, 8, 1, 7, 22050}) put_le(&shdr, v, 4);  // start, end, loop, rate
    put_le(&shdr, 60, 1);                                              // key
    put_le(&shdr, 0, 1);                                               // tuning
    put_le(&shdr, 0, 2);                                               // link
    put_le(&shdr, 1, 2);                                               // mono
    shdr += sf2_name("EOS", 46);
    return {riff_chunk("phdr", phdr),
            riff_chunk("pbag", pbag),
            riff_chunk("pmod", std::string(10, '\0')),
            riff_chunk("pgen", pgen),
            riff_chunk("inst", inst),
            riff_chunk("ibag", ibag),
            riff_chunk("imod", std::string(10, '\0')),
            riff_chunk("igen", igen),
            riff_chunk("shdr", shdr)};
}

inline std::string minimal_soundfont_info() {
    std::string version;
    put_le(&version, 2, 2);
    put_le(&version, 1, 2);
    return riff_list("INFO", {riff_chunk("ifil", version), riff_chunk("isng", sf2_name("EMU8000", 8)),
                              riff_chunk("INAM", sf2_name("Test", 6))});
}

inline std::string minimal_soundfont_sdta() {
    // Eight frames of a square wave, then the 46 silent ones a sample ends with.
    std::string smpl;
    for (int i = 0; i < 8; ++i) put_le(&smpl, i < 4 ? 0x2000 : 0xE000, 2);
    smpl.append(46 * 2, '\0');
    return riff_list("sdta", {riff_chunk("smpl", smpl)});
}

inline std::string minimal_soundfont() {
    return riff_list("sfbk",
                     {minimal_soundfont_info(), minimal_soundfont_sdta(), riff_list("pdta", minimal_soundfont_pdta())},
                     "RIFF");
}

struct RefusedSoundFont {
    const char* name;
    std::string file;
    std::string refusal;
};

inline std::vector<RefusedSoundFont> fluidsynth_refused_soundfonts() {
    const std::string sdta = minimal_soundfont_sdta();
    const std::vector<std::string> pdta = minimal_soundfont_pdta();
    auto version = [](uint32_t major, uint32_t minor, size_t bytes) {
        std::string v;
        put_le(&v, major, 2);
        put_le(&v, minor, 2);
        v.resize(bytes, '\0');
        return riff_chunk("ifil", v);
    };
    const std::string isng = riff_chunk("isng", sf2_name("EMU8000", 8)), inam = riff_chunk("INAM", sf2_name("Test", 6));
    auto with_info = [&](const std::vector<std::string>& info) {
        return riff_list("sfbk", {riff_list("INFO", info), sdta, riff_list("pdta", pdta)}, "RIFF");
    };
    auto with_pdta = [&](size_t i, const std::string& chunk) {
        std::vector<std::string> chunks = pdta;
        chunks[i] = chunk;
        return riff_list("sfbk", {minimal_soundfont_info(), sdta, riff_list("pdta", chunks)}, "RIFF");
    };
    // The 16-bit field at off of pdta chunk i set to value.
    auto with_field = [&](size_t i, size_t off, uint32_t value) {
        std::string chunk = pdta[i];
        chunk[8 + off] = static_cast<char>(value & 0xFF);
        chunk[8 + off + 1] = static_cast<char>(value >> 8);
        return with_pdta(i, chunk);
    };
    auto zeros = [](size_t n) { return std::string(n, '\0'); };
    auto bag = [](std::vector<uint32_t> gens) {
        std::string b;
        for (const uint32_t g : gens) {
            put_le(&b, g, 2);
            put_le(&b, 0, 2);
        }
        return b;
    };
    return {
        {"an INAM of odd size", with_info({version(2, 1, 4), isng, riff_chunk("INAM", sf2_name("Test", 5))}),
         "INFO sub chunk INAM has invalid chunk size of 5 bytes"},
        {"an INAM over 256 bytes", with_info({version(2, 1, 4), isng, riff_chunk("INAM", sf2_name("Test", 258))}),
         "INFO sub chunk INAM has invalid chunk size of 258 bytes"},
        {"an isng of odd size", with_info({version(2, 1, 4), riff_chunk("isng", sf2_name("EMU8000", 7)), inam}),
         "INFO sub chunk isng has invalid chunk size of 7 bytes"},
        {"an ifil of 6 bytes", with_info({version(2, 1, 6), isng, inam}),
         "Sound font version info chunk has invalid size"},
        {"version 1", with_info({version(1, 0, 4), isng, inam}),
         "Sound font version is 1.0 which is not supported, convert to version 2.0x"},
        {"preset indices going back", with_field(0, 24, 2), "Preset header indices not monotonic"},
        {"instrument indices going back", with_field(4, 20, 2), "Instrument header indices not monotonic"},
        {"a preset modulator too many", with_pdta(2, riff_chunk("pmod", zeros(20))),
         "Preset modulator chunk size mismatch"},
        {"an instrument modulator too many", with_pdta(6, riff_chunk("imod", zeros(20))),
         "Instrument modulator chunk size mismatch"},
        {"a preset zone too many", with_pdta(1, riff_chunk("pbag", bag({0, 1, 1}))), "Preset bag chunk size mismatch"},
        {"no preset headers", with_pdta(0, riff_chunk("phdr", "")), "Preset header chunk size is invalid"},
        {"no instrument headers", with_pdta(4, riff_chunk("inst", "")), "Instrument header has invalid size"},
        {"no sample headers", with_pdta(8, riff_chunk("shdr", "")), "Sample header has invalid size"},
    };
}

}  // namespace qxtest
