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

}  // namespace qxtest
