// Each program's copy of the song parser: entry offsets, the C runtime and
// music timer routines it calls, and the offsets that its far calls push.
// Where a copy has no return offset of its own (the prolog's header parser
// and playback start, most of the ending program's separately built driver,
// every SysEx skip) the call pushes the routine's entry offset.
#include "game/music_parse/music_parse.h"

// The menu's copies. The entries of its chunk readers (00FEh, 0147h, 01B1h)
// are derived: every routine of the menu's parser on record lies 7 bytes
// below the prolog's copy. Every call without a return offset of its own
// pushes the calling routine's entry offset.
const SmfCopy kSmfMenu = {
    .s = &kMusicMenu,
    .seg = 0x00F2,
    .read_be16 = 0x00FE, .read_be32 = 0x0147, .find_track_chunk = 0x01B1, .read_varlen = 0x0238,
    .parse_header = 0x02FF, .start_playback = 0x03FF, .apply_tempo = 0x053D, .skip_sysex = 0x0F2F,
    .crt_seg = 0x073F, .crt_lshl = 0x321A, .crt_ldiv = 0x30AE, .crt_lmul = 0x3148,
    .timer_seg = 0x072A, .mtmr_set_rate = 0x0038, .mtmr_set_callback = 0x00B9,
    .process_events = 0x0F8E,
    .ret_be32_lshl = 0x0147,
    .ret_find_be32 = 0x01B1,
    .ret_varlen_lshl = 0x02B9,
    .ret_parse_be32 = 0x02FF, .ret_parse_be16_count = 0x02FF, .ret_parse_be16_division = 0x02FF,
    .ret_parse_find = 0x02FF, .ret_parse_varlen = 0x02FF,
    .ret_start_tempo = 0x03FF, .ret_start_events = 0x03FF, .ret_start_callback = 0x03FF,
    .ret_tempo_div_ms = 0x053D, .ret_tempo_mul = 0x053D, .ret_tempo_div_division = 0x053D,
    .ret_tempo_set_rate = 0x053D,
    .ret_skip_varlen = 0x0F2F,
};

const SmfCopy kSmfProlog = {
    .s = &kMusicProlog,
    .seg = 0x0293,
    .read_be16 = 0x0105, .read_be32 = 0x014E, .find_track_chunk = 0x01B8, .read_varlen = 0x023F,
    .parse_header = 0x0306, .start_playback = 0x0406, .apply_tempo = 0x0544, .skip_sysex = 0x0F36,
    .crt_seg = 0x09B0, .crt_lshl = 0x2DA4, .crt_ldiv = 0x2C38, .crt_lmul = 0x2CD2,
    .timer_seg = 0x099B, .mtmr_set_rate = 0x0036, .mtmr_set_callback = 0x00B7,
    .process_events = 0x0F95,
    .ret_be32_lshl = 0x018E,
    .ret_find_be32 = 0x01E6,
    .ret_varlen_lshl = 0x02C0,
    .ret_parse_be32 = 0x0306, .ret_parse_be16_count = 0x0306, .ret_parse_be16_division = 0x0306,
    .ret_parse_find = 0x0306, .ret_parse_varlen = 0x0306,
    .ret_start_tempo = 0x0406, .ret_start_events = 0x0406, .ret_start_callback = 0x0406,
    .ret_tempo_div_ms = 0x0578, .ret_tempo_mul = 0x0598, .ret_tempo_div_division = 0x059F,
    .ret_tempo_set_rate = 0x05B1,
    .ret_skip_varlen = 0x0F36,
};

const SmfCopy kSmfSel = {
    .s = &kMusicSel,
    .seg = 0x01DE,
    .read_be16 = 0x0146, .read_be32 = 0x018F, .find_track_chunk = 0x01F9, .read_varlen = 0x0280,
    .parse_header = 0x0347, .start_playback = 0x0447, .apply_tempo = 0x0599, .skip_sysex = 0x0F9C,
    .crt_seg = 0x0919, .crt_lshl = 0x2FB8, .crt_ldiv = 0x2E4C, .crt_lmul = 0x2EE6,
    .timer_seg = 0x0832, .mtmr_set_rate = 0x003A, .mtmr_set_callback = 0x00BB,
    .process_events = 0x0FFB,
    .ret_be32_lshl = 0x01CF,
    .ret_find_be32 = 0x0227,
    .ret_varlen_lshl = 0x0301,
    .ret_parse_be32 = 0x0374, .ret_parse_be16_count = 0x038F, .ret_parse_be16_division = 0x03AC,
    .ret_parse_find = 0x03DA, .ret_parse_varlen = 0x0404,
    .ret_start_tempo = 0x048F, .ret_start_events = 0x0497, .ret_start_callback = 0x049D,
    .ret_tempo_div_ms = 0x05CD, .ret_tempo_mul = 0x05ED, .ret_tempo_div_division = 0x05F4,
    .ret_tempo_set_rate = 0x0606,
    .ret_skip_varlen = 0x0F9C,
};

