#include "engine3d/fill_reference.h"

#include <cmath>
#include <cstdint>
#include <utility>

#include "engine3d/raster.h"
#include "engine3d/render.h"
#include "engine3d/scene.h"

namespace {

constexpr int32_t INDEFINITE = INT32_MIN;  // what the x86 conversions give out of range

// Nearest integer, ties to even.
int32_t nearest(float f) {
    if (!(f >= -2147483648.0f && f < 2147483648.0f)) return INDEFINITE;
    return int32_t(std::nearbyint(f));
}
// Toward zero.
int32_t truncate(float f) {
    if (!(f >= -2147483648.0f && f < 2147483648.0f)) return INDEFINITE;
    return int32_t(f);
}
// 16.16 values add with 32-bit wrap-around.
int32_t add16(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }
// The first whole pixel at or right of a 16.16 position.
int64_t first_pixel(int32_t x16) { return int64_t(std::floor((double(x16) + 65535.0) / 65536.0)); }

uint32_t channel(uint32_t pixel, int c) { return (pixel >> (8 * c)) & 0xFF; }
uint32_t texel(const uint32_t* texture, uint32_t u16, uint32_t v16) {
    return texture[((v16 >> 16) & 255) * 256 + ((u16 >> 16) & 255)];
}
// Channel c of the texel through row `level` of the colour table.
uint32_t table_channel(const uint8_t* table, uint32_t level, uint32_t texel_value, int c) {
    return uint32_t(table[level * 256 + channel(texel_value, c)]) << (8 * c);
}
// The integer part of a 16.16 level, kept to 0..255.
uint32_t level_of(int32_t acc16) {
    const int32_t level = acc16 >> 16;
    return uint32_t(level < 0 ? 0 : level > 255 ? 255 : level);
}

// The values carried down the edges and across the spans.
struct Values {
    float z;       // 1/z
    float u, v;    // u/z, v/z in 16.16 (map2 for MODE_TEXTURE2)
    float u2, v2;  // map2_u/z, map2_v/z in 16.16 (MODE_TEXTURE_ADD)
    float s;       // shade in 16.16
    float r, g, b; // red, green, blue in 16.16
};

Values values_at(int32_t mode, const FillVertex& p) {
    Values w{};
    w.z = p.z;
    if (mode == MODE_TEXTURE2) {
        w.u = p.map2_u * p.z * 65536.0f;
        w.v = p.map2_v * p.z * 65536.0f;
    } else {
        w.u = p.u * p.z * 65536.0f;
        w.v = p.v * p.z * 65536.0f;
    }
    w.u2 = p.map2_u * p.z * 65536.0f;
    w.v2 = p.map2_v * p.z * 65536.0f;
    w.s = p.shade * 65536.0f;
    w.r = p.red * 65536.0f;
    w.g = p.green * 65536.0f;
    w.b = p.blue * 65536.0f;
    return w;
}

Values minus(const Values& a, const Values& b) {
    return {a.z - b.z, a.u - b.u, a.v - b.v, a.u2 - b.u2, a.v2 - b.v2, a.s - b.s, a.r - b.r, a.g - b.g, a.b - b.b};
}
Values times(const Values& a, float k) {
    return {a.z * k, a.u * k, a.v * k, a.u2 * k, a.v2 * k, a.s * k, a.r * k, a.g * k, a.b * k};
}
Values times(float k, const Values& a) {
    return {k * a.z, k * a.u, k * a.v, k * a.u2, k * a.v2, k * a.s, k * a.r, k * a.g, k * a.b};
}
Values plus(const Values& a, const Values& b) {
    return {a.z + b.z, a.u + b.u, a.v + b.v, a.u2 + b.u2, a.v2 + b.v2, a.s + b.s, a.r + b.r, a.g + b.g, a.b + b.b};
}

bool perspective(int32_t mode) {
    return mode == MODE_TEXTURE || mode == MODE_TEXTURE_TABLE || mode == MODE_TEXTURE_SHADE ||
           mode == MODE_TEXTURE2 || mode == MODE_TEXTURE_ADD || mode == MODE_DEPTH || mode == MODE_TEXTURE_COLOUR;
}

struct Triangle {
    int32_t mode;
    uint32_t colour;
    const uint8_t* table;
    const uint32_t* texture;
    const uint32_t* texture2;
    uint32_t* pixels;
    float* depth;
};

// One span: pixels x0 .. x1 - 1 of row y, starting from the values at the left edge,
// `px` pixels left of the first pixel centre; ddx are the per-pixel steps.
void span(const Triangle& t, int32_t y, int64_t x0, int64_t x1, const Values& left, float px, const Values& ddx) {
    float Z = left.z + ddx.z * px;
    float U = left.u + ddx.u * px, V = left.v + ddx.v * px;
    float U2 = left.u2 + ddx.u2 * px, V2 = left.v2 + ddx.v2 * px;
    // Levels in 16.16, stepped as integers from their value at the first pixel.
    int32_t S = nearest(left.s + ddx.s * px), R = nearest(left.r + ddx.r * px);
    int32_t G = nearest(left.g + ddx.g * px), B = nearest(left.b + ddx.b * px);
    const int32_t dS = nearest(ddx.s), dR = nearest(ddx.r), dG = nearest(ddx.g), dB = nearest(ddx.b);

    // Exact texel coordinates at the start and then every 16 pixels, linear in between.
    float Zc = Z;
    uint32_t u = uint32_t(nearest(U * (1.0f / Z))), v = uint32_t(nearest(V * (1.0f / Z)));
    uint32_t u2 = uint32_t(truncate(U2 * (1.0f / Z))), v2 = uint32_t(truncate(V2 * (1.0f / Z)));
    uint32_t uc = 0, vc = 0, u2c = 0, v2c = 0, du = 0, dv = 0, du2 = 0, dv2 = 0;
    int32_t n = 16;
    size_t i = size_t(y) * size_t(render_width) + size_t(x0);
    for (int64_t x = x0; x < x1; ++x, ++i) {
        if (perspective(t.mode) && n == 16) {
            Zc += ddx.z * 16;
            U += ddx.u * 16;
            V += ddx.v * 16;
            U2 += ddx.u2 * 16;
            V2 += ddx.v2 * 16;
            uc = u, vc = v, u2c = u2, v2c = v2;
            u = uint32_t(nearest(U * (1.0f / Zc)));
            v = uint32_t(nearest(V * (1.0f / Zc)));
            u2 = uint32_t(truncate(U2 * (1.0f / Zc)));
            v2 = uint32_t(truncate(V2 * (1.0f / Zc)));
            du = (u - uc) >> 4, dv = (v - vc) >> 4;
            du2 = (u2 - u2c) >> 4, dv2 = (v2 - v2c) >> 4;
            n = 0;
        }
        if (Z > t.depth[i]) {
            uint32_t out = t.pixels[i];
            switch (t.mode) {
                case MODE_TEXTURE: out = texel(t.texture, uc, vc); break;
                case MODE_TEXTURE2: out = texel(t.texture2, uc, vc); break;
                case MODE_FLAT:
                case MODE_VARIANT_FLAT: out = t.colour; break;
                case MODE_DEPTH: break;
                case MODE_TEXTURE_TABLE: {
                    const uint32_t level = t.colour > 255 ? 255 : t.colour, x = texel(t.texture, uc, vc);
                    out = table_channel(t.table, level, x, 0) | table_channel(t.table, level, x, 1) |
                          table_channel(t.table, level, x, 2);
                    break;
                }
                case MODE_TEXTURE_SHADE: {
                    const uint32_t level = level_of(S), x = texel(t.texture, uc, vc);
                    out = table_channel(t.table, level, x, 0) | table_channel(t.table, level, x, 1) |
                          table_channel(t.table, level, x, 2);
                    break;
                }
                case MODE_TEXTURE_COLOUR: {
                    const uint32_t x = texel(t.texture, uc, vc);
                    out = table_channel(t.table, level_of(B), x, 0) | table_channel(t.table, level_of(G), x, 1) |
                          table_channel(t.table, level_of(R), x, 2);
                    break;
                }
                case MODE_COLOUR: out = level_of(R) | level_of(G) << 8 | level_of(B) << 16; break;
                case MODE_TEXTURE_ADD: {
                    const uint32_t a = texel(t.texture, uc, vc), b = texel(t.texture2, u2c, v2c);
                    out = 0;
                    for (int c = 0; c < 3; ++c) {
                        const uint32_t sum = channel(a, c) + channel(b, c);
                        out |= (sum > 255 ? 255 : sum) << (8 * c);
                    }
                    break;
                }
            }
            t.pixels[i] = out;
            t.depth[i] = Z;
        }
        uc += du, vc += dv, u2c += du2, v2c += dv2;
        S = add16(S, dS), R = add16(R, dR), G = add16(G, dG), B = add16(B, dB);
        n += 1;
        Z += ddx.z;
    }
}

}  // namespace

