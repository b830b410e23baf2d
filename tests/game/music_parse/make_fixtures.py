#!/usr/bin/env python3
"""Writes oracle_fixtures.inc beside this script: Standard MIDI Files written
and read back by mido (Debian package python3-mido), with what mido makes of
them, and the tempo table worked out from the timer formula.

Run it again after changing it: python3 make_fixtures.py
"""
import io
import os

import mido


def song_format0():
    mid = mido.MidiFile(type=0, ticks_per_beat=96)
    t = mido.MidiTrack()
    t.append(mido.MetaMessage('set_tempo', tempo=468750, time=0))
    for i, note in enumerate((60, 62, 64, 65)):
        t.append(mido.Message('note_on', note=note, velocity=100, time=0 if i == 0 else 48))
        t.append(mido.Message('note_on', note=note, velocity=0, time=48))  # running status
    t.append(mido.MetaMessage('end_of_track', time=0))
    mid.tracks.append(t)
    return mid


def song_format1():
    mid = mido.MidiFile(type=1, ticks_per_beat=480)
    conductor = mido.MidiTrack()
    conductor.append(mido.MetaMessage('set_tempo', tempo=500000, time=0))
    conductor.append(mido.MetaMessage('end_of_track', time=1920))
    mid.tracks.append(conductor)
    lead = mido.MidiTrack()
    lead.append(mido.Message('program_change', program=19, time=200))
    for n in (67, 69, 71):
        lead.append(mido.Message('note_on', channel=0, note=n, velocity=90, time=240))
        lead.append(mido.Message('note_on', channel=0, note=n, velocity=0, time=240))
    lead.append(mido.MetaMessage('end_of_track', time=0))
    mid.tracks.append(lead)
    bass = mido.MidiTrack()
    bass.append(mido.Message('note_on', channel=1, note=36, velocity=80, time=20000))
    bass.append(mido.Message('note_on', channel=1, note=36, velocity=0, time=480))
    bass.append(mido.Message('note_on', channel=1, note=43, velocity=80, time=0))
    bass.append(mido.Message('note_on', channel=1, note=43, velocity=0, time=480))
    bass.append(mido.MetaMessage('end_of_track', time=0))
    mid.tracks.append(bass)
    return mid


def track_data_starts(data):
    """Offsets of each track chunk's data, walking the chunks by their lengths."""
    pos = 8 + int.from_bytes(data[4:8], 'big')
    starts = []
    while pos + 8 <= len(data):
        starts.append(pos + 8)
        pos += 8 + int.from_bytes(data[pos + 4:pos + 8], 'big')
    return starts


def varlen_size(value):
    n = 1
    while value >= 0x80:
        value >>= 7
        n += 1
    return n


def describe(name, mid):
    buf = io.BytesIO()
    mid.save(file=buf)
    data = buf.getvalue()
    back = mido.MidiFile(file=io.BytesIO(data))  # the oracle: what mido reads
    starts = track_data_starts(data)
    assert len(starts) == len(back.tracks)
    rows = []
    for start, track in zip(starts, back.tracks):
        first = track[0]
        status = 0xFF if first.is_meta else first.bytes()[0]
        rows.append((start + varlen_size(first.time), first.time, status))
    lines = ['// %s: format %d, %d tracks' % (name, back.type, len(back.tracks)),
             'const OracleSong k%s = {' % name,
             '    {' + ', '.join('0x%02X' % b for b in data) + '},',
             '    %d, %d,' % (len(back.tracks), back.ticks_per_beat),
             '    {' + ', '.join('{0x%04X, %d, 0x%02X}' % r for r in rows) + '},',
             '};']
    return '\n'.join(lines)


def tempo_rows():
    cases = [(96, 500000), (120, 500000), (480, 500000), (96, 999), (0, 123456), (1, 500000),
             (0x8000, 500000), (16, 1000000), (65535, 2000), (96, 468750)]
    out = []
    for division, tempo in cases:
        count = 0 if division == 0 else ((tempo // 1000) * 1194 // division) & 0xFFFF
        out.append('    {%d, %d, 0x%04X},' % (division, tempo, count))
    return 'const TempoRow kTempoFormula[] = {\n' + '\n'.join(out) + '\n};'


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    text = ['// Written by make_fixtures.py; do not edit.',
            describe('Format0', song_format0()),
            describe('Format1', song_format1()),
            tempo_rows()]
    with open(os.path.join(here, 'oracle_fixtures.inc'), 'w') as f:
        f.write('\n\n'.join(text) + '\n')


if __name__ == '__main__':
    main()
