#include "engine3d/fill_reference.h"

#include <cmath>

#include "engine3d/fill_edge.h"

namespace {

struct Walk {
    float z, u, v;  // 1/z, u/z * 65536, v/z * 65536
};

void reference(const FillVertex* a, const FillVertex* b, const FillVertex* c, bool textured,
               const uint32_t* tex, uint32_t colour, uint32_t* pixels, float* depth) {
    if (b->y < a->y) std::swap(a, b);
    if (c->y < a->y) std::swap(a, c);
    if (c->y < b->y) std::swap(b, c);
    const FillVertex &T = *a, &M = *b, &B = *c;
    const float h = B.y - T.y;
    if (!(h > 0.0f)) return;
    const float iTB = 1.0f / h;
    const float iTM = M.y - T.y == 0.0f ? 1.0f : 1.0f / (M.y - T.y);
    const float iMB = B.y - M.y == 0.0f ? 1.0f : 1.0f / (B.y - M.y);
    const float iW = 1.0f / ((B.x - T.x) * iTB - (M.x - T.x) * iTM);
    if (!std::isfinite(iW)) return;
    const int32_t xT = fill_nearest(T.x * 65536.0f), xM = fill_nearest(M.x * 65536.0f),
                  xB = fill_nearest(B.x * 65536.0f);
    const int32_t sTM = fill_nearest(float(int64_t(xM) - xT) * iTM);
    const int32_t sMB = fill_nearest(float(int64_t(xB) - xM) * iMB);
    const int32_t sTB = fill_nearest(float(int64_t(xB) - xT) * iTB);

    const Walk wT{T.z, T.u * T.z * 65536.0f, T.v * T.z * 65536.0f};
    const Walk wM{M.z, M.u * M.z * 65536.0f, M.v * M.z * 65536.0f};
    const Walk wB{B.z, B.u * B.z * 65536.0f, B.v * B.z * 65536.0f};
    const Walk dTM{(wM.z - wT.z) * iTM, (wM.u - wT.u) * iTM, (wM.v - wT.v) * iTM};
    const Walk dTB{(wB.z - wT.z) * iTB, (wB.u - wT.u) * iTB, (wB.v - wT.v) * iTB};
    const Walk dMB{(wB.z - wM.z) * iMB, (wB.u - wM.u) * iMB, (wB.v - wM.v) * iMB};
    const float dZdx = iW * (dTB.z - dTM.z);
    const float dUdx = iW * (dTB.u - dTM.u);
    const float dVdx = iW * (dTB.v - dTM.v);
    const float dZ16 = 16 * dZdx, dU16 = 16 * dUdx, dV16 = 16 * dVdx;

    const float yT = std::fmax(std::ceil(T.y), 0.0f);
    const float yB = std::fmin(std::ceil(B.y), float(render_height));
    if (!(yT < yB)) return;
    const float yM = std::fmin(std::fmax(std::ceil(M.y), yT), yB);

    const float p = yT - T.y;
    int32_t xs = fill_trunc(float(xT) + float(sTM) * p);
    int32_t xl = fill_trunc(float(xT) + float(sTB) * p);
    Walk s{wT.z + p * dTM.z, wT.u + p * dTM.u, wT.v + p * dTM.v};
    Walk l{wT.z + p * dTB.z, wT.u + p * dTB.u, wT.v + p * dTB.v};
    const float q = yM - M.y;
    const int32_t x_lower = fill_trunc(float(xM) + float(sMB) * q);
    const Walk w_lower{wM.z + q * dMB.z, wM.u + q * dMB.u, wM.v + q * dMB.v};
    int32_t s_step = sTM;
    Walk s_d = dTM;
    bool lower = false;

    for (int32_t y = int32_t(yT); y < int32_t(yB); ++y) {
        if (!lower && y >= int32_t(yM)) {
            xs = x_lower;
            s = w_lower;
            s_step = sMB;
            s_d = dMB;
            lower = true;
        }
        const bool short_left = xs < xl;
        const int32_t x_left = short_left ? xs : xl;
        const int32_t x_right = short_left ? xl : xs;
        const Walk& left = short_left ? s : l;
        int64_t x0 = fill_ceil16(x_left), x1 = fill_ceil16(x_right);
        if (x0 < 0) x0 = 0;
        if (x1 > render_width) x1 = render_width;
        if (x0 < x1) {
            const float px = float((x0 << 16) - x_left) * (1.0f / 65536.0f);
            float Z = left.z + dZdx * px;
            float U = left.u + (dU16 / 16) * px;
            float V = left.v + (dV16 / 16) * px;
            float Zc = Z;
            uint32_t u = uint32_t(fill_nearest(U * (1.0f / Z)));
            uint32_t v = uint32_t(fill_nearest(V * (1.0f / Z)));
            uint32_t uc = 0, vc = 0, du = 0, dv = 0;
            int n = 16;
            size_t i = size_t(y) * size_t(render_width) + size_t(x0);
            for (int64_t x = x0; x < x1; ++x) {
                if (textured && n == 16) {
                    Zc += dZ16;
                    U += dU16;
                    V += dV16;
                    uc = u;
                    vc = v;
                    u = uint32_t(fill_nearest(U * (1.0f / Zc)));
                    v = uint32_t(fill_nearest(V * (1.0f / Zc)));
                    du = (u - uc) >> 4;
                    dv = (v - vc) >> 4;
                    n = 0;
                }
                if (Z > depth[i]) {
                    pixels[i] = textured ? tex[((vc >> 16) & 255) * 256 + ((uc >> 16) & 255)] : colour;
                    depth[i] = Z;
                }
                uc += du;
                vc += dv;
                n += 1;
                i += 1;
                Z += dZdx;
            }
        }
        s.z += s_d.z, s.u += s_d.u, s.v += s_d.v;
        l.z += dTB.z, l.u += dTB.u, l.v += dTB.v;
        xs = fill_wrap_add(xs, s_step);
        xl = fill_wrap_add(xl, sTB);
    }
}

}  // namespace

void fill_reference_texture(const FillVertex* a, const FillVertex* b, const FillVertex* c,
                            const uint32_t* texture, uint32_t* pixels, float* depth) {
    reference(a, b, c, true, texture, 0, pixels, depth);
}

void fill_reference_flat(const FillVertex* a, const FillVertex* b, const FillVertex* c, uint32_t colour,
                         uint32_t* pixels, float* depth) {
    reference(a, b, c, false, nullptr, colour, pixels, depth);
}
