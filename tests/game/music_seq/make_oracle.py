#!/usr/bin/env python3
"""Writes oracle_song.inc beside this script: a format 1 Standard MIDI File
written by mido (Debian package python3-mido), and the events that mido's
merged reading of it gives: (tick, track, bytes as the file holds them),
end-of-track events left out.

Run it again after changing it: /usr/bin/python3 make_oracle.py
"""
import io
import os

import mido


def varlen(v):
    out = [v & 0x7F]
    v >>= 7
    while v:
        out.insert(0, (v & 0x7F) | 0x80)
        v >>= 7
    return out


def song():
    mid = mido.MidiFile(type=1, ticks_per_beat=96)
    conductor = mido.MidiTrack()
    conductor.append(mido.MetaMessage('set_tempo', tempo=500000, time=0))
    conductor.append(mido.MetaMessage('set_tempo', tempo=400000, time=192))
    conductor.append(mido.MetaMessage('set_tempo', tempo=600000, time=96))
    conductor.append(mido.MetaMessage('end_of_track', time=96))
    mid.tracks.append(conductor)
    lead = mido.MidiTrack()
    lead.append(mido.Message('program_change', program=5, time=0))
    lead.append(mido.Message('sysex', data=[0x7E, 0x7F, 0x09, 0x01], time=0))
    for i, n in enumerate((60, 64, 67, 72)):
        lead.append(mido.Message('note_on', note=n, velocity=100, time=0 if i == 0 else 48))
        lead.append(mido.Message('note_on', note=n, velocity=0, time=48))  # running status
    lead.append(mido.MetaMessage('text', text='lead', time=0))
    lead.append(mido.Message('pitchwheel', pitch=1000, time=0))
    lead.append(mido.MetaMessage('end_of_track', time=0))
    mid.tracks.append(lead)
    bass = mido.MidiTrack()
    bass.append(mido.Message('control_change', channel=1, control=7, value=100, time=0))
    bass.append(mido.Message('note_on', channel=1, note=36, velocity=80, time=192))
    bass.append(mido.Message('note_off', channel=1, note=36, velocity=0, time=96))
    bass.append(mido.Message('note_off', channel=1, note=38, velocity=0, time=0))
    bass.append(mido.MetaMessage('end_of_track', time=0))
    mid.tracks.append(bass)
    return mid


def file_bytes(msg):
    if msg.type == 'sysex':
        body = list(msg.data) + [0xF7]
        return [0xF0] + varlen(len(body)) + body
    return list(msg.bytes())


def main():
    buf = io.BytesIO()
    song().save(file=buf)
    data = buf.getvalue()
    back = mido.MidiFile(file=io.BytesIO(data))
    events = []
    for t, track in enumerate(back.tracks):
        now = 0
        for msg in track:
            now += msg.time
            if msg.type != 'end_of_track':
                events.append((now, t, file_bytes(msg)))
    events.sort(key=lambda e: e[0])  # stable: lower track first on ties
    lines = ['// Written by make_oracle.py; do not edit.',
             'const std::vector<uint8_t> kOracleSong = {']
    for i in range(0, len(data), 16):
        lines.append('    ' + ', '.join('0x%02X' % b for b in data[i:i + 16]) + ',')
    lines.append('};')
    lines.append('const std::vector<Played> kOracleEvents = {')
    for now, t, b in events:
        lines.append('    {%d, %d, {%s}},' % (now, t, ', '.join('0x%02X' % x for x in b)))
    lines.append('};')
    with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), 'oracle_song.inc'), 'w') as f:
        f.write('\n'.join(lines) + '\n')


main()
