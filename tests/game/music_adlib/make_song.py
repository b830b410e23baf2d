#!/usr/bin/python3
"""Writes adlib_song.inc beside this script: a Standard MIDI File for the
AdLib device made by hand (voice mode, pitch-bend range and an instrument in
sequencer-specific meta events FF 7F, then a note), checked by mido (Debian
package python3-mido) as a valid file that holds exactly those events.

Run it again after changing it: /usr/bin/python3 make_song.py
With --check it writes nothing and fails when adlib_song.inc differs from
what it would write (the test suite runs it so).
"""
import io
import os
import sys

import mido

DIVISION = 96
ADLIB_ID = [0x00, 0x00, 0x3F]

# A sine instrument: the modulator silent in frequency modulation, the
# carrier loud; both sustained, fastest attack and release. Per operator:
# KSL, MULT, FB, AR, SL, EG, DR, RR, TL, AM, VIB, KSR, CON.
MODULATOR = [0, 1, 0, 15, 0, 1, 0, 15, 63, 0, 0, 0, 1]
CARRIER = [0, 1, 0, 15, 0, 1, 0, 15, 0, 0, 0, 0, 1]
TIMBRE = MODULATOR + CARRIER + [0, 0]

FIRST_NOTE = 69  # A4, 440 Hz
FIRST_NOTE_DELTA = 24


def varlen(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.insert(0, 0x80 | (value & 0x7F))
        value >>= 7
    return out


def adlib_event(sub_type, argument, extra=()):
    data = ADLIB_ID + [sub_type >> 8, sub_type & 0xFF, argument] + list(extra)
    return [0x00, 0xFF, 0x7F] + varlen(len(data)) + data


def song_bytes():
    events = []
    events += [0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20]  # 500000 us a beat
    events += adlib_event(0x0002, 0)                   # melodic mode
    events += adlib_event(0x0003, 2)                   # bend range 2 semitones
    events += adlib_event(0x0001, 0, TIMBRE)           # voice 0's instrument
    events += varlen(FIRST_NOTE_DELTA) + [0x90, FIRST_NOTE, 0x64]
    events += varlen(DIVISION) + [0x80, FIRST_NOTE, 0x00]
    events += [0x00, 0xFF, 0x2F, 0x00]
    header = b'MThd' + (6).to_bytes(4, 'big') + (0).to_bytes(2, 'big') + (1).to_bytes(2, 'big') \
        + DIVISION.to_bytes(2, 'big')
    return header + b'MTrk' + len(events).to_bytes(4, 'big') + bytes(events)


def check(data):
    mid = mido.MidiFile(file=io.BytesIO(data))
    assert mid.type == 0 and mid.ticks_per_beat == DIVISION and len(mid.tracks) == 1
    got = [(m.type, m.time, getattr(m, 'data', None) and list(m.data)) for m in mid.tracks[0]]
    want = [
        ('set_tempo', 0, None),
        ('sequencer_specific', 0, ADLIB_ID + [0, 2, 0]),
        ('sequencer_specific', 0, ADLIB_ID + [0, 3, 2]),
        ('sequencer_specific', 0, ADLIB_ID + [0, 1, 0] + TIMBRE),
        ('note_on', FIRST_NOTE_DELTA, None),
        ('note_off', DIVISION, None),
        ('end_of_track', 0, None),
    ]
    assert got == want, got
    notes = [m for m in mid.tracks[0] if m.type == 'note_on']
    assert notes[0].note == FIRST_NOTE and notes[0].channel == 0 and notes[0].velocity == 100
    return notes[0]


def main():
    data = song_bytes()
    first = check(data)
    text = '// Written by make_song.py: a song for the AdLib device, checked by mido.\n'
    text += 'inline const std::vector<uint8_t> kAdlibSong = {\n'
    for i in range(0, len(data), 12):
        text += '    ' + ', '.join('0x%02X' % b for b in data[i:i + 12]) + ',\n'
    text += '};\n'
    text += '// The first note as mido reads it: channel, note, its time in ticks.\n'
    text += 'inline constexpr uint8_t kAdlibSongFirstChannel = %d;\n' % first.channel
    text += 'inline constexpr uint8_t kAdlibSongFirstNote = %d;\n' % first.note
    text += 'inline constexpr uint16_t kAdlibSongFirstTick = %d;\n' % first.time
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'adlib_song.inc')
    if '--check' in sys.argv[1:]:
        with open(path) as f:
            if f.read() != text:
                sys.exit('adlib_song.inc is not what make_song.py writes')
        return
    with open(path, 'w') as f:
        f.write(text)


if __name__ == '__main__':
    main()
