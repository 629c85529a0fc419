// The six scenes, modelled in code. Everything here is in the engine's space (y up); the
// helpers turn it into the file's z-up space when they hand it to the writer, and the
// loader turns it back. Key frames are ticks of the show's clock (1/60 s).
//
// Lengths (last frame): natiobox 2000 (segment 1 is 2000 ticks), tun1 1500 (segment 2),
// tunnel 1605 (segment 3 runs to last frame - 5 = 1600 ticks, 16 bars), trapp 1600
// (segment 4, 16 bars), 2rom 1273 (segment 5 runs to last frame + 127 = 1400 ticks,
// 14 bars).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "content/gen/content.h"
#include "content/lib/write3ds.h"

namespace {

constexpr float PI = 3.14159265358979f;

Vector3 v3(float x, float y, float z) { return {x, y, z}; }
Vector3 add(Vector3 a, Vector3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vector3 sub(Vector3 a, Vector3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vector3 mul(Vector3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
float dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vector3 cross(Vector3 a, Vector3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
Vector3 unit(Vector3 a) {
    float l = std::sqrt(dot(a, a));
    return l > 0 ? mul(a, 1.0f / l) : a;
}
// Rotation of p about the y axis (the same sense as the engine's rotation keys).
Vector3 turn_y(Vector3 p, float a) {
    return {p.x * std::cos(a) + p.z * std::sin(a), p.y, -p.x * std::sin(a) + p.z * std::cos(a)};
}
// Engine (y up) to file (z up).
Vector3 to_file(Vector3 e) { return {e.x, e.z, e.y}; }

// ---- Meshes ----------------------------------------------------------------------------

struct MeshBuild {
    explicit MeshBuild(std::string n) : name(std::move(n)) {}
    std::string name;
    std::vector<Vector3> v;
    std::vector<Uv3dsDesc> uv;
    std::vector<Face3dsDesc> faces;
    std::vector<std::string> face_material;
    bool mapped = true;
};

int vert(MeshBuild& m, Vector3 p, float u = 0, float v = 0) {
    m.v.push_back(p);
    m.uv.push_back({u, v});
    return int(m.v.size() - 1);
}

// One triangle whose lit side faces `out`. The engine's face normal is (a - c) x (a - b),
// so the corners are ordered to make that point along `out`.
void tri(MeshBuild& m, int a, int b, int c, Vector3 out, const std::string& material) {
    Vector3 n = cross(sub(m.v[size_t(a)], m.v[size_t(c)]), sub(m.v[size_t(a)], m.v[size_t(b)]));
    if (dot(n, out) < 0) std::swap(b, c);
    m.faces.push_back({uint16_t(a), uint16_t(b), uint16_t(c), 7});
    m.face_material.push_back(material);
}

void quad(MeshBuild& m, int a, int b, int c, int d, Vector3 out, const std::string& material) {
    tri(m, a, b, c, out, material);
    tri(m, a, c, d, out, material);
}

// Axis-aligned box around `centre`, each side with its own four corners and a 0..1 mapping
// scaled by `repeat`. `inside` turns the lit sides inward (rooms).
void box(MeshBuild& m, Vector3 centre, Vector3 size, const std::string& material, float repeat = 1.0f,
         bool inside = false) {
    Vector3 h = mul(size, 0.5f);
    for (int axis = 0; axis < 3; axis++)
        for (int side = -1; side <= 1; side += 2) {
            Vector3 n{0, 0, 0};
            (axis == 0 ? n.x : axis == 1 ? n.y : n.z) = float(side);
            // Two directions spanning the side.
            Vector3 s = axis == 0 ? v3(0, 0, 1) : v3(1, 0, 0);
            Vector3 t = axis == 1 ? v3(0, 0, 1) : v3(0, 1, 0);
            float hs = axis == 0 ? h.z : h.x, ht = axis == 1 ? h.z : h.y;
            Vector3 face_centre = add(centre, v3(n.x * h.x, n.y * h.y, n.z * h.z));
            int i[4];
            const float cu[4] = {-1, 1, 1, -1}, cv[4] = {-1, -1, 1, 1};
            for (int k = 0; k < 4; k++) {
                Vector3 p = add(face_centre, add(mul(s, cu[k] * hs), mul(t, cv[k] * ht)));
                i[k] = vert(m, p, (cu[k] * 0.5f + 0.5f) * repeat, (cv[k] * 0.5f + 0.5f) * repeat);
            }
            quad(m, i[0], i[1], i[2], i[3], inside ? mul(n, -1) : n, material);
        }
}

// A box turned about y by `angle` around its own centre, then moved to `at`. Turning is a
// rotation, so the lit sides stay outside.
void box_turned(MeshBuild& m, Vector3 at, Vector3 size, float angle, const std::string& material, float repeat = 1.0f) {
    size_t first = m.v.size();
    box(m, v3(0, 0, 0), size, material, repeat);
    for (size_t i = first; i < m.v.size(); i++) m.v[i] = add(turn_y(m.v[i], angle), at);
}

// Sphere (or, with few rings, a faceted gem) with lit sides outward.
void sphere(MeshBuild& m, Vector3 centre, float radius, int rings, int segments, const std::string& material) {
    int top = vert(m, add(centre, v3(0, radius, 0)));
    std::vector<int> prev;
    for (int r = 1; r < rings; r++) {
        float phi = PI * float(r) / float(rings);
        std::vector<int> row;
        for (int s = 0; s < segments; s++) {
            float th = 2.0f * PI * float(s) / float(segments);
            row.push_back(vert(m, add(centre, v3(radius * std::sin(phi) * std::cos(th), radius * std::cos(phi),
                                                 radius * std::sin(phi) * std::sin(th)))));
        }
        for (int s = 0; s < segments; s++) {
            int s1 = (s + 1) % segments;
            Vector3 out = sub(m.v[size_t(row[size_t(s)])], centre);
            if (r == 1) tri(m, top, row[size_t(s)], row[size_t(s1)], out, material);
            else quad(m, prev[size_t(s)], prev[size_t(s1)], row[size_t(s1)], row[size_t(s)], out, material);
        }
        prev = row;
    }
    int bottom = vert(m, add(centre, v3(0, -radius, 0)));
    for (int s = 0; s < segments; s++) {
        int s1 = (s + 1) % segments;
        tri(m, bottom, prev[size_t(s)], prev[size_t(s1)], sub(m.v[size_t(prev[size_t(s)])], centre), material);
    }
}

// Torus around the y axis.
void torus(MeshBuild& m, Vector3 centre, float major, float minor, int segments, int sides, const std::string& material) {
    int first = int(m.v.size());
    for (int s = 0; s < segments; s++)
        for (int k = 0; k < sides; k++) {
            float a = 2.0f * PI * float(s) / float(segments), b = 2.0f * PI * float(k) / float(sides);
            float r = major + minor * std::cos(b);
            vert(m, add(centre, v3(r * std::cos(a), minor * std::sin(b), r * std::sin(a))));
        }
    for (int s = 0; s < segments; s++)
        for (int k = 0; k < sides; k++) {
            int s1 = (s + 1) % segments, k1 = (k + 1) % sides;
            int a = first + s * sides + k, b = first + s1 * sides + k, c = first + s1 * sides + k1, d = first + s * sides + k1;
            float ang = 2.0f * PI * float(s) / float(segments);
            Vector3 ring_centre = add(centre, v3(major * std::cos(ang), 0, major * std::sin(ang)));
            quad(m, a, b, c, d, sub(m.v[size_t(a)], ring_centre), material);
        }
}

Mesh3dsDesc finish(const MeshBuild& m) {
    if (m.v.size() > 65535 || m.faces.size() > 65535) {
        std::fprintf(stderr, "virr_content: mesh %s is too large\n", m.name.c_str());
        std::exit(1);
    }
    Mesh3dsDesc d;
    d.name = m.name;
    for (const Vector3& p : m.v) d.vertices.push_back(to_file(p));
    d.faces = m.faces;
    std::map<std::string, size_t> group_of;
    for (size_t f = 0; f < m.faces.size(); f++) {
        auto [it, fresh] = group_of.try_emplace(m.face_material[f], d.groups.size());
        if (fresh) d.groups.push_back({m.face_material[f], {}});
        d.groups[it->second].faces.push_back(uint16_t(f));
    }
    if (m.mapped) d.mapping = m.uv;
    return d;
}

// ---- Keys -------------------------------------------------------------------------------

Key3dsDesc key_vector(uint32_t frame, Vector3 engine_value) {
    Key3dsDesc k;
    k.frame = frame;
    Vector3 f = to_file(engine_value);
    k.value[0] = f.x;
    k.value[1] = f.y;
    k.value[2] = f.z;
    return k;
}
Key3dsDesc key_colour(uint32_t frame, Vector3 rgb) {
    Key3dsDesc k;
    k.frame = frame;
    k.value[0] = rgb.x;
    k.value[1] = rgb.y;
    k.value[2] = rgb.z;
    return k;
}
Key3dsDesc key_float(uint32_t frame, float value) {
    Key3dsDesc k;
    k.frame = frame;
    k.value[0] = value;
    return k;
}
// A rotation increment about an engine-space axis (the keys are relative to each other).
Key3dsDesc key_turn(uint32_t frame, float angle, Vector3 engine_axis) {
    Key3dsDesc k;
    k.frame = frame;
    Vector3 a = to_file(unit(engine_axis));
    k.value[0] = angle;
    k.value[1] = a.x;
    k.value[2] = a.y;
    k.value[3] = a.z;
    return k;
}
// A steady spin: `turns` full turns about `axis` from frame 0 to `last`, in increments of
// at most a quarter turn so that the interpolation keeps the direction. The first key may
// set a starting turn about another axis.
std::vector<Key3dsDesc> spin(uint32_t last, float turns, Vector3 axis, float start_angle = 0.0f,
                             Vector3 start_axis = {0, 1, 0}) {
    int steps = std::max(2, int(std::ceil(std::fabs(turns) * 4.0f)));
    std::vector<Key3dsDesc> keys{key_turn(0, start_angle, start_axis)};
    for (int i = 1; i <= steps; i++)
        keys.push_back(key_turn(uint32_t(std::lround(double(last) * i / steps)), 2.0f * PI * turns / float(steps), axis));
    return keys;
}
std::vector<Key3dsDesc> still(Vector3 p) { return {key_vector(0, p)}; }

struct SceneBuild {
    Scene3dsDesc d;
    int16_t next_node = 0;
};

// The object node of a mesh or a dummy; returns its node number.
int16_t object_node(SceneBuild& s, const std::string& name, int16_t parent, Vector3 pivot, Track3dsDesc position,
                    Track3dsDesc rotation = std::nullopt, Track3dsDesc scale = std::nullopt, bool dummy = false) {
    Node3dsDesc n;
    n.kind = Node3dsKind::object;
    n.name = dummy ? DUMMY_NODE_NAME : name;
    if (dummy) n.instance_name = name;
    n.node_id = s.next_node++;
    n.parent_id = parent;
    n.pivot = to_file(pivot);
    n.position = std::move(position);
    n.rotation = std::move(rotation);
    n.scale = std::move(scale);
    s.d.nodes.push_back(std::move(n));
    return s.d.nodes.back().node_id;
}

void camera(SceneBuild& s, const std::string& name, std::vector<Key3dsDesc> position, std::vector<Key3dsDesc> target,
            std::vector<Key3dsDesc> fov, std::vector<Key3dsDesc> roll) {
    Camera3dsDesc c;
    c.name = name;
    c.position = {position[0].value[0], position[0].value[1], position[0].value[2]};
    c.target = {target[0].value[0], target[0].value[1], target[0].value[2]};
    c.lens = 35.0f;
    s.d.cameras.push_back(c);
    Node3dsDesc n;
    n.kind = Node3dsKind::camera;
    n.name = name;
    n.node_id = s.next_node++;
    n.position = std::move(position);
    n.fov = std::move(fov);
    n.roll = std::move(roll);
    s.d.nodes.push_back(n);
    Node3dsDesc t;
    t.kind = Node3dsKind::target;
    t.name = name;
    t.node_id = s.next_node++;
    t.position = std::move(target);
    s.d.nodes.push_back(t);
}

void omni(SceneBuild& s, const std::string& name, std::vector<Key3dsDesc> position, std::vector<Key3dsDesc> colour) {
    Light3dsDesc l;
    l.name = name;
    l.position = {position[0].value[0], position[0].value[1], position[0].value[2]};  // the track replaces it
    l.colour = {colour[0].value[0], colour[0].value[1], colour[0].value[2]};
    s.d.lights.push_back(l);
    Node3dsDesc n;
    n.kind = Node3dsKind::light;
    n.name = name;
    n.node_id = s.next_node++;
    n.position = std::move(position);
    n.colour = std::move(colour);
    s.d.nodes.push_back(n);
}

void save_scene(const std::string& root, const char* file, const Scene3dsDesc& d) {
    save_bytes(root + "/data/" + file, write3ds(d));
}

// ---- natiobox.3ds -----------------------------------------------------------------------
// Flat-shaded sculpture over the sunset: a pulsing cube on a turning core, four arms whose
// blades swing on hinges, and a ring of small cubes; dummies carry the hierarchy.
void scene_natiobox(const std::string& root) {
    const uint32_t LAST = 2000;
    SceneBuild s;
    s.d.last_frame = LAST;
    s.d.materials.push_back({"GREY", "", std::nullopt, false});

    // The cube is stored as a modeller stores it: in world space under a turned mesh
    // matrix, which the loader undoes.
    {
        MeshBuild m("CUBE");
        m.mapped = false;
        box(m, v3(0, 0, 0), v3(64, 64, 64), "GREY");
        for (int axis = 0; axis < 3; axis++)
            for (int side = -1; side <= 1; side += 2) {
                Vector3 c{0, 0, 0};
                (axis == 0 ? c.x : axis == 1 ? c.y : c.z) = float(side) * 38.0f;
                box(m, c, v3(26, 26, 26), "GREY");
            }
        Mesh3dsDesc d = finish(m);
        const float a = 0.5235988f;  // 30 degrees about the file's vertical axis
        MeshMatrix3dsDesc mm;
        mm.x_axis = {std::cos(a), std::sin(a), 0};
        mm.y_axis = {-std::sin(a), std::cos(a), 0};
        mm.z_axis = {0, 0, 1};
        mm.origin = {12, -8, 20};
        for (Vector3& p : d.vertices)
            p = add(mm.origin, add(mul(mm.x_axis, p.x), add(mul(mm.y_axis, p.y), mul(mm.z_axis, p.z))));
        d.matrix = mm;
        s.d.meshes.push_back(d);
    }
    for (int i = 0; i < 4; i++) {
        MeshBuild m("BLADE" + std::to_string(i + 1));
        m.mapped = false;
        // A blade modelled round its middle; its pivot is the hinge at the inner end
        // (x = -45), so the swing turns about the hinge.
        box(m, v3(0, 0, 0), v3(90, 10, 28), "GREY");
        box(m, v3(47, 0, 0), v3(18, 30, 30), "GREY");
        s.d.meshes.push_back(finish(m));
    }
    for (int i = 0; i < 8; i++) {
        MeshBuild m("SAT" + std::to_string(i + 1));
        m.mapped = false;
        box(m, v3(0, 0, 0), v3(18, 18, 18), "GREY");
        s.d.meshes.push_back(finish(m));
    }

    // Core: turns once in the segment and bobs with tension, continuity and bias.
    std::vector<Key3dsDesc> bob;
    for (int i = 0; i <= 8; i++) {
        Key3dsDesc k = key_vector(uint32_t(i * 250), v3(0, (i % 2 ? 18.0f : -10.0f), 0));
        k.tension = 0.3f;
        k.continuity = i % 2 ? -0.4f : 0.2f;
        k.bias = 0.5f;
        bob.push_back(k);
    }
    int16_t core = object_node(s, "CORE", -1, v3(0, 0, 0), bob, spin(LAST, 1.0f, v3(0, 1, 0)), std::nullopt, true);

    // The cube pulses on every bar (100 ticks): big on the beat, easing back.
    std::vector<Key3dsDesc> pulse;
    for (uint32_t f = 0; f <= LAST; f += 100) {
        Key3dsDesc big = key_vector(f, v3(1.22f, 1.22f, 1.22f));
        big.ease_from = 0.6f;
        pulse.push_back(big);
        if (f + 40 <= LAST) {
            Key3dsDesc rest = key_vector(f + 40, v3(0.95f, 0.95f, 0.95f));
            rest.tension = 0.5f;
            rest.ease_to = 0.4f;
            pulse.push_back(rest);
        }
    }
    object_node(s, "CUBE", core, v3(0, 0, 0), still(v3(0, 0, 0)), spin(LAST, -3.0f, v3(1, 1, 0.3f)), pulse);

    // Arms: dummies at the four sides, turned to face outward, then rolling about their
    // own radial axis; the blades hang from them on hinges and swing out and back.
    for (int i = 0; i < 4; i++) {
        float a = float(i) * PI * 0.5f;
        Vector3 at = turn_y(v3(70, 0, 0), a);
        int16_t arm = object_node(s, "ARM" + std::to_string(i + 1), core, v3(0, 0, 0), still(at),
                                  spin(LAST, i % 2 ? 2.0f : -2.0f, at, a, v3(0, 1, 0)), std::nullopt, true);
        std::vector<Key3dsDesc> swing{key_turn(0, 0.0f, v3(0, 0, 1))};
        for (uint32_t f = 200; f <= LAST; f += 200) swing.push_back(key_turn(f, ((f / 200) % 2 ? 1.0f : -1.0f) * 1.1f, v3(0, 0, 1)));
        std::vector<Key3dsDesc> grow{key_vector(0, v3(0.2f, 0.2f, 0.2f))};
        Key3dsDesc full = key_vector(300 + uint32_t(i) * 60, v3(1, 1, 1));
        full.ease_to = 1.0f;
        full.tension = -0.3f;
        grow.push_back(full);
        grow.push_back(key_vector(1500, v3(1, 1, 1)));
        Key3dsDesc stretch = key_vector(1700, v3(1.4f, 0.8f, 1.0f));
        stretch.bias = -0.5f;
        grow.push_back(stretch);
        grow.push_back(key_vector(LAST, v3(1, 1, 1)));
        object_node(s, "BLADE" + std::to_string(i + 1), arm, v3(-45, 0, 0), still(v3(0, 0, 0)), swing, grow);
    }

    // Ring of satellites, turning the other way, each tumbling.
    int16_t ring = object_node(s, "RING", core, v3(0, 0, 0), still(v3(0, 0, 0)), spin(LAST, -2.0f, v3(0.2f, 1, 0)),
                               std::nullopt, true);
    for (int i = 0; i < 8; i++) {
        float a = float(i) * PI * 0.25f;
        std::vector<Key3dsDesc> orbit;
        for (int k = 0; k <= 4; k++) {
            float r = 165.0f + (k % 2 ? 25.0f : -10.0f) * (i % 2 ? 1.0f : -1.0f);
            Key3dsDesc key = key_vector(uint32_t(k * 500), turn_y(v3(r, float((k + i) % 3 - 1) * 20.0f, 0), a));
            key.continuity = 0.3f;
            orbit.push_back(key);
        }
        object_node(s, "SAT" + std::to_string(i + 1), ring, v3(0, 0, 0), orbit, spin(LAST, 5.0f, v3(1, float(i % 3), 1)));
    }

    // Camera: one slow orbit, in and out, with a tilt and a zoom.
    std::vector<Key3dsDesc> eye, look, fov, roll;
    for (int k = 0; k <= 8; k++) {
        float a = -0.4f + 2.0f * PI * float(k) / 8.0f * 0.75f;
        float r = k % 2 ? 330.0f : 400.0f;
        float h = k % 3 == 0 ? 60.0f : (k % 3 == 1 ? 150.0f : 20.0f);
        Key3dsDesc e = key_vector(uint32_t(k * 250), v3(r * std::sin(a), h, -r * std::cos(a)));
        if (k == 4) e.ease_to = 0.5f, e.ease_from = 0.5f;  // linger at the halfway point
        e.tension = k % 2 ? 0.0f : 0.25f;
        eye.push_back(e);
        look.push_back(key_vector(uint32_t(k * 250), v3(0, k % 2 ? 10.0f : -5.0f, 0)));
    }
    fov = {key_float(0, 70), key_float(700, 54), key_float(1300, 62), key_float(LAST, 58)};
    roll = {key_float(0, 0), key_float(500, 8), key_float(1000, -6), key_float(1500, 4), key_float(LAST, 0)};
    camera(s, "CAM01", eye, look, fov, roll);

    // The light comes up with the segment, below full strength so that no grey level passes
    // 255. It circles with the camera a quarter turn ahead of it, high up: side light, so the
    // sides of each box read as different greys.
    std::vector<Key3dsDesc> sun;
    for (int k = 0; k <= 8; k++) {
        float a = -0.4f + 2.0f * PI * float(k) / 8.0f * 0.75f + 1.7f;
        sun.push_back(key_vector(uint32_t(k * 250), v3(600.0f * std::sin(a), 420.0f, -600.0f * std::cos(a))));
    }
    omni(s, "SUN", sun,
         {key_colour(0, v3(0.25f, 0.25f, 0.25f)), key_colour(300, v3(0.85f, 0.85f, 0.85f)), key_colour(LAST, v3(0.85f, 0.85f, 0.85f))});
    save_scene(root, "natiobox.3ds", s.d);
}

// ---- Tunnels ----------------------------------------------------------------------------

struct Frame {
    Vector3 p, t, n, b;
};

// A frame along a closed path: position, tangent and two normals (n level, b "up").
template <class Path>
Frame path_frame(Path path, float s) {
    Vector3 p = path(s);
    Vector3 t = unit(sub(path(s + 0.001f), path(s - 0.001f)));
    Vector3 n = unit(cross(t, v3(0, 1, 0)));
    Vector3 b = cross(n, t);
    return {p, t, n, b};
}

// Tube around a closed path: `rings` rings of `sides` corners, lit sides inward.
// The mapping wraps `around` times round and advances `along` per ring.
template <class Path>
MeshBuild tube(const std::string& name, Path path, int rings, int sides, float radius, const std::string& material,
               float around, float along, bool mapped) {
    MeshBuild m(name);
    m.mapped = mapped;
    int columns = mapped ? sides + 1 : sides;  // a mapped tube repeats the seam column and the first ring
    int rows = mapped ? rings + 1 : rings;
    for (int r = 0; r < rows; r++) {
        Frame f = path_frame(path, 2.0f * PI * float(r % rings) / float(rings));
        for (int k = 0; k < columns; k++) {
            float a = 2.0f * PI * float(k) / float(sides);
            Vector3 p = add(f.p, add(mul(f.n, radius * std::cos(a)), mul(f.b, radius * std::sin(a))));
            vert(m, p, float(k) / float(sides) * around, float(r) * along);
        }
    }
    for (int r = 0; r < rings; r++)
        for (int k = 0; k < sides; k++) {
            int r1 = (r + 1) % rows;
            int k1 = mapped ? k + 1 : (k + 1) % sides;
            int a = r * columns + k, b = r1 * columns + k, c = r1 * columns + k1, d = r * columns + k1;
            Frame f = path_frame(path, 2.0f * PI * (float(r) + 0.5f) / float(rings));
            quad(m, a, b, c, d, sub(f.p, m.v[size_t(a)]), material);
        }
    return m;
}

// Camera keys that fly the closed path once in `last` frames, looking `ahead` along it.
template <class Path>
void fly(SceneBuild& s, Path path, uint32_t last, int keys, float ahead, float roll_amount, float fov_base) {
    std::vector<Key3dsDesc> eye, look, fov, roll;
    for (int k = 0; k <= keys; k++) {
        uint32_t f = uint32_t(std::lround(double(last) * k / keys));
        float u = 2.0f * PI * float(k) / float(keys);
        eye.push_back(key_vector(f, path(u)));
        look.push_back(key_vector(f, path(u + ahead)));
        roll.push_back(key_float(f, roll_amount * std::sin(3.0f * u)));
        fov.push_back(key_float(f, fov_base + 8.0f * std::sin(2.0f * u)));
    }
    camera(s, "CAM01", eye, look, fov, roll);
}

// ---- tun1.3ds -----------------------------------------------------------------------------
// Wire tunnel: a looping tube with gems tumbling inside, flown once in 1500 ticks.
void scene_tun1(const std::string& root) {
    const uint32_t LAST = 1500;
    SceneBuild s;
    s.d.last_frame = LAST;
    s.d.materials.push_back({"WIRE", "", std::nullopt, false});
    auto path = [](float u) {
        float r = 620.0f * (1.0f + 0.22f * std::cos(3.0f * u));
        return v3(r * std::cos(u), 70.0f * std::sin(2.0f * u), r * std::sin(u));
    };
    s.d.meshes.push_back(finish(tube("TUNNEL", path, 110, 10, 46.0f, "WIRE", 1, 1, false)));
    std::vector<Vector3> gem_at;
    for (int i = 0; i < 7; i++) {
        MeshBuild m("GEM" + std::to_string(i + 1));
        m.mapped = false;
        sphere(m, v3(0, 0, 0), 11.0f, 2, 4 + i % 3, "WIRE");  // octahedra and their cousins
        s.d.meshes.push_back(finish(m));
        Frame f = path_frame(path, 2.0f * PI * (float(i) + 0.35f) / 7.0f);
        gem_at.push_back(add(f.p, mul(f.n, (i % 2 ? 18.0f : -18.0f))));
    }
    object_node(s, "TUNNEL", -1, v3(0, 0, 0), still(v3(0, 0, 0)));
    for (int i = 0; i < 7; i++)
        object_node(s, "GEM" + std::to_string(i + 1), -1, v3(0, 0, 0), still(gem_at[size_t(i)]),
                    spin(LAST, 6.0f + float(i), v3(1, 2, float(i % 2))));
    fly(s, path, LAST, 30, 0.06f, 18.0f, 72.0f);
    omni(s, "LAMP", {key_vector(0, v3(0, 500, 0))}, {key_colour(0, v3(1, 1, 1))});
    save_scene(root, "tun1.3ds", s.d);
}

// ---- tunnel.3ds ---------------------------------------------------------------------------
// Textured tunnel: plated walls, glowing rings that turn about the path and chrome pods,
// flown once in the segment (1605 ticks; the segment stops 5 ticks before the end).
void scene_tunnel(const std::string& root) {
    const uint32_t LAST = 1605;
    SceneBuild s;
    s.d.last_frame = LAST;
    s.d.materials.push_back({"PLATES", "tunwall.jpg", std::nullopt, false});
    s.d.materials.push_back({"RINGS", "tunring.pcx", std::nullopt, false});
    s.d.materials.push_back({"CHROME", "chrome.jpg", std::nullopt, false});
    auto path = [](float u) { return v3(720.0f * std::cos(u), 110.0f * std::sin(3.0f * u), 460.0f * std::sin(u)); };
    s.d.meshes.push_back(finish(tube("TUNNEL", path, 132, 12, 48.0f, "PLATES", 3.0f, 0.34f, true)));
    object_node(s, "TUNNEL", -1, v3(0, 0, 0), still(v3(0, 0, 0)));

    // Rings: thin bands just inside the wall, built in place round their centre (the
    // pivot), turning about the path's direction.
    const int RINGS = 10;
    for (int i = 0; i < RINGS; i++) {
        float u = 2.0f * PI * (float(i) + 0.5f) / float(RINGS);
        Frame f = path_frame(path, u);
        MeshBuild m("RING" + std::to_string(i + 1));
        const int sides = 16;
        for (int k = 0; k <= sides; k++)
            for (int e = 0; e < 2; e++) {
                float a = 2.0f * PI * float(k) / float(sides);
                Vector3 rad = add(mul(f.n, std::cos(a)), mul(f.b, std::sin(a)));
                Vector3 p = add(f.p, add(mul(rad, 42.0f), mul(f.t, e ? 7.0f : -7.0f)));
                vert(m, p, float(k) / float(sides) * 4.0f, e ? 0.25f : 0.0f);
            }
        for (int k = 0; k < sides; k++) {
            int a = k * 2, b = k * 2 + 1, c = k * 2 + 3, d = k * 2 + 2;
            quad(m, a, b, c, d, sub(f.p, m.v[size_t(a)]), "RINGS");
        }
        s.d.meshes.push_back(finish(m));
        object_node(s, m.name, -1, f.p, still(f.p), spin(LAST, i % 2 ? 3.0f : -3.0f, f.t));
    }
    // Chrome pods off the centre line, mapped by the engine from their normals.
    for (int i = 0; i < 6; i++) {
        MeshBuild m("POD" + std::to_string(i + 1));
        m.mapped = false;
        sphere(m, v3(0, 0, 0), 9.0f, 6, 10, "CHROME");
        s.d.meshes.push_back(finish(m));
        Frame f = path_frame(path, 2.0f * PI * (float(i) + 0.1f) / 6.0f);
        Vector3 at = add(f.p, add(mul(f.n, i % 2 ? 24.0f : -24.0f), mul(f.b, -8.0f)));
        std::vector<Key3dsDesc> wobble;
        for (int k = 0; k <= 8; k++)
            wobble.push_back(key_vector(uint32_t(k * 200), add(at, mul(f.b, 10.0f * std::sin(float(k + i))))));
        object_node(s, m.name, -1, v3(0, 0, 0), wobble, spin(LAST, 4.0f, v3(0.3f, 1, 0)));
    }
    fly(s, path, LAST, 32, 0.075f, 25.0f, 78.0f);
    omni(s, "LAMP", {key_vector(0, v3(0, 600, 0))}, {key_colour(0, v3(1, 1, 1))});
    save_scene(root, "tunnel.3ds", s.d);
}

// ---- trapp.3ds ----------------------------------------------------------------------------
// A spiral staircase in the evening sky: the steps fly up into place one after another,
// a chrome orb hovers above, a banner sways, and a glass landing (transparent) caps it.
void scene_trapp(const std::string& root) {
    const uint32_t LAST = 1600;
    const int STEPS = 28;
    SceneBuild s;
    s.d.last_frame = LAST;
    // STEP and COLUMN share one picture.
    s.d.materials.push_back({"STEP", "stone.pcx", std::nullopt, false});
    s.d.materials.push_back({"COLUMN", "stone.pcx", std::nullopt, false});
    s.d.materials.push_back({"RAIL", "wood.jpg", std::nullopt, false});
    s.d.materials.push_back({"BANNER", "banner.tga", std::nullopt, false});
    s.d.materials.push_back({"ORB", "chrome.jpg", std::nullopt, false});
    s.d.materials.push_back({"GLASS", "", 60.0f, false});

    {
        MeshBuild m("COLUMN");
        const int sides = 16;
        for (int r = 0; r <= 6; r++)
            for (int k = 0; k <= sides; k++) {
                float a = 2.0f * PI * float(k) / float(sides);
                vert(m, v3(22.0f * std::cos(a), -20.0f + float(r) * 55.0f, 22.0f * std::sin(a)), float(k) / float(sides) * 2.0f,
                     float(r) * 0.5f);
            }
        for (int r = 0; r < 6; r++)
            for (int k = 0; k < sides; k++) {
                int a = r * (sides + 1) + k, b = a + sides + 1, c = b + 1, d = a + 1;
                quad(m, a, b, c, d, v3(m.v[size_t(a)].x, 0, m.v[size_t(a)].z), "COLUMN");
            }
        s.d.meshes.push_back(finish(m));
    }
    {
        MeshBuild m("LANDING");
        box(m, v3(0, 0, 0), v3(150, 4, 150), "GLASS");
        s.d.meshes.push_back(finish(m));
    }
    {
        MeshBuild m("ORB");
        m.mapped = false;
        sphere(m, v3(0, 0, 0), 26.0f, 10, 16, "ORB");
        torus(m, v3(0, 0, 0), 40.0f, 3.5f, 24, 6, "ORB");
        s.d.meshes.push_back(finish(m));
    }
    {
        MeshBuild m("BANNER");
        // Hanging from its top edge (the pivot), 70 wide and 130 long, in two folds.
        int a = vert(m, v3(-35, 0, 0), 0, 1), b = vert(m, v3(0, 0, 6), 0.5f, 1), c = vert(m, v3(35, 0, 0), 1, 1);
        int d = vert(m, v3(-35, -130, 0), 0, 0), e = vert(m, v3(0, -130, 6), 0.5f, 0), f = vert(m, v3(35, -130, 0), 1, 0);
        quad(m, a, b, e, d, v3(0, 0, -1), "BANNER");
        quad(m, b, c, f, e, v3(0, 0, -1), "BANNER");
        s.d.meshes.push_back(finish(m));
    }
    for (int i = 0; i < STEPS; i++) {
        MeshBuild m("STEP" + std::to_string(i + 1));
        float a = float(i) * 2.0f * PI / 14.0f;
        box_turned(m, turn_y(v3(58, 0, 0), a), v3(72, 7, 26), a, "STEP");
        box_turned(m, turn_y(v3(92, 24, 0), a), v3(4, 48, 4), a, "RAIL");  // banister post
        s.d.meshes.push_back(finish(m));
    }

    {
        // The hand rail: one band winding up over the posts, arriving once the steps are in
        // (on the downbeat of bar 8).
        MeshBuild m("RAIL");
        const int pieces = (STEPS - 1) * 4;
        for (int k = 0; k <= pieces; k++) {
            float a = float(k) / 4.0f * 2.0f * PI / 14.0f, y = float(k) / 4.0f * 11.0f + 46.0f;
            for (int e = 0; e < 2; e++) vert(m, turn_y(v3(92, y + (e ? 3.0f : -3.0f), 0), a), float(k) / 8.0f, e ? 1.0f : 0.0f);
        }
        for (int k = 0; k < pieces; k++)
            quad(m, k * 2, k * 2 + 1, k * 2 + 3, k * 2 + 2, turn_y(v3(1, 0, 0), float(k) / 4.0f * 2.0f * PI / 14.0f), "RAIL");
        s.d.meshes.push_back(finish(m));
    }

    object_node(s, "COLUMN", -1, v3(0, 0, 0), still(v3(0, 0, 0)));
    const float top = float(STEPS) * 11.0f;
    {
        Key3dsDesc below = key_vector(700, v3(0, -500, 0));
        Key3dsDesc in_place = key_vector(800, v3(0, 0, 0));
        in_place.ease_to = 1.0f;
        object_node(s, "RAIL", -1, v3(0, 0, 0), std::vector<Key3dsDesc>{below, in_place});
    }
    object_node(s, "LANDING", -1, v3(0, 0, 0), still(v3(0, top + 6.0f, 0)));
    std::vector<Key3dsDesc> hover;
    for (int k = 0; k <= 8; k++) {
        Key3dsDesc key = key_vector(uint32_t(k * 200), v3(0, top + 70.0f + (k % 2 ? 14.0f : -6.0f), 0));
        key.tension = -0.2f;
        hover.push_back(key);
    }
    object_node(s, "ORB", -1, v3(0, 0, 0), hover, spin(LAST, 2.0f, v3(0.3f, 1, 0.2f)));
    std::vector<Key3dsDesc> sway{key_turn(0, 0.0f, v3(1, 0, 0))};
    for (uint32_t f = 100; f <= LAST; f += 100) sway.push_back(key_turn(f, (f / 100) % 2 ? 0.35f : -0.35f, v3(1, 0, 0.3f)));
    object_node(s, "BANNER", -1, v3(0, 0, 0), still(v3(0, top - 10.0f, -24.0f)), sway);

    // Steps rise from far below, one a beat (25 ticks), each landing a bar after it set off,
    // so they land on the beat; they settle with ease.
    for (int i = 0; i < STEPS; i++) {
        float y = float(i) * 11.0f;
        uint32_t start = uint32_t(i) * 25;
        Key3dsDesc from = key_vector(start, v3(0, y - 420.0f, 0));
        Key3dsDesc over = key_vector(start + 70, v3(0, y + 12.0f, 0));
        over.tension = 0.2f;
        over.bias = 0.6f;
        Key3dsDesc land = key_vector(start + 100, v3(0, y, 0));
        land.ease_to = 0.8f;
        object_node(s, "STEP" + std::to_string(i + 1), -1, v3(0, 0, 0), std::vector<Key3dsDesc>{from, over, land});
    }

    // Camera: one and a quarter turns round the stairs, climbing with them.
    std::vector<Key3dsDesc> eye, look, fov, roll;
    for (int k = 0; k <= 16; k++) {
        uint32_t f = uint32_t(k * 100);
        float a = 2.0f * PI * 1.25f * float(k) / 16.0f;
        float climb = float(k) / 16.0f;
        float r = 470.0f - 110.0f * climb + (k % 2 ? 25.0f : 0.0f);
        float aim = 60.0f + climb * (top + 20.0f - 60.0f);
        eye.push_back(key_vector(f, v3(r * std::cos(a), aim + 70.0f + 40.0f * std::sin(float(k) * 0.9f), r * std::sin(a))));
        look.push_back(key_vector(f, v3(0, aim, 0)));
        fov.push_back(key_float(f, 64.0f + 6.0f * std::sin(float(k))));
        roll.push_back(key_float(f, 5.0f * std::sin(float(k) * 0.7f)));
    }
    camera(s, "CAM01", eye, look, fov, roll);
    omni(s, "SUN", {key_vector(0, v3(300, 500, -200)), key_vector(LAST, v3(-300, 500, 200))}, {key_colour(0, v3(1, 0.9f, 0.8f))});
    save_scene(root, "trapp.3ds", s.d);
}

// ---- 2rom.3ds -----------------------------------------------------------------------------
// Two rooms joined by a doorway. Object 2 is a helix of lights (80 points, its faces are
// hidden by the show), turning round a chrome chandelier; the camera circles them, always
// facing them, so every light stays in front of it.
void scene_2rom(const std::string& root) {
    const uint32_t LAST = 1273;
    SceneBuild s;
    s.d.last_frame = LAST;
    // WALL_A and WALL_B share the wallpaper, asked for in capitals.
    s.d.materials.push_back({"WALL_A", "ROOMWALL.PCX", std::nullopt, false});
    s.d.materials.push_back({"WALL_B", "ROOMWALL.PCX", std::nullopt, false});
    s.d.materials.push_back({"FLOOR", "floor.jpg", std::nullopt, false});
    s.d.materials.push_back({"SKY", "sky.jpg", std::nullopt, false});
    s.d.materials.push_back({"LAMP", "lamp.gif", std::nullopt, false});
    s.d.materials.push_back({"CHROME", "chrome.jpg", std::nullopt, false});

    const float H = 240.0f;
    // Room A: x -200..200, z -200..200, with a doorway in the wall at x = 200.
    {
        MeshBuild m("ROOM_A");
        auto wall = [&](Vector3 a, Vector3 b, float y0, float y1, Vector3 in, const std::string& mat) {
            float len = std::sqrt(dot(sub(b, a), sub(b, a)));
            int i0 = vert(m, v3(a.x, y0, a.z), 0, y0 / H), i1 = vert(m, v3(b.x, y0, b.z), len / 200.0f, y0 / H);
            int i2 = vert(m, v3(b.x, y1, b.z), len / 200.0f, y1 / H), i3 = vert(m, v3(a.x, y1, a.z), 0, y1 / H);
            quad(m, i0, i1, i2, i3, in, mat);
        };
        wall(v3(-200, 0, -200), v3(200, 0, -200), 0, H, v3(0, 0, 1), "WALL_A");
        wall(v3(200, 0, 200), v3(-200, 0, 200), 0, H, v3(0, 0, -1), "WALL_A");
        wall(v3(-200, 0, 200), v3(-200, 0, -200), 0, H, v3(1, 0, 0), "WALL_A");
        wall(v3(200, 0, -200), v3(200, 0, -55), 0, H, v3(-1, 0, 0), "WALL_A");
        wall(v3(200, 0, 55), v3(200, 0, 200), 0, H, v3(-1, 0, 0), "WALL_A");
        wall(v3(200, 0, -55), v3(200, 0, 55), 170, H, v3(-1, 0, 0), "WALL_A");
        int f0 = vert(m, v3(-200, 0, -200), 0, 0), f1 = vert(m, v3(200, 0, -200), 4, 0);
        int f2 = vert(m, v3(200, 0, 200), 4, 4), f3 = vert(m, v3(-200, 0, 200), 0, 4);
        quad(m, f0, f1, f2, f3, v3(0, 1, 0), "FLOOR");
        int c0 = vert(m, v3(-200, H, -200), 0, 0), c1 = vert(m, v3(200, H, -200), 1, 0);
        int c2 = vert(m, v3(200, H, 200), 1, 1), c3 = vert(m, v3(-200, H, 200), 0, 1);
        quad(m, c0, c1, c2, c3, v3(0, -1, 0), "SKY");
        s.d.meshes.push_back(finish(m));
    }
    // Room B: x 200..520, z -150..150, lamps on its walls.
    {
        MeshBuild m("ROOM_B");
        box(m, v3(360, H / 2, 0), v3(320, H, 300), "WALL_B", 1.0f, true);
        // The box's floor and ceiling sides take the floor and the sky instead.
        for (size_t f = 0; f < m.faces.size(); f++) {
            Vector3 a = m.v[m.faces[f].a], b = m.v[m.faces[f].b], c = m.v[m.faces[f].c];
            if (a.y == b.y && b.y == c.y) m.face_material[f] = a.y < 1.0f ? "FLOOR" : "SKY";
        }
        for (int i = 0; i < 3; i++) box(m, v3(519, 150, -90.0f + float(i) * 90.0f), v3(4, 40, 40), "LAMP");
        for (int i = 0; i < 2; i++) box(m, v3(280.0f + float(i) * 160.0f, 150, 149), v3(40, 40, 4), "LAMP");
        s.d.meshes.push_back(finish(m));
    }
    // Object 2: the lights, 80 points on a helix of two turns round the chandelier.
    {
        MeshBuild m("FLARES");
        m.mapped = false;
        const int COUNT = 80;
        for (int i = 0; i < COUNT; i++) {
            float a = 4.0f * PI * float(i) / float(COUNT);
            float r = i % 2 ? 90.0f : 76.0f;
            vert(m, v3(r * std::cos(a), -36.0f + 72.0f * float(i) / float(COUNT - 1), r * std::sin(a)));
        }
        for (int i = 0; i + 2 < COUNT; i += 2) tri(m, i, i + 1, i + 2, v3(0, -1, 0), "CHROME");
        s.d.meshes.push_back(finish(m));
    }
    {
        MeshBuild m("CHANDELIER");
        m.mapped = false;
        torus(m, v3(0, 0, 0), 52.0f, 5.0f, 32, 8, "CHROME");
        sphere(m, v3(0, 0, 0), 20.0f, 8, 12, "CHROME");
        box(m, v3(0, 60, 0), v3(3, 110, 3), "CHROME");
        s.d.meshes.push_back(finish(m));
    }
    {
        MeshBuild m("PLINTHS");
        for (int i = 0; i < 4; i++) {
            float a = PI * 0.25f + float(i) * PI * 0.5f;
            box(m, v3(170.0f * std::cos(a), 20, 170.0f * std::sin(a)), v3(30, 40, 30), "FLOOR");
            box(m, v3(170.0f * std::cos(a), 52, 170.0f * std::sin(a)), v3(16, 24, 16), "LAMP");
        }
        s.d.meshes.push_back(finish(m));
    }

    object_node(s, "ROOM_A", -1, v3(0, 0, 0), still(v3(0, 0, 0)));
    object_node(s, "ROOM_B", -1, v3(0, 0, 0), still(v3(0, 0, 0)));
    int16_t hub = object_node(s, "HUB", -1, v3(0, 0, 0), still(v3(0, 130, 0)), std::nullopt, std::nullopt, true);
    object_node(s, "FLARES", hub, v3(0, 0, 0), still(v3(0, 0, 0)), spin(LAST, 2.0f, v3(0, 1, 0)));
    object_node(s, "CHANDELIER", hub, v3(0, 0, 0), still(v3(0, 0, 0)), spin(LAST, -1.0f, v3(0.15f, 1, 0)));
    object_node(s, "PLINTHS", -1, v3(0, 0, 0), still(v3(0, 0, 0)));

    // Camera: one full circle round the lights in the loop's length, so the loop joins.
    std::vector<Key3dsDesc> eye, look, fov, roll;
    for (int k = 0; k <= 16; k++) {
        uint32_t f = uint32_t(std::lround(double(LAST) * k / 16));
        float a = 2.0f * PI * float(k) / 16.0f + 0.6f;
        float r = k % 2 ? 150.0f : 172.0f;
        eye.push_back(key_vector(f, v3(r * std::cos(a), 95.0f + 35.0f * std::sin(a * 2.0f), r * std::sin(a))));
        look.push_back(key_vector(f, v3(0, 135.0f - 10.0f * std::sin(a * 2.0f), 0)));
        fov.push_back(key_float(f, 84.0f + 6.0f * std::cos(a * 3.0f)));
        roll.push_back(key_float(f, 6.0f * std::sin(a)));
    }
    camera(s, "CAM01", eye, look, fov, roll);
    omni(s, "GLOW", {key_vector(0, v3(0, 200, 0))}, {key_colour(0, v3(1, 0.95f, 0.85f))});
    save_scene(root, "2rom.3ds", s.d);
}

}  // namespace

void write_scenes(const std::string& root) {
    scene_natiobox(root);
    scene_tun1(root);
    scene_tunnel(root);
    scene_trapp(root);
    scene_2rom(root);
}