void fill_reference(int32_t mode, const FillVertex* a, const FillVertex* b, const FillVertex* c, uint32_t colour,
                    const uint8_t* table, const Material* material, uint32_t* pixels, float* depth) {
    const Triangle t{mode,
                     colour,
                     table,
                     material ? material->texture : nullptr,
                     material ? material->texture2 : nullptr,
                     pixels,
                     depth};

    // Top, middle and bottom; equal y keeps the given order.
    const FillVertex* top = a;
    const FillVertex* mid = b;
    const FillVertex* bot = c;
    if (mid->y < top->y) std::swap(top, mid);
    if (bot->y < top->y) std::swap(top, bot);
    if (bot->y < mid->y) std::swap(mid, bot);

    // No height (or no number): nothing. A flat top or bottom uses 1 for its empty edge.
    const float height = bot->y - top->y;
    if (!(height > 0.0f)) return;
    const float iTB = 1.0f / height;
    const float iTM = mid->y - top->y == 0.0f ? 1.0f : 1.0f / (mid->y - top->y);
    const float iMB = bot->y - mid->y == 0.0f ? 1.0f : 1.0f / (bot->y - mid->y);
    // A collinear triangle has no width and is not drawn.
    const float iW = 1.0f / ((bot->x - top->x) * iTB - (mid->x - top->x) * iTM);
    if (std::isinf(iW) || std::isnan(iW)) return;

    const int32_t xT = nearest(top->x * 65536.0f), xM = nearest(mid->x * 65536.0f), xB = nearest(bot->x * 65536.0f);
    const int32_t sTM = nearest(float(int64_t(xM) - int64_t(xT)) * iTM);
    const int32_t sMB = nearest(float(int64_t(xB) - int64_t(xM)) * iMB);
    const int32_t sTB = nearest(float(int64_t(xB) - int64_t(xT)) * iTB);

    const Values wT = values_at(mode, *top), wM = values_at(mode, *mid), wB = values_at(mode, *bot);
    const Values dTM = times(minus(wM, wT), iTM), dTB = times(minus(wB, wT), iTB), dMB = times(minus(wB, wM), iMB);
    const Values ddx = times(iW, minus(dTB, dTM));

    // Rows whose centre lies in [T.y, B.y), kept inside the target; a triangle reaching
    // above it starts on row 0 with its prestep taken there.
    const float row_first = std::fmax(std::ceil(top->y), 0.0f);
    const float row_end = std::fmin(std::ceil(bot->y), float(render_height));
    if (!(row_first < row_end)) return;
    const float row_mid = std::fmin(std::fmax(std::ceil(mid->y), row_first), row_end);

    // Upper part: short edge T-M, long edge T-B, both stepped onto the first row.
    const float p = row_first - top->y;
    int32_t x_short = truncate(float(xT) + float(sTM) * p);
    int32_t x_long = truncate(float(xT) + float(sTB) * p);
    Values short_values = plus(wT, times(dTM, p));
    Values long_values = plus(wT, times(dTB, p));
    int32_t short_slope = sTM;
    Values short_step = dTM;

    for (int32_t y = int32_t(row_first); y < int32_t(row_end); ++y) {
        if (y == int32_t(row_mid)) {
            // Lower part: the short edge becomes M-B, stepped onto this row.
            const float q = row_mid - mid->y;
            x_short = truncate(float(xM) + float(sMB) * q);
            short_values = plus(wM, times(dMB, q));
            short_slope = sMB;
            short_step = dMB;
        }
        const bool short_is_left = x_short < x_long;
        const int32_t x_left = short_is_left ? x_short : x_long;
        const int32_t x_right = short_is_left ? x_long : x_short;
        int64_t x0 = first_pixel(x_left), x1 = first_pixel(x_right);
        if (x0 < 0) x0 = 0;
        if (x1 > render_width) x1 = render_width;
        if (x0 < x1) {
            const float px = float(x0 * 65536 - int64_t(x_left)) / 65536.0f;
            span(t, y, x0, x1, short_is_left ? short_values : long_values, px, ddx);
        }
        short_values = plus(short_values, short_step);
        long_values = plus(long_values, dTB);
        x_short = add16(x_short, short_slope);
        x_long = add16(x_long, sTB);
    }
}
