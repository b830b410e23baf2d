#!/usr/bin/python3
"""Writes the songs of music_timing_test.cpp beside this script, with mido
(Debian package python3-mido) as the Standard MIDI File writer and reader:
for each song NAME, NAME.mid and NAME.events, the list of what the MIDI
device must receive and when.

NAME.events, one line per event in playing order:
    <tick> <tempo-map us> <driver us> <tick us> <bytes in hex...>
  tick          the event's time in song ticks
  tempo-map us  its time in microseconds by the file's tempo map
  driver us     its time as the game's music timer plays it: each song tick
                lasts count / 1193181.667 s, count being the timer count
                ((tempo / 1000) * 1194) / division (integer divisions, the
                low 16 bits, 0 standing for 65536)
  tick us       the length of the song tick at that time (driver)
  bytes         what the MIDI back-end sends: channel messages with their
                status byte (never running status), SysEx as F0 and its data
                up to F7, meta events as FF, type and data without the length;
                tempo and end-of-track events send nothing
and a last line
    end <tick> <tempo-map us> <driver us> <tick us>
for the end of the song (its last end-of-track event), where a looping song
starts again.

Run it again after changing it: /usr/bin/python3 make_songs.py
With --check it writes nothing and fails when a file differs from what it
would write (the test suite runs it so).
"""
import io
import os
import sys

import mido

PIT_HZ = 3579545 / 3  # 1193181.667