const SmfCopy kSmfStg1 = {
    .s = &kMusicStg1,
    .seg = 0x0209,
    .read_be16 = 0x0140, .read_be32 = 0x0189, .find_track_chunk = 0x01F3, .read_varlen = 0x027A,
    .parse_header = 0x0341, .start_playback = 0x0441, .apply_tempo = 0x0593, .skip_sysex = 0x0F96,
    .crt_seg = 0x10B1, .crt_lshl = 0x32AE, .crt_ldiv = 0x3142, .crt_lmul = 0x31DC,
    .timer_seg = 0x109C, .mtmr_set_rate = 0x0036, .mtmr_set_callback = 0x00B7,
    .process_events = 0x0FF5,
    .ret_be32_lshl = 0x01C9,
    .ret_find_be32 = 0x0221,
    .ret_varlen_lshl = 0x02FB,
    .ret_parse_be32 = 0x036E, .ret_parse_be16_count = 0x0389, .ret_parse_be16_division = 0x03A6,
    .ret_parse_find = 0x03D4, .ret_parse_varlen = 0x03FE,
    .ret_start_tempo = 0x0489, .ret_start_events = 0x0491, .ret_start_callback = 0x0497,
    .ret_tempo_div_ms = 0x05C7, .ret_tempo_mul = 0x05E7, .ret_tempo_div_division = 0x05EE,
    .ret_tempo_set_rate = 0x0600,
    .ret_skip_varlen = 0x0F96,
};

const SmfCopy kSmfStg2 = {
    .s = &kMusicStg2,
    .seg = 0x0245,
    .read_be16 = 0x0146, .read_be32 = 0x018F, .find_track_chunk = 0x01F9, .read_varlen = 0x0280,
    .parse_header = 0x0347, .start_playback = 0x0447, .apply_tempo = 0x0599, .skip_sysex = 0x0F9C,
    .crt_seg = 0x11AA, .crt_lshl = 0x33BC, .crt_ldiv = 0x3250, .crt_lmul = 0x32EA,
    .timer_seg = 0x10C3, .mtmr_set_rate = 0x0036, .mtmr_set_callback = 0x00B7,
    .process_events = 0x0FFB,
    .ret_be32_lshl = 0x01CF,
    .ret_find_be32 = 0x0227,
    .ret_varlen_lshl = 0x0301,
    .ret_parse_be32 = 0x0374, .ret_parse_be16_count = 0x038F, .ret_parse_be16_division = 0x03AC,
    .ret_parse_find = 0x03DA, .ret_parse_varlen = 0x0404,
    .ret_start_tempo = 0x048F, .ret_start_events = 0x0497, .ret_start_callback = 0x049D,
    .ret_tempo_div_ms = 0x05CD, .ret_tempo_mul = 0x05ED, .ret_tempo_div_division = 0x05F4,
    .ret_tempo_set_rate = 0x0606,
    .ret_skip_varlen = 0x0F9C,
};

const SmfCopy kSmfStg3 = {
    .s = &kMusicStg3,
    .seg = 0x0232,
    .read_be16 = 0x0142, .read_be32 = 0x018B, .find_track_chunk = 0x01F5, .read_varlen = 0x027C,
    .parse_header = 0x0343, .start_playback = 0x0443, .apply_tempo = 0x0595, .skip_sysex = 0x0F98,
    .crt_seg = 0x10EC, .crt_lshl = 0x32AE, .crt_ldiv = 0x3142, .crt_lmul = 0x31DC,
    .timer_seg = 0x1005, .mtmr_set_rate = 0x0036, .mtmr_set_callback = 0x00B7,
    .process_events = 0x0FF7,
    .ret_be32_lshl = 0x01CB,
    .ret_find_be32 = 0x0223,
    .ret_varlen_lshl = 0x02FD,
    .ret_parse_be32 = 0x0370, .ret_parse_be16_count = 0x038B, .ret_parse_be16_division = 0x03A8,
    .ret_parse_find = 0x03D6, .ret_parse_varlen = 0x0400,
    .ret_start_tempo = 0x048B, .ret_start_events = 0x0493, .ret_start_callback = 0x0499,
    .ret_tempo_div_ms = 0x05C9, .ret_tempo_mul = 0x05E9, .ret_tempo_div_division = 0x05F0,
    .ret_tempo_set_rate = 0x0602,
    .ret_skip_varlen = 0x0F98,
};

