#!/usr/bin/env python3
"""Writes oracle_fixtures.inc beside this script: a Standard MIDI File track
written by mido (Debian package python3-mido), and the MIDI bytes a device
is to receive for it: mido's own bytes of each channel and SysEx message
(explicit status), meta events as FFh, type and data (none for the end of
track and the tempo), with and without note-on velocities lowered by a cut.

Run it again after changing it: python3 make_fixtures.py
"""
import io
import os

import mido

CUT = 0x30


def song():
    mid = mido.MidiFile(type=0, ticks_per_beat=96)
    t = mido.MidiTrack()
    t.append(mido.MetaMessage('track_name', name='Oracle', time=0))
    t.append(mido.MetaMessage('set_tempo', tempo=500000, time=0))
    t.append(mido.MetaMessage('time_signature', numerator=3, denominator=4, time=0))
    t.append(mido.Message('program_change', channel=0, program=19, time=0))
    t.append(mido.Message('control_change', channel=0, control=7, value=100, time=0))
    t.append(mido.Message('note_on', channel=0, note=60, velocity=100, time=10))
    t.append(mido.Message('note_on', channel=0, note=64, velocity=90, time=0))  # running status
    t.append(mido.Message('note_on', channel=0, note=60, velocity=0, time=48))
    t.append(mido.Message('note_off', channel=0, note=64, velocity=64, time=0))
    t.append(mido.Message('polytouch', channel=1, note=60, value=50, time=200))
    t.append(mido.Message('aftertouch', channel=2, value=30, time=0))
    t.append(mido.Message('pitchwheel', channel=3, pitch=1000, time=0))
    t.append(mido.Message('sysex', data=[0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41], time=5))
    t.append(mido.MetaMessage('text', text='x' * 130, time=0))
    t.append(mido.Message('note_on', channel=9, note=36, velocity=20, time=0))
    t.append(mido.Message('note_on', channel=9, note=38, velocity=127, time=1000))
    t.append(mido.Message('control_change', channel=9, control=123, value=0, time=0))
    t.append(mido.MetaMessage('end_of_track', time=0))
    mid.tracks.append(t)
    return mid


def track_data(smf):
    assert smf[14:18] == b'MTrk'
    n = int.from_bytes(smf[18:22], 'big')
    return smf[22:22 + n]


def skip_varlen(b, i):
    while b[i] & 0x80:
        i += 1
    return i + 1


def sent(msg, fading):
    if msg.is_meta:
        if msg.type in ('end_of_track', 'set_tempo'):
            return []
        b = msg.bytes()
        return [0xFF, b[1]] + list(b[skip_varlen(b, 2):])
    b = list(msg.bytes())
    if fading and msg.type == 'note_on':
        b[2] = max(0, b[2] - CUT)
    return b


def c_bytes(b):
    return ', '.join('0x%02X' % x for x in b)


def main():
    mid = song()
    buf = io.BytesIO()
    mid.save(file=buf)
    smf = buf.getvalue()
    back = mido.MidiFile(file=io.BytesIO(smf))
    plain, fading = [], []
    for msg in back.tracks[0]:
        plain += sent(msg, False)
        fading += sent(msg, True)
    out = ['// Written by make_fixtures.py; do not edit.', '',
           '// The event data of the song\'s one track.',
           'const uint8_t kOracleTrack[] = {%s};' % c_bytes(track_data(smf)),
           'const uint8_t kOracleCut = 0x%02X;' % CUT,
           '// The bytes for the device, as played and while fading by kOracleCut.',
           'const uint8_t kOracleSent[] = {%s};' % c_bytes(plain),
           'const uint8_t kOracleSentFading[] = {%s};' % c_bytes(fading), '']
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, 'oracle_fixtures.inc'), 'w') as f:
        f.write('\n'.join(out))


if __name__ == '__main__':
    main()
