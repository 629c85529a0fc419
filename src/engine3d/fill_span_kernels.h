// The span kernels of every filler mode, written once over a vector of W lanes. Each
// instruction-set file (fill_span_sse2.cpp, fill_span_avx2.cpp, fill_span_avx512.cpp)
// defines its Lanes type and instantiates these with it. Everything here sits in an unnamed
// namespace, so no function is shared between those files at link time: code built for a wider set
// never stands in for the baseline's. For the same reason nothing here calls a library
// template or inline function (only compiler builtins and intrinsics).
//
// Every kernel gives the bits of one pixel at a time, stepped with scalar adds:
//   - 1/z is stepped exactly W pixels at once (DepthRamp);
//   - texel coordinates are divided out exactly every 16 pixels (SPAN_STEP) and step in
//     16.16 in between; levels step in 16.16 from their value at the first pixel. Whole
//     numbers wrap the same in any width, so lane j is start + j * step.
//   - the depth test is a mask: a lane is written, pixel and depth together, only where
//     its 1/z is strictly greater than the stored one.
// Lanes past the end of the span compute values (all reads stay inside the textures and
// table) but are never loaded from or stored to the target.
//
// Lanes provides:
//   W; F (W floats), I (W 32-bit integers), M (a lane mask)
//   set1(x), iota(s) = {0, s, 2s, ...}, add(a, b), or_(a, b), shl8(a), shl16(a)
//   texel_index(u, v)        ((v >> 8) & 0xFF00) | ((u >> 16) & 0xFF)
//   gather(t, index, m)      t[index] where m (other lanes anything)
//   table(tb, lb, lg, lr, x, m)  per channel c of x: tb[level_c * 256 + channel c], byte 3 = 0
//   level(acc)               clamp(acc >> 16, 0, 255)
//   add_saturate(a, b)       per channel min(a_c + b_c, 255), byte 3 = 0
//   ramp(bits, steps)        the floats whose bits are bits + steps
//   loadf(f)
//   pass(z, d, count)        z > d[j] for lanes j < count (d read only there)
//   none(m)
//   commit(p, d, z, c, m, count) / commit_depth(d, z, m, count)   store lanes of m
//   nearest(f), truncate(f), nearest_double(f)   the x86 conversions: ties to even / toward
//                            zero, INT32_MIN out of range
#pragma once
#include <cstdint>
#include <cstring>

namespace {

constexpr int32_t SPAN_STEP = 16;  // pixels between two exact perspective divisions

inline float bits_float(int32_t b) {
    float f;
    std::memcpy(&f, &b, 4);
    return f;
}

// The 1/z of W consecutive pixels, exactly as one scalar add per pixel gives them
// (z1 = z0 + dz, z2 = z1 + dz, ...), without a chain of adds.
//
// While z stays inside one binade [2^k, 2^(k+1)), where floats are spaced one ulp apart,
// z + dz rounds to z plus dz rounded to whole ulps: the float's bit pattern advances by
// the same integer S at every pixel. That holds unless dz is exactly half-way between two
// multiples of the ulp (ties round to even and depend on z), or a step leaves the binade.
// Those cases take the scalar chain.
template <class V>
class DepthRamp {
public:
    using F = typename V::F;
    using I = typename V::I;
    DepthRamp(float z, float dz) : z_(z), dz_(dz) { enter_binade(); }