const SmfCopy kSmfStg4 = {
    .s = &kMusicStg4,
    .seg = 0x0202,
    .read_be16 = 0x014E, .read_be32 = 0x0197, .find_track_chunk = 0x0201, .read_varlen = 0x0288,
    .parse_header = 0x034F, .start_playback = 0x044F, .apply_tempo = 0x05A1, .skip_sysex = 0x0FA4,
    .crt_seg = 0x10B8, .crt_lshl = 0x32AE, .crt_ldiv = 0x3142, .crt_lmul = 0x31DC,
    .timer_seg = 0x0FD1, .mtmr_set_rate = 0x0036, .mtmr_set_callback = 0x00B7,
    .process_events = 0x1003,
    .ret_be32_lshl = 0x01D7,
    .ret_find_be32 = 0x022F,
    .ret_varlen_lshl = 0x0309,
    .ret_parse_be32 = 0x037C, .ret_parse_be16_count = 0x0397, .ret_parse_be16_division = 0x03B4,
    .ret_parse_find = 0x03E2, .ret_parse_varlen = 0x040C,
    .ret_start_tempo = 0x0497, .ret_start_events = 0x049F, .ret_start_callback = 0x04A5,
    .ret_tempo_div_ms = 0x05D5, .ret_tempo_mul = 0x05F5, .ret_tempo_div_division = 0x05FC,
    .ret_tempo_set_rate = 0x060E,
    .ret_skip_varlen = 0x0FA4,
};

const SmfCopy kSmfStg5 = {
    .s = &kMusicStg5,
    .seg = 0x01E5,
    .read_be16 = 0x014E, .read_be32 = 0x0197, .find_track_chunk = 0x0201, .read_varlen = 0x0288,
    .parse_header = 0x034F, .start_playback = 0x044F, .apply_tempo = 0x05A1, .skip_sysex = 0x0FA4,
    .crt_seg = 0x0F24, .crt_lshl = 0x2F14, .crt_ldiv = 0x2DA8, .crt_lmul = 0x2E42,
    .timer_seg = 0x0E3D, .mtmr_set_rate = 0x0036, .mtmr_set_callback = 0x00B7,
    .process_events = 0x1003,
    .ret_be32_lshl = 0x01D7,
    .ret_find_be32 = 0x022F,
    .ret_varlen_lshl = 0x0309,
    .ret_parse_be32 = 0x037C, .ret_parse_be16_count = 0x0397, .ret_parse_be16_division = 0x03B4,
    .ret_parse_find = 0x03E2, .ret_parse_varlen = 0x040C,
    .ret_start_tempo = 0x0497, .ret_start_events = 0x049F, .ret_start_callback = 0x04A5,
    .ret_tempo_div_ms = 0x05D5, .ret_tempo_mul = 0x05F5, .ret_tempo_div_division = 0x05FC,
    .ret_tempo_set_rate = 0x060E,
    .ret_skip_varlen = 0x0FA4,
};

const SmfCopy kSmfEpilog = {
    .s = &kMusicEpilog,
    .seg = 0x01B2,
    .read_be16 = 0x015B, .read_be32 = 0x01A0, .find_track_chunk = 0x020E, .read_varlen = 0x028B,
    .parse_header = 0x0352, .start_playback = 0x045C, .apply_tempo = 0x05A9, .skip_sysex = 0x1001,
    .crt_seg = 0x085B, .crt_lshl = 0x2E58, .crt_ldiv = 0x2CEC, .crt_lmul = 0x2D86,
    .timer_seg = 0x0846, .mtmr_set_rate = 0x003C, .mtmr_set_callback = 0x00BD,
    .process_events = 0x1060,
    .ret_be32_lshl = 0x01A0,
    .ret_find_be32 = 0x020E,
    .ret_varlen_lshl = 0x030C,
    .ret_parse_be32 = 0x0352, .ret_parse_be16_count = 0x0352, .ret_parse_be16_division = 0x0352,
    .ret_parse_find = 0x0352, .ret_parse_varlen = 0x0352,
    .ret_start_tempo = 0x045C, .ret_start_events = 0x045C, .ret_start_callback = 0x045C,
    .ret_tempo_div_ms = 0x05A9, .ret_tempo_mul = 0x05A9, .ret_tempo_div_division = 0x05A9,
    .ret_tempo_set_rate = 0x05A9,
    .ret_skip_varlen = 0x1001,
};