def timer_count(tempo, division):
    count = ((tempo // 1000) * 1194) // division & 0xFFFF
    return count or 65536


def gs_reset():
    return mido.Message('sysex', data=[0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41])


def track(events):
    """A track from (absolute tick, message) pairs in order."""
    t = mido.MidiTrack()
    now = 0
    for tick, msg in events:
        assert tick >= now
        t.append(msg.copy(time=tick - now))
        now = tick
    return t


def notes(channel, start, step, length, pitches, velocity=100):
    """Note-ons and note-offs (note-ons of velocity 0, so that the writer
    keeps the running status) of consecutive notes."""
    out = []
    for i, p in enumerate(pitches):
        on = start + i * step
        out.append((on, mido.Message('note_on', channel=channel, note=p, velocity=velocity)))
        out.append((on + length, mido.Message('note_on', channel=channel, note=p, velocity=0)))
    return sorted(out, key=lambda e: e[0])


def song_format1():
    """Format 1, division 120: a conductor track with four tempos (the
    third at a tick where notes of the other tracks also fall), two
    instrument tracks in running status, SysEx at the start and in the
    middle, a text, a marker, a time signature, controllers, a program
    change, channel pressure and pitch bends; a long delta time."""
    mid = mido.MidiFile(type=1, ticks_per_beat=120)
    conductor = [
        (0, mido.MetaMessage('set_tempo', tempo=500000)),
        (0, mido.MetaMessage('time_signature', numerator=3, denominator=4)),
        (0, mido.MetaMessage('text', text='QVX timing')),
        (240, mido.MetaMessage('set_tempo', tempo=400000)),
        (600, mido.MetaMessage('marker', text='B')),
        (720, mido.MetaMessage('set_tempo', tempo=750000)),
        (1080, mido.MetaMessage('set_tempo', tempo=300000)),
        (1440, mido.MetaMessage('end_of_track')),
    ]
    lead = [(0, gs_reset()),
            (0, mido.Message('program_change', channel=0, program=19)),
            (0, mido.Message('control_change', channel=0, control=7, value=100))]
    lead += notes(0, 0, 60, 50, [60, 62, 64, 65, 67, 69, 71, 72, 74, 72, 71, 69])
    lead += notes(0, 720, 90, 80, [67, 64, 60, 55, 60, 64, 67, 72])
    lead.append((1440, mido.MetaMessage('end_of_track')))
    bass = [(0, mido.Message('program_change', channel=1, program=33)),
            (0, mido.Message('control_change', channel=1, control=10, value=40))]
    bass += notes(1, 0, 240, 230, [36, 43, 41, 38])
    bass += [(481, mido.Message('pitchwheel', channel=1, pitch=1024)),
             (500, mido.Message('pitchwheel', channel=1, pitch=0)),
             (700, mido.Message('aftertouch', channel=1, value=90)),
             (720, mido.Message('sysex', data=[0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00])),
             (720, mido.Message('note_on', channel=1, note=40, velocity=90)),
             (1430, mido.Message('note_on', channel=1, note=40, velocity=0)),
             (1432, mido.MetaMessage('end_of_track'))]
    for events in (conductor, lead, bass):
        mid.tracks.append(track(sorted(events, key=lambda e: e[0])))
    return mid


def song_format0():
    """Format 0, division 96: tempo changes, running status, SysEx, a
    controller and a cue point between notes."""
    mid = mido.MidiFile(type=0, ticks_per_beat=96)
    events = [(0, mido.MetaMessage('set_tempo', tempo=600000)),
              (0, gs_reset()),
              (0, mido.Message('program_change', channel=2, program=0))]
    events += notes(2, 0, 48, 40, [72, 76, 79, 84, 79, 76, 72, 67])
    events += [(192, mido.MetaMessage('set_tempo', tempo=250000)),
               (200, mido.Message('control_change', channel=2, control=1, value=64)),
               (300, mido.MetaMessage('cue_marker', text='cue')),
               (384, mido.MetaMessage('set_tempo', tempo=1000000)),
               (390, mido.Message('sysex', data=[0x7E, 0x7F, 0x09, 0x01])),
               (400, mido.Message('control_change', channel=2, control=1, value=0))]
    events += notes(2, 384, 24, 20, [60, 60, 62, 62])
    events.append((480, mido.MetaMessage('end_of_track')))
    mid.tracks.append(track(sorted(events, key=lambda e: e[0])))
    return mid


def song_loop():
    """Format 0, division 192, one tempo, a four-note figure that plays
    again and again; its last note ends a little before the end of the
    track, which sets the length of a pass."""
    mid = mido.MidiFile(type=0, ticks_per_beat=192)
    events = [(0, mido.MetaMessage('set_tempo', tempo=480000)),
              (0, mido.Message('program_change', channel=3, program=11))]
    events += notes(3, 0, 96, 90, [69, 73, 76, 81])
    events.append((400, mido.MetaMessage('end_of_track')))
    mid.tracks.append(track(sorted(events, key=lambda e: e[0])))
    return mid


def song_div480():
    """Format 1, division 480, as sequencers commonly write: a conductor
    track at 120 beats a minute for two bars of 4/4, then 240 for two
    more; two instrument tracks, one of quarter notes and one of eighths
    that fall between them."""
    mid = mido.MidiFile(type=1, ticks_per_beat=480)
    conductor = [(0, mido.MetaMessage('set_tempo', tempo=500000)),
                 (0, mido.MetaMessage('time_signature', numerator=4, denominator=4)),
                 (3840, mido.MetaMessage('set_tempo', tempo=250000)),
                 (7680, mido.MetaMessage('end_of_track'))]
    lead = [(0, mido.Message('program_change', channel=0, program=0))]
    lead += notes(0, 0, 480, 400, [60, 62, 64, 65, 67, 69, 71, 72, 72, 71, 69, 67, 65, 64, 62, 60])
    lead.append((7680, mido.MetaMessage('end_of_track')))
    eighths = [(0, mido.Message('program_change', channel=1, program=32))]
    eighths += notes(1, 240, 480, 200, [48, 55, 52, 55, 48, 55, 52, 55, 43, 50, 47, 50, 43, 50, 47, 50])
    eighths.append((7680, mido.MetaMessage('end_of_track')))
    for events in (conductor, lead, eighths):
        mid.tracks.append(track(sorted(events, key=lambda e: e[0])))
    return mid


def song_div960():
    """Format 0, division 960: no tempo event at the start, so it plays at
    the default 120 beats a minute (the library's default too), eight
    quarter notes; then a tempo of 240 and eight more."""
    mid = mido.MidiFile(type=0, ticks_per_beat=960)
    events = [(0, mido.Message('program_change', channel=4, program=48))]
    events += notes(4, 0, 960, 900, [60, 64, 67, 72, 67, 64, 60, 55])
    events.append((7680, mido.MetaMessage('set_tempo', tempo=250000)))
    events += notes(4, 7680, 960, 900, [62, 65, 69, 74, 69, 65, 62, 57])
    events.append((15360, mido.MetaMessage('end_of_track')))
    mid.tracks.append(track(sorted(events, key=lambda e: e[0])))
    return mid


def song_fast():
    """Format 0, a song no sequencer writes: 1194 ticks a beat and 24 ms a
    beat (2,500 beats a minute), a timer count of 24, about 50,000 song
    ticks a second; ten notes a beat apart. Its driver times are those of
    the count as the tempo gives it (QX_SONG_TICK_FLOOR=0)."""
    mid = mido.MidiFile(type=0, ticks_per_beat=1194)
    events = [(0, mido.MetaMessage('set_tempo', tempo=24000)),
              (0, mido.Message('program_change', channel=5, program=80))]
    events += notes(5, 0, 1194, 597, [60, 62, 64, 65, 67, 69, 71, 72, 74, 76])
    events.append((11940, mido.MetaMessage('end_of_track')))
    mid.tracks.append(track(sorted(events, key=lambda e: e[0])))
    return mid


ADLIB_ID = [0x00, 0x00, 0x3F]
# A sine instrument: the modulator silent in frequency modulation, the
# carrier loud; both sustained. Per operator: KSL, MULT, FB, AR, SL, EG, DR,
# RR, TL, AM, VIB, KSR, CON; then the two waveforms.
SINE_TIMBRE = [0, 1, 0, 15, 0, 1, 0, 15, 63, 0, 0, 0, 1] + [0, 1, 0, 15, 0, 1, 0, 15, 0, 0, 0, 0, 1] + [0, 0]


def adlib_event(sub_type, argument, extra=()):
    return mido.MetaMessage('sequencer_specific',
                            data=ADLIB_ID + [sub_type >> 8, sub_type & 0xFF, argument] + list(extra))


def song_tones():
    """Format 0, division 96, 600000 us a beat: for the AdLib device its
    melodic mode, a bend range and a sine instrument for voice 0 (meta
    events FF 7F, which the other devices skip), the pitch wheel at its
    centre (the speaker device reads the bend that the AdLib voice layer
    keeps, which only the AdLib device initialises), then three sustained
    notes on channel 0, C4, A4 and G5, a beat each."""
    mid = mido.MidiFile(type=0, ticks_per_beat=96)
    events = [(0, mido.MetaMessage('set_tempo', tempo=600000)),
              (0, adlib_event(0x0002, 0)),
              (0, adlib_event(0x0003, 2)),
              (0, adlib_event(0x0001, 0, SINE_TIMBRE)),
              (0, mido.Message('pitchwheel', channel=0, pitch=0))]
    for i, note in enumerate([60, 69, 79]):
        events.append((96 * i, mido.Message('note_on', channel=0, note=note, velocity=110)))
        events.append((96 * i + 95, mido.Message('note_off', channel=0, note=note, velocity=0)))
    events.append((300, mido.MetaMessage('end_of_track')))
    mid.tracks.append(track(sorted(events, key=lambda e: e[0])))
    return mid


SONGS = {'format1': song_format1, 'format0': song_format0, 'loop': song_loop, 'tones': song_tones,
         'div480': song_div480, 'div960': song_div960, 'fast': song_fast}


def device_bytes(msg):
    if msg.type == 'sysex':
        return msg.bytes()
    if msg.is_meta:
        raw = msg.bytes()  # FF, type, length (variable), data
        i = 2
        while raw[i] & 0x80:
            i += 1
        return raw[:2] + raw[i + 1:]
    return msg.bytes()


def events_text(data):
    """The event list of a song, from mido's reading of its bytes."""
    mid = mido.MidiFile(file=io.BytesIO(data))
    division = mid.ticks_per_beat
    timed = []
    ends = []
    for n, trk in enumerate(mid.tracks):
        tick = 0
        for msg in trk:
            tick += msg.time
            if msg.type == 'end_of_track':
                ends.append(tick)
            else:
                timed.append((tick, n, len(timed), msg))
    # Playing order: by time, of equal times the lower track, in file order.
    timed.sort(key=lambda e: (e[0], e[1], e[2]))

    lines = []
    # Before a song's first tempo event both the tempo map and the driver
    # play at the default tempo of 500000 us a beat.
    tick_at = 0
    tempo_us = 0.0
    driver_us = 0.0
    tempo_now = 500000
    count_now = timer_count(tempo_now, division)

    def advance(to):
        nonlocal tick_at, tempo_us, driver_us
        tempo_us += (to - tick_at) * tempo_now / division
        driver_us += (to - tick_at) * count_now * 1e6 / PIT_HZ
        tick_at = to

    for tick, _, _, msg in timed:
        advance(tick)
        if msg.type == 'set_tempo':
            tempo_now = msg.tempo
            count_now = timer_count(msg.tempo, division)
            continue
        b = device_bytes(msg)
        lines.append('%d %.1f %.1f %.1f %s' % (tick, tempo_us, driver_us, count_now * 1e6 / PIT_HZ,
                                              ' '.join('%02X' % x for x in b)))
    end = max(ends)
    advance(end)
    lines.append('end %d %.1f %.1f %.1f' % (end, tempo_us, driver_us, count_now * 1e6 / PIT_HZ))
    return '\n'.join(lines) + '\n'


def outputs():
    out = {}
    for name, make in SONGS.items():
        buf = io.BytesIO()
        make().save(file=buf)
        data = buf.getvalue()
        out[name + '.mid'] = data
        out[name + '.events'] = events_text(data).encode()
    return out


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    check = '--check' in sys.argv[1:]
    bad = []
    for name, data in outputs().items():
        path = os.path.join(here, name)
        if check:
            try:
                with open(path, 'rb') as f:
                    if f.read() != data:
                        bad.append(name)
            except OSError:
                bad.append(name)
        else:
            with open(path, 'wb') as f:
                f.write(data)
    if bad:
        print('out of date: ' + ', '.join(bad) + ' (run make_songs.py)', file=sys.stderr)
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
