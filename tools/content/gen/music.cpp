// The soundtrack, composed and synthesized here: 144 beats per minute in 4/4, so one bar
// is 100 ticks of the show's 1/60-second clock (73500 samples at 44100 Hz) and every
// segment of the show is a whole number of bars. Drums, an acid bass, detuned-saw chords,
// a plucked arpeggio and a square lead, with a stereo echo and a small room reverb.
//
// Bars: 0-19 segment 1 (boxes), 20-34 segment 2 (wire tunnel), 35-50 segment 3 (textured
// tunnel and titles), 51-66 segment 4 (staircase, a fourth higher, half time), 67-80
// segment 5 (rooms and flares: breakdown, build, climax), 81-83 the last chord ringing out.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "content/gen/content.h"
#include "content/lib/mp3_encode.h"

namespace {

constexpr int RATE = 44100;
constexpr double BAR = 73500.0;  // samples: 100 ticks of 1/60 s
constexpr double STEP = BAR / 16.0;
constexpr int TOTAL_BARS = 84;
constexpr double TWO_PI = 6.283185307179586;

struct Bus {
    std::vector<float> l, r;
    explicit Bus(size_t n) : l(n, 0.0f), r(n, 0.0f) {}
    void add(size_t i, float left, float right) {
        if (i < l.size()) {
            l[i] += left;
            r[i] += right;
        }
    }
};

double midi_hz(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

// Deterministic white noise.
struct Noise {
    uint32_t state;
    float next() {
        state = state * 1664525u + 1013904223u;
        return float(int32_t(state)) / 2147483648.0f;
    }
};

// A 5 ms fade at the end of a sound cut to a fixed length, so the cut does not click.
float tail(int i, int length) { return std::min(1.0f, float(length - i) / 220.0f); }

// Band-limited sawtooth (polyBLEP): phase in 0..1.
float blep(double t, double dt) {
    if (t < dt) {
        t /= dt;
        return float(t + t - t * t - 1.0);
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return float(t * t + t + t + 1.0);
    }
    return 0.0f;
}
float saw(double phase, double dt) { return float(2.0 * phase - 1.0) - blep(phase, dt); }
float square(double phase, double dt, double width) {
    double p2 = std::fmod(phase + 1.0 - width, 1.0);
    return saw(phase, dt) - saw(p2, dt);
}

// Chamberlin state-variable low-pass.
struct Svf {
    float low = 0, band = 0;
    static float coefficient(float cutoff_hz) {
        return 2.0f * std::sin(float(3.14159265 * std::min(cutoff_hz, 7000.0f) / RATE));
    }
    float run(float x, float cutoff_hz, float q) { return step(x, coefficient(cutoff_hz), q); }
    float step(float x, float f, float q) {
        low += f * band;
        float high = x - low - q * band;
        band += f * high;
        return low;
    }
};

// ---- Score --------------------------------------------------------------------------

// Chord roots and tones (MIDI) for one bar.
struct Chord {
    int notes[3];
    int root;
};
const Chord MINOR_LOOP[4] = {{{57, 60, 64}, 45}, {{57, 60, 65}, 41}, {{55, 60, 64}, 48}, {{55, 59, 62}, 43}};  // Am F C G

struct LeadNote {
    int step, length, note;
};
// Two four-bar phrases over Am F C G, on a 16th-note grid.
const std::vector<LeadNote> THEME_A = {
    {0, 4, 76},  {4, 2, 74},  {6, 2, 72},  {8, 4, 74},  {12, 4, 76},  {16, 6, 81}, {22, 2, 79}, {24, 4, 77},
    {28, 4, 76}, {32, 4, 79}, {36, 2, 76}, {38, 2, 72}, {40, 4, 76},  {44, 2, 79}, {46, 2, 81}, {48, 6, 83},
    {54, 2, 81}, {56, 4, 79}, {60, 4, 74}};
const std::vector<LeadNote> THEME_B = {
    {0, 3, 81},  {3, 3, 84},  {6, 2, 83},  {8, 4, 81},  {12, 4, 76}, {16, 3, 77}, {19, 3, 81}, {22, 2, 84},
    {24, 8, 81}, {32, 3, 79}, {35, 3, 84}, {38, 2, 88}, {40, 4, 86}, {44, 4, 84}, {48, 4, 83}, {52, 4, 86},
    {56, 8, 79}};

// What plays in one bar.
struct BarPlan {
    int transpose = 0;
    float pad = 0, arp = 0, bass = 0, lead = 0;
    bool acid = false;          // resonant bass with a moving filter
    int kick = 0;               // 0 none, 1 four on the floor, 2 half time
    int snare = 0;              // 0 none, 1 back beat, 2 half time, 3 roll
    int hats = 0;               // 0 none, 1 off-beat eighths, 2 sixteenths
    bool crash = false;
    bool fill = false;          // snare fill on the last beat
    const std::vector<LeadNote>* theme = nullptr;
    int theme_bar = 0;          // which bar of the four-bar phrase
    float filter = 1.0f;        // opening of the chord and arpeggio filters, 0..1
    float sparkle = 0;          // bell notes (the flares of segment 5)
};

BarPlan plan_bar(int b) {
    BarPlan p;
    auto theme = [&](const std::vector<LeadNote>* t, int first_bar) {
        p.theme = t;
        p.theme_bar = (b - first_bar) % 4;
        p.lead = 1.0f;
    };
    if (b < 20) {  // segment 1: the boxes wake up
        p.pad = std::min(1.0f, 0.3f + float(b) * 0.2f);
        p.filter = 0.25f + 0.75f * std::min(1.0f, float(b) / 12.0f);
        p.arp = b >= 2 ? 0.7f : 0.0f;
        if (b >= 4) p.kick = 1, p.bass = 1.0f;
        if (b >= 8) p.snare = 1, p.hats = 1;
        if (b >= 12) theme(&THEME_A, 12);
        p.crash = b == 4 || b == 12;
        p.fill = b == 11 || b == 19;
    } else if (b < 35) {  // segment 2: the wire tunnel drives on
        int s = b - 20;
        p.pad = 0.8f;
        p.arp = 1.0f;
        p.bass = 1.0f;
        p.acid = true;
        p.hats = 2;
        if (s < 5 || s >= 9) p.kick = 1, p.snare = 1;
        else p.filter = 0.3f + 0.7f * float(s - 5) / 4.0f;  // bars 5-8: breakdown under the inverted flashes
        if (s >= 9) theme(&THEME_A, 29);
        p.crash = s == 0 || s == 9;
        p.fill = s == 8 || s == 14;
    } else if (b < 51) {  // segment 3: the theme over the titles
        int s = b - 35;
        p.pad = 1.0f;
        p.arp = 0.8f;
        p.bass = 1.0f;
        p.kick = 1;
        p.snare = 1;
        p.hats = s < 8 ? 1 : 2;
        theme(s < 8 ? &THEME_A : &THEME_B, 35);
        p.crash = s == 0 || s == 8;
        p.fill = s == 7 || s == 15;
    } else if (b < 67) {  // segment 4: the staircase, a fourth up, half time
        int s = b - 51;
        p.transpose = 5;
        p.pad = 0.9f;
        p.arp = 0.9f;
        p.bass = 1.0f;
        p.kick = 2;
        p.snare = 2;
        p.hats = 2;
        theme(s < 8 ? &THEME_A : &THEME_B, 51);
        p.crash = s == 0 || s == 8;
        p.fill = s == 15;
    } else if (b < 81) {  // segment 5: rooms and flares
        int s = b - 67;
        p.pad = 1.0f;
        p.arp = 1.0f;
        if (s < 4) {
            p.sparkle = 1.0f;
            p.filter = 0.4f + 0.15f * float(s);
        } else if (s < 8) {
            p.sparkle = 0.6f;
            p.kick = 1;
            p.snare = 3;
            p.hats = 1;
            p.bass = 1.0f;
            p.filter = 0.55f + 0.1f * float(s - 4);
        } else {
            p.kick = 1;
            p.snare = 1;
            p.hats = 2;
            p.bass = 1.0f;
            p.acid = true;
            theme(&THEME_B, 75);
            p.crash = s == 8;
            p.fill = s == 13;
        }
    } else {  // the end: one chord rings out
        p.pad = 1.0f - float(b - 81) * 0.3f;
        p.crash = b == 81;
        p.kick = b == 81 ? 3 : 0;
    }
    return p;
}

// ---- Instruments --------------------------------------------------------------------

void kick(Bus& bus, double at, float gain) {
    double phase = 0.0;
    size_t start = size_t(at);
    const int length = RATE * 4 / 10;
    for (int i = 0; i < length; i++) {
        double t = double(i) / RATE;
        double f = 45.0 + 110.0 * std::exp(-t * 28.0);
        phase += f / RATE;
        float env = float(std::exp(-t * 7.0));
        float click = i < 90 ? float(1.0 - i / 90.0) * 0.5f : 0.0f;
        float v = (std::tanh(float(std::sin(TWO_PI * phase)) * 1.6f) * env + click * 0.4f) * gain * tail(i, length);
        bus.add(start + size_t(i), v, v);
    }
}

void snare(Bus& bus, double at, float gain, Noise& n) {
    size_t start = size_t(at);
    float lp = 0.0f;
    double phase = 0.0;
    const int length = RATE / 4;
    for (int i = 0; i < length; i++) {
        double t = double(i) / RATE;
        float x = n.next();
        lp += 0.35f * (x - lp);
        float noise = (x - lp * 0.6f) * float(std::exp(-t * 16.0));
        phase += (185.0 - 40.0 * t) / RATE;
        float tone = float(std::sin(TWO_PI * phase) * std::exp(-t * 30.0));
        float v = (noise * 0.55f + tone * 0.5f) * gain * tail(i, length);
        bus.add(start + size_t(i), v * 0.95f, v);
    }
}

void hat(Bus& bus, double at, float gain, float decay, Noise& n) {
    size_t start = size_t(at);
    float prev = 0.0f;
    int len = int(RATE * decay * 5.0f);
    for (int i = 0; i < len; i++) {
        float x = n.next();
        float high = x - prev;  // first difference: a crude high-pass
        prev = x;
        float v = high * float(std::exp(-double(i) / (RATE * decay))) * gain * tail(i, len);
        bus.add(start + size_t(i), v * 0.8f, v);
    }
}

void crash(Bus& bus, double at, float gain, Noise& n) {
    size_t start = size_t(at);
    float prev = 0.0f, lp = 0.0f;
    const int length = RATE * 2;
    for (int i = 0; i < length; i++) {
        float x = n.next();
        float high = x - prev;
        prev = x;
        lp += 0.5f * (high - lp);
        float v = lp * float(std::exp(-double(i) / (RATE * 0.55))) * gain * tail(i, length);
        float w = n.next() * 0.15f * v;
        bus.add(start + size_t(i), v + w, v - w);
    }
}

void bass_note(Bus& bus, double at, double length, int note, float gain, bool acid, float accent) {
    double dt = midi_hz(note) / RATE;
    double phase = 0.0;
    Svf f;
    size_t start = size_t(at);
    size_t n = size_t(length);
    for (size_t i = 0; i < n + 400; i++) {
        double t = double(i) / RATE;
        float env = i < n ? 1.0f : float(1.0 - double(i - n) / 400.0);
        float cut_env = float(std::exp(-t * (acid ? 9.0 : 14.0)));
        float cutoff = acid ? 180.0f + 2600.0f * cut_env * accent : 120.0f + 900.0f * cut_env;
        float x = saw(phase, dt) * 0.6f + square(phase, dt, 0.5) * 0.4f;
        float v = std::tanh(f.run(x, cutoff, acid ? 0.25f : 0.9f) * 1.5f) * env * gain;
        phase += dt;
        if (phase >= 1.0) phase -= 1.0;
        bus.add(start + i, v, v);
    }
}

// Three detuned saws per ear: a wide chord note with a slow swell.
void pad_note(Bus& bus, double at, double length, int note, float gain, float brightness, uint32_t seed) {
    const double detune[3] = {-0.11, 0.0, 0.13};
    double phases_l[3], phases_r[3];
    for (int k = 0; k < 3; k++) {
        phases_l[k] = hash01(uint32_t(note), uint32_t(k), seed);
        phases_r[k] = hash01(uint32_t(note), uint32_t(k + 3), seed);
    }
    double base = midi_hz(note);
    double step_l[3], step_r[3];
    for (int k = 0; k < 3; k++) {
        step_l[k] = base * std::pow(2.0, (detune[k] - 0.04) / 12.0) / RATE;
        step_r[k] = base * std::pow(2.0, (detune[k] + 0.04) / 12.0) / RATE;
    }
    Svf fl, fr;
    size_t start = size_t(at);
    size_t n = size_t(length);
    size_t release = RATE / 3;
    float cutoff = 500.0f + 3800.0f * brightness;
    float f = 0.0f;
    for (size_t i = 0; i < n + release; i++) {
        double t = double(i) / RATE;
        float env = float(std::min(1.0, t / 0.12));
        if (i >= n) env *= float(1.0 - double(i - n) / double(release));
        // The slow filter sweep needs a new coefficient only every 32 samples.
        if (i % 32 == 0) f = Svf::coefficient(cutoff * (0.8f + 0.2f * float(std::sin(t * 1.3))));
        float l = 0, r = 0;
        for (int k = 0; k < 3; k++) {
            double dl = step_l[k], dr = step_r[k];
            l += saw(phases_l[k], dl);
            r += saw(phases_r[k], dr);
            phases_l[k] += dl;
            phases_r[k] += dr;
            if (phases_l[k] >= 1.0) phases_l[k] -= 1.0;
            if (phases_r[k] >= 1.0) phases_r[k] -= 1.0;
        }
        bus.add(start + i, fl.step(l, f, 1.0f) * env * gain, fr.step(r, f, 1.0f) * env * gain);
    }
}

void pluck(Bus& bus, double at, int note, float gain, float brightness, float pan) {
    double dt = midi_hz(note) / RATE;
    double phase = 0.0;
    Svf f;
    size_t start = size_t(at);
    const int length = RATE / 4;
    for (int i = 0; i < length; i++) {
        double t = double(i) / RATE;
        float env = float(std::exp(-t * 14.0)) * tail(i, length);
        float cutoff = 300.0f + 5000.0f * brightness * float(std::exp(-t * 20.0));
        float v = f.run(saw(phase, dt), cutoff, 0.5f) * env * gain;
        phase += dt;
        if (phase >= 1.0) phase -= 1.0;
        bus.add(start + size_t(i), v * (1.0f - pan), v * (1.0f + pan));
    }
}

void bell(Bus& bus, double at, int note, float gain, float pan) {
    double f = midi_hz(note);
    size_t start = size_t(at);
    for (int i = 0; i < RATE; i++) {
        double t = double(i) / RATE;
        float fade = tail(i, RATE);
        // Two-operator FM: an inharmonic modulator gives the glassy strike.
        double mod = std::sin(TWO_PI * f * 3.5 * t) * 2.2 * std::exp(-t * 6.0);
        float v = float(std::sin(TWO_PI * f * t + mod) * std::exp(-t * 3.5)) * gain * fade;
        bus.add(start + size_t(i), v * (1.0f - pan), v * (1.0f + pan));
    }
}

void lead_note(Bus& bus, double at, double length, int note, float gain) {
    double base = midi_hz(note);
    double phase = 0.0, phase2 = 0.25;
    Svf f;
    size_t start = size_t(at);
    size_t n = size_t(length);
    size_t release = RATE / 10;
    for (size_t i = 0; i < n + release; i++) {
        double t = double(i) / RATE;
        double vib = 1.0 + 0.006 * std::sin(TWO_PI * 5.5 * t) * std::min(1.0, t / 0.25);
        double dt = base * vib / RATE;
        double dt2 = dt * 1.004;
        float env = float(std::min(1.0, t / 0.01)) * (0.75f + 0.25f * float(std::exp(-t * 6.0)));
        if (i >= n) env *= float(1.0 - double(i - n) / double(release));
        float x = square(phase, dt, 0.3) * 0.6f + saw(phase2, dt2) * 0.4f;
        float v = f.run(x, 2400.0f + 1800.0f * float(std::exp(-t * 8.0)), 0.7f) * env * gain;
        phase += dt;
        phase2 += dt2;
        if (phase >= 1.0) phase -= 1.0;
        if (phase2 >= 1.0) phase2 -= 1.0;
        bus.add(start + i, v, v);
    }
}

// ---- Effects ------------------------------------------------------------------------

// Ping-pong echo of a dotted eighth.
void echo(Bus& send, Bus& out, float feedback, float level) {
    size_t d = size_t(STEP * 3.0);
    std::vector<float> bl(d, 0.0f), br(d, 0.0f);
    size_t pos = 0;
    for (size_t i = 0; i < send.l.size(); i++) {
        float el = bl[pos], er = br[pos];
        bl[pos] = send.r[i] * 0.5f + er * feedback;
        br[pos] = send.l[i] * 0.5f + el * feedback;
        out.l[i] += el * level;
        out.r[i] += er * level;
        pos = (pos + 1) % d;
    }
}

// A small Schroeder room: four combs and two all-passes per ear.
void reverb(Bus& send, Bus& out, float level) {
    const size_t combs[2][4] = {{1557, 1617, 1491, 1422}, {1580, 1640, 1514, 1445}};
    const size_t passes[2][2] = {{225, 556}, {248, 579}};
    for (int ear = 0; ear < 2; ear++) {
        const std::vector<float>& in = ear ? send.r : send.l;
        std::vector<float>& dst = ear ? out.r : out.l;
        std::vector<std::vector<float>> cb(4), ab(2);
        size_t cp[4] = {0, 0, 0, 0}, ap[2] = {0, 0};
        float damp[4] = {0, 0, 0, 0};
        for (int k = 0; k < 4; k++) cb[size_t(k)].assign(combs[ear][k], 0.0f);
        for (int k = 0; k < 2; k++) ab[size_t(k)].assign(passes[ear][k], 0.0f);
        for (size_t i = 0; i < in.size(); i++) {
            float x = in[i] * 0.3f, sum = 0.0f;
            for (int k = 0; k < 4; k++) {
                float y = cb[size_t(k)][cp[k]];
                damp[k] += 0.4f * (y - damp[k]);
                cb[size_t(k)][cp[k]] = x + damp[k] * 0.82f;
                cp[k] = (cp[k] + 1) % combs[ear][k];
                sum += y;
            }
            for (int k = 0; k < 2; k++) {
                float b = ab[size_t(k)][ap[k]];
                float y = -sum + b;
                ab[size_t(k)][ap[k]] = sum + b * 0.5f;
                ap[k] = (ap[k] + 1) % passes[ear][k];
                sum = y;
            }
            dst[i] += sum * level;
        }
    }
}

}  // namespace

// Renders the whole song into interleaved 16-bit stereo.
std::vector<int16_t> music_render() {
    const size_t frames = size_t(BAR * TOTAL_BARS) + RATE;  // one second of tail after the last bar
    Bus drums(frames), bass(frames), pads(frames), arps(frames), leads(frames), send_echo(frames), send_room(frames);
    Noise noise{12345};

    for (int b = 0; b < TOTAL_BARS; b++) {
        BarPlan p = plan_bar(b);
        double bar0 = BAR * b;
        Chord chord = MINOR_LOOP[b % 4];
        int tr = p.transpose;

        // Drums.
        for (int beat = 0; beat < 4; beat++) {
            double t = bar0 + beat * 4 * STEP;
            if (p.kick == 1 || (p.kick == 2 && (beat == 0 || beat == 2)) || (p.kick == 3 && beat == 0)) kick(drums, t, 0.9f);
            if (p.kick == 2 && beat == 2) kick(drums, t + 2 * STEP, 0.6f);  // a push before the half-time snare
        }
        if (p.snare == 1) {
            snare(drums, bar0 + 4 * STEP, 0.5f, noise);
            snare(drums, bar0 + 12 * STEP, 0.5f, noise);
        } else if (p.snare == 2) {
            snare(drums, bar0 + 8 * STEP, 0.55f, noise);
        } else if (p.snare == 3) {
            int every = b % 4 < 2 ? 4 : 2;  // the roll doubles halfway through the build
            for (int s = 0; s < 16; s += every) snare(drums, bar0 + s * STEP, 0.2f + 0.3f * float(s) / 16.0f, noise);
        }
        if (p.fill)
            for (int s = 12; s < 16; s++) snare(drums, bar0 + s * STEP, 0.25f + 0.06f * float(s - 12), noise);
        for (int s = 0; s < 16; s++) {
            if (p.hats == 1 && s % 4 == 2) hat(drums, bar0 + s * STEP, 0.22f, 0.05f, noise);
            if (p.hats == 2) hat(drums, bar0 + s * STEP, s % 4 == 2 ? 0.22f : 0.12f, s % 4 == 2 ? 0.06f : 0.025f, noise);
        }
        if (p.crash) crash(drums, bar0, 0.35f, noise);

        // Bass: eighths on the root, octave jumps on the off-beats.
        if (p.bass > 0.0f)
            for (int s = 0; s < 16; s += 2) {
                int note = chord.root + tr - 12 + ((s % 4 == 2) ? 12 : 0);
                float accent = p.acid ? 0.4f + 0.6f * hash01(uint32_t(b), uint32_t(s), 77) : 1.0f;
                bass_note(bass, bar0 + s * STEP, STEP * 1.6, note, 0.32f * p.bass, p.acid, accent);
            }

        // Chords: one per bar; the last bars hold the final A minor.
        if (p.pad > 0.0f && b <= 81) {
            if (b == 81) chord = MINOR_LOOP[0];
            double len = b == 81 ? BAR * double(TOTAL_BARS - 81) : BAR;
            for (int k = 0; k < 3; k++)
                pad_note(pads, bar0, len, chord.notes[k] + tr, 0.056f * p.pad, p.filter, uint32_t(b));
            pad_note(pads, bar0, len, chord.root + tr, 0.04f * p.pad, p.filter, uint32_t(b) + 1000);
        }

        // Arpeggio: chord tones over two octaves, sixteenths.
        if (p.arp > 0.0f) {
            const int order[8] = {0, 1, 2, 1, 0, 2, 1, 2};
            for (int s = 0; s < 16; s++) {
                int note = chord.notes[order[s % 8]] + tr + 12 + (s >= 8 ? 12 : 0);
                float pan = (s % 2) ? 0.4f : -0.4f;
                pluck(arps, bar0 + s * STEP, note, 0.2f * p.arp, p.filter, pan);
            }
        }

        // Bells for the flares: one strike per beat, rising through the chord.
        if (p.sparkle > 0.0f)
            for (int beat = 0; beat < 4; beat++) {
                int note = chord.notes[(beat + b) % 3] + tr + 24;
                bell(leads, bar0 + beat * 4 * STEP + 2 * STEP, note, 0.16f * p.sparkle, beat % 2 ? 0.5f : -0.5f);
            }

        // Lead.
        if (p.theme)
            for (const LeadNote& n : *p.theme) {
                if (n.step / 16 != p.theme_bar) continue;
                double at = bar0 + (n.step - p.theme_bar * 16) * STEP;
                lead_note(leads, at, n.length * STEP * 0.92, n.note + tr, 0.3f * p.lead);
            }
    }

    // Sends: echo on the lead and arpeggio, room on the drums' snare, chords and lead.
    for (size_t i = 0; i < frames; i++) {
        send_echo.l[i] = leads.l[i] + arps.l[i] * 0.5f;
        send_echo.r[i] = leads.r[i] + arps.r[i] * 0.5f;
        send_room.l[i] = drums.l[i] * 0.3f + pads.l[i] * 0.5f + leads.l[i] * 0.6f;
        send_room.r[i] = drums.r[i] * 0.3f + pads.r[i] * 0.5f + leads.r[i] * 0.6f;
    }
    Bus master(frames);
    echo(send_echo, master, 0.38f, 0.45f);
    reverb(send_room, master, 0.35f);

    // Chords and arpeggio duck under the kick, as a compressor keyed by it would.
    std::vector<int> kick_mode(TOTAL_BARS);
    for (int b = 0; b < TOTAL_BARS; b++) kick_mode[size_t(b)] = plan_bar(b).kick;
    for (size_t i = 0; i < frames; i++) {
        int b = std::min(int(double(i) / BAR), TOTAL_BARS - 1);
        double in_beat = std::fmod(double(i), BAR / 4.0) / RATE;
        float duck = kick_mode[size_t(b)] == 1 ? float(0.55 + 0.45 * std::min(1.0, in_beat / 0.25)) : 1.0f;
        master.l[i] += drums.l[i] + bass.l[i] + (pads.l[i] + arps.l[i]) * duck + leads.l[i];
        master.r[i] += drums.r[i] + bass.r[i] + (pads.r[i] + arps.r[i]) * duck + leads.r[i];
    }

    // Saturate gently, fade the tail and scale to 1 dB under full level.
    float peak = 1e-6f;
    for (size_t i = 0; i < frames; i++) {
        master.l[i] = std::tanh(master.l[i] * 1.1f);
        master.r[i] = std::tanh(master.r[i] * 1.1f);
        peak = std::max({peak, std::fabs(master.l[i]), std::fabs(master.r[i])});
    }
    const double fade_start = BAR * 82.0;
    std::vector<int16_t> out(frames * 2);
    float scale = 0.89f / peak;  // 1 dB of room for the encoder's overshoot
    for (size_t i = 0; i < frames; i++) {
        float fade = i < fade_start ? 1.0f : float(std::max(0.0, 1.0 - (double(i) - fade_start) / double(frames - fade_start)));
        out[2 * i] = int16_t(std::lround(master.l[i] * scale * fade * 32767.0f));
        out[2 * i + 1] = int16_t(std::lround(master.r[i] * scale * fade * 32767.0f));
    }
    return out;
}

void write_music(const std::string& root) {
    std::vector<int16_t> pcm = music_render();
    std::vector<uint8_t> mp3 = mp3_encode(pcm.data(), pcm.size() / 2, 2, RATE, 160);
    if (mp3.empty()) {
        std::fprintf(stderr, "virr_content: MP3 encoding failed\n");
        std::exit(1);
    }
    save_bytes(root + "/music.mp3", mp3);
}