    // 1/z of the next W pixels; advances by W.
    F next() {
        if (exact_) {
            const int64_t end = int64_t(bits_) + int64_t(V::W) * step_;
            if (end > binade_low_ && end < binade_high_) {
                const F v = V::ramp(bits_, steps_);
                bits_ = int32_t(end);
                return v;
            }
            z_ = bits_float(bits_);
        }
        float chain[V::W];
        float z = z_;
        for (int32_t j = 0; j < V::W; ++j) {
            chain[j] = z;
            z = z + dz_;
        }
        z_ = z;
        enter_binade();
        return V::loadf(chain);
    }

private:
    void enter_binade() {
        std::memcpy(&bits_, &z_, 4);
        exact_ = false;
        const int32_t exponent = (bits_ >> 23) & 0xFF;
        // Positive normal z and finite dz only; everything else stays on the scalar chain.
        if (bits_ <= 0 || exponent == 0 || exponent == 0xFF || !__builtin_isfinite(dz_)) return;
        // dz in ulps of this binade: dz * 2^(150 - exponent), exact in double.
        const uint64_t scale_bits = uint64_t(1023 + 150 - exponent) << 52;
        double scale;
        std::memcpy(&scale, &scale_bits, 8);
        const double in_ulps = double(dz_) * scale;
        if (!(__builtin_fabs(in_ulps) < double(1 << 22))) return;
        const int32_t whole = V::nearest_double(in_ulps);
        if (__builtin_fabs(in_ulps - double(whole)) == 0.5) return;  // a tie: rounding depends on z
        step_ = whole;
        binade_low_ = exponent << 23;
        binade_high_ = (exponent + 1) << 23;
        steps_ = V::iota(uint32_t(step_));
        exact_ = true;
    }

    float z_, dz_;
    int32_t bits_ = 0, step_ = 0, binade_low_ = 0, binade_high_ = 0;
    I steps_{};
    bool exact_ = false;
};

// A 16.16 value stepping linearly across the span from its value at the first pixel.
template <class V>
struct LevelRamp {
    typename V::I acc, step_w;
    LevelRamp() = default;
    LevelRamp(float s, float dx) {
        const uint32_t start = uint32_t(V::nearest(s)), step = uint32_t(V::nearest(dx));
        acc = V::add(V::set1(start), V::iota(step));
        step_w = V::set1(step * uint32_t(V::W));
    }
    typename V::I level() const { return V::level(acc); }
    void step() { acc = V::add(acc, step_w); }
};

// The three levels of a vertex colour, from three consecutive values: red, green, blue.
template <class V>
struct ColourRamps {
    LevelRamp<V> red, green, blue;
    void start(const float* s, const float* dx) {
        red = LevelRamp<V>(s[0], dx[0]);
        green = LevelRamp<V>(s[1], dx[1]);
        blue = LevelRamp<V>(s[2], dx[2]);
    }
    void step() {
        red.step();
        green.step();
        blue.step();
    }
};

// The texel coordinates of W pixels in 16.16 (u2, v2: the second pair, mode 9 only).
template <class V>
struct Coords {
    typename V::I u, v, u2, v2;
};

// Walks one span in blocks of 16 pixels. At the start of each block the exact texel
// coordinates 16 pixels on are formed, and the block steps linearly towards them.
template <class V, class Pixel>
inline void span_perspective(uint32_t* p, float* d, int32_t n, const float* s, const float* dx, Pixel pixel) {
    using I = typename V::I;
    DepthRamp<V> ramp(s[0], dx[0]);
    float zc = s[0];
    float u_z = s[1], v_z = s[2], u2_z = 0, v2_z = 0;
    const float dz16 = dx[0] * SPAN_STEP, du16 = dx[1] * SPAN_STEP, dv16 = dx[2] * SPAN_STEP;
    float du2_16 = 0, dv2_16 = 0;
    float r = 1.0f / zc;
    uint32_t u = uint32_t(V::nearest(u_z * r)), v = uint32_t(V::nearest(v_z * r)), u2 = 0, v2 = 0;
    if (Pixel::PAIR) {
        u2_z = s[3], v2_z = s[4];
        du2_16 = dx[3] * SPAN_STEP, dv2_16 = dx[4] * SPAN_STEP;
        u2 = uint32_t(V::truncate(u2_z * r)), v2 = uint32_t(V::truncate(v2_z * r));
    }
    pixel.start(s, dx);
    Coords<V> c{};
    for (int32_t i = 0; i < n;) {
        zc += dz16;
        u_z += du16;
        v_z += dv16;
        const uint32_t uc = u, vc = v;
        r = 1.0f / zc;
        u = uint32_t(V::nearest(u_z * r));
        v = uint32_t(V::nearest(v_z * r));
        const uint32_t du = (u - uc) >> 4, dv = (v - vc) >> 4;
        c.u = V::add(V::set1(uc), V::iota(du));
        c.v = V::add(V::set1(vc), V::iota(dv));
        const I du_w = V::set1(du * uint32_t(V::W)), dv_w = V::set1(dv * uint32_t(V::W));
        I du2_w{}, dv2_w{};
        if (Pixel::PAIR) {
            u2_z += du2_16;
            v2_z += dv2_16;
            const uint32_t u2c = u2, v2c = v2;
            u2 = uint32_t(V::truncate(u2_z * r));
            v2 = uint32_t(V::truncate(v2_z * r));
            const uint32_t du2 = (u2 - u2c) >> 4, dv2 = (v2 - v2c) >> 4;
            c.u2 = V::add(V::set1(u2c), V::iota(du2));
            c.v2 = V::add(V::set1(v2c), V::iota(dv2));
            du2_w = V::set1(du2 * uint32_t(V::W));
            dv2_w = V::set1(dv2 * uint32_t(V::W));
        }
        const int32_t end = n - i < SPAN_STEP ? n : i + SPAN_STEP;
        for (; i < end; i += V::W) {
            const int32_t count = n - i < V::W ? n - i : V::W;
            const typename V::F z = ramp.next();
            const typename V::M m = V::pass(z, d + i, count);
            if (!V::none(m)) V::commit(p + i, d + i, z, pixel.colour(c, m), m, count);
            c.u = V::add(c.u, du_w);
            c.v = V::add(c.v, dv_w);
            if (Pixel::PAIR) {
                c.u2 = V::add(c.u2, du2_w);
                c.v2 = V::add(c.v2, dv2_w);
            }
            pixel.step();
        }
    }
}

// A span whose values all step linearly: flat, depth only, per-vertex colour.
template <class V, class Pixel>
inline void span_linear(uint32_t* p, float* d, int32_t n, const float* s, const float* dx, Pixel pixel) {
    DepthRamp<V> ramp(s[0], dx[0]);
    pixel.start(s, dx);
    for (int32_t i = 0; i < n; i += V::W) {
        const int32_t count = n - i < V::W ? n - i : V::W;
        const typename V::F z = ramp.next();
        const typename V::M m = V::pass(z, d + i, count);
        if (!V::none(m)) {
            if (Pixel::DEPTH_ONLY)
                V::commit_depth(d + i, z, m, count);
            else
                V::commit(p + i, d + i, z, pixel.colour(m), m, count);
        }
        pixel.step();
    }
}

// 1 and 8: a texture read through perspective-correct coordinates.
template <class V>
struct TexturePixel {
    static constexpr bool PAIR = false;
    const uint32_t* t;
    void start(const float*, const float*) {}
    typename V::I colour(const Coords<V>& c, typename V::M m) const { return V::gather(t, V::texel_index(c.u, c.v), m); }
    void step() {}
};

// 3: through the colour table, one level from the face colour.
template <class V>
struct TextureTablePixel {
    static constexpr bool PAIR = false;
    const uint32_t* t;
    const uint8_t* tb;
    typename V::I level;
    void start(const float*, const float*) {}
    typename V::I colour(const Coords<V>& c, typename V::M m) const {
        return V::table(tb, level, level, level, V::gather(t, V::texel_index(c.u, c.v), m), m);
    }
    void step() {}
};

// 5: through the colour table, level from the per-vertex shade.
template <class V>
struct TextureShadePixel {
    static constexpr bool PAIR = false;
    const uint32_t* t;
    const uint8_t* tb;
    LevelRamp<V> shade;
    void start(const float* s, const float* dx) { shade = LevelRamp<V>(s[3], dx[3]); }
    typename V::I colour(const Coords<V>& c, typename V::M m) const {
        const typename V::I l = shade.level();
        return V::table(tb, l, l, l, V::gather(t, V::texel_index(c.u, c.v), m), m);
    }
    void step() { shade.step(); }
};

// 37: through the colour table, one level per channel from the vertex colour: blue's
// level for channel 0, green's for 1, red's for 2.
template <class V>
struct TextureColourPixel {
    static constexpr bool PAIR = false;
    const uint32_t* t;
    const uint8_t* tb;
    ColourRamps<V> rgb;
    void start(const float* s, const float* dx) { rgb.start(s + 3, dx + 3); }
    typename V::I colour(const Coords<V>& c, typename V::M m) const {
        return V::table(tb, rgb.blue.level(), rgb.green.level(), rgb.red.level(),
                        V::gather(t, V::texel_index(c.u, c.v), m), m);
    }
    void step() { rgb.step(); }
};

// 9: texture plus second texture, per channel saturated at 255.
template <class V>
struct TextureAddPixel {
    static constexpr bool PAIR = true;
    const uint32_t* t;
    const uint32_t* t2;
    void start(const float*, const float*) {}
    typename V::I colour(const Coords<V>& c, typename V::M m) const {
        return V::add_saturate(V::gather(t, V::texel_index(c.u, c.v), m), V::gather(t2, V::texel_index(c.u2, c.v2), m));
    }
    void step() {}
};

// 2 and 34: flat colour.
template <class V>
struct FlatPixel {
    static constexpr bool DEPTH_ONLY = false;
    typename V::I c;
    void start(const float*, const float*) {}
    typename V::I colour(typename V::M) const { return c; }
    void step() {}
};

// 35: depth only.
template <class V>
struct DepthPixel {
    static constexpr bool DEPTH_ONLY = true;
    void start(const float*, const float*) {}
    typename V::I colour(typename V::M) const { return V::set1(0); }
    void step() {}
};

// 36: per-vertex colour, each channel clamped to 0..255; red in bits 0-7, blue in 16-23.
template <class V>
struct ColourPixel {
    static constexpr bool DEPTH_ONLY = false;
    ColourRamps<V> rgb;
    void start(const float* s, const float* dx) { rgb.start(s + 1, dx + 1); }
    typename V::I colour(typename V::M) const {
        return V::or_(V::or_(rgb.red.level(), V::shl8(rgb.green.level())), V::shl16(rgb.blue.level()));
    }
    void step() { rgb.step(); }
};

template <class V>
void span_texture(uint32_t* p, float* d, int32_t n, const float* s, const float* dx, const SpanParams& k) {
    span_perspective<V>(p, d, n, s, dx, TexturePixel<V>{k.texture});
}
template <class V>
void span_texture_table(uint32_t* p, float* d, int32_t n, const float* s, const float* dx, const SpanParams& k) {
    span_perspective<V>(p, d, n, s, dx, TextureTablePixel<V>{k.texture, k.table, V::set1(k.colour)});
}
template <class V>
void span_texture_shade(uint32_t* p, float* d, int32_t n, const float* s, const float* dx, const SpanParams& k) {
    span_perspective<V>(p, d, n, s, dx, TextureShadePixel<V>{k.texture, k.table, {}});
}
template <class V>
void span_texture_colour(uint32_t* p, float* d, int32_t n, const float* s, const float* dx, const SpanParams& k) {
    span_perspective<V>(p, d, n, s, dx, TextureColourPixel<V>{k.texture, k.table, {}});
}
template <class V>
void span_texture_add(uint32_t* p, float* d, int32_t n, const float* s, const float* dx, const SpanParams& k) {
    span_perspective<V>(p, d, n, s, dx, TextureAddPixel<V>{k.texture, k.texture2});
}
template <class V>
void span_flat(uint32_t* p, float* d, int32_t n, const float* s, const float* dx, const SpanParams& k) {
    span_linear<V>(p, d, n, s, dx, FlatPixel<V>{V::set1(k.colour)});
}
template <class V>
void span_depth(uint32_t* p, float* d, int32_t n, const float* s, const float* dx, const SpanParams&) {
    span_linear<V>(p, d, n, s, dx, DepthPixel<V>{});
}
template <class V>
void span_colour(uint32_t* p, float* d, int32_t n, const float* s, const float* dx, const SpanParams&) {
    span_linear<V>(p, d, n, s, dx, ColourPixel<V>{});
}

template <class V>
constexpr FillSpans spans_of() {
    return {span_texture<V>,     span_texture_table<V>, span_texture_shade<V>, span_texture_colour<V>,
            span_texture_add<V>, span_flat<V>,          span_depth<V>,         span_colour<V>};
}

}  // namespace
