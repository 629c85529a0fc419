// virrtool render: one frame of a .3ds scene through the engine, without a display, saved
// as PNG.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include "content/lib/png_write.h"
#include "engine3d/animate.h"
#include "engine3d/load3ds.h"
#include "engine3d/raster.h"
#include "engine3d/render.h"
#include "engine3d/scene.h"
#include "resources/image.h"
#include "resources/thread_pool.h"
#include "shell/raster_driver.h"
#include "virrtool/command.h"

static int cmd_render(int argc, char** argv);
static VirrCommand render_command(
    "render", "render one frame of a .3ds scene to PNG",
    "virrtool render FILE.3ds OUT.png [--frame F] [--size WxH] [--mode BITS] [--textures DIR]\n"
    "                [--threads N]\n"
    "  Renders frame F (from the scene's first to its last frame; default the first) with\n"
    "  the scene's first camera into a black W x H frame (default 640x480) and writes an\n"
    "  RGB PNG. A scene without a camera is seen from a\n"
    "  camera that frames its whole bounding box, looking at its centre, with the default\n"
    "  field of view.\n"
    "  BITS (default 2, or 1 with --textures) is ORed into the mode of every material:\n"
    "  1 textured, 2 flat, 0x10 wire edges, 0x80 additive wire edges over the fill.\n"
    "  --textures DIR loads each material's texture from DIR (PCX or JPEG); texture names\n"
    "  that are absolute or climb out of DIR are refused.\n"
    "  --threads fills the frame on that many threads side by side (default: one per core).",
    cmd_render);

namespace {

// Skips a morph target together with everything below it. Otherwise it updates each object's
// matrix for this frame before recursing into its children.
void update_matrices(SceneObject* object, float frame) {
    if (object->is_morph_target) return;
    object_update_matrix(object, frame);
    if (object->children)
        for (int32_t i = 0; i < object->child_count; ++i) update_matrices(object->children[i], frame);
}

// The first corner found seeds both lo and hi, by way of any. Dummies and objects without vertices
// add no corners, but their children are still visited.
void grow_box(const SceneObject* object, Vector3& lo, Vector3& hi, bool& any) {
    if (object->is_morph_target) return;
    if (!object->is_dummy && object->vertex_count > 0) {
        for (const Vector3& corner : object->box_corners) {
            const Vector3 p = matrix_transform_point(object->world_matrix, corner);
            if (!any) lo = hi = p;
            lo = {std::fmin(lo.x, p.x), std::fmin(lo.y, p.y), std::fmin(lo.z, p.z)};
            hi = {std::fmax(hi.x, p.x), std::fmax(hi.y, p.y), std::fmax(hi.z, p.z)};
            any = true;
        }
    }
    if (object->children)
        for (int32_t i = 0; i < object->child_count; ++i) grow_box(object->children[i], lo, hi, any);
}

// A camera for scenes that have none: it looks at the centre of the scene's bounding box
// at this frame from far enough away that the box's enclosing sphere fits the view.
Camera framing_camera(Scene* scene, float frame, int32_t width, int32_t height) {
    Vector3 lo{0, 0, 0}, hi{0, 0, 0};
    bool any = false;
    for (int32_t i = 0; i < scene->root_count; ++i) {
        update_matrices(scene->roots[i], frame);
        grow_box(scene->roots[i], lo, hi, any);
    }
    // Example: a box from (0,0,0) to (2,2,2) gives the centre (1,1,1) and a radius of half of
    // sqrt(12), about 1.73.
    const Vector3 centre = vector_scale(vector_add(lo, hi), 0.5f);
    float radius = std::sqrt(vector_dot(vector_sub(hi, lo), vector_sub(hi, lo))) * 0.5f;
    // A box that is flat to a point, or one that is missing or not finite, falls back to radius 1.
    if (!(radius > 1e-6f) || !std::isfinite(radius)) radius = 1.0f;
    const double half_x = DEFAULT_FOV / 2.0 * std::numbers::pi / 180.0;
    // The vertical half-angle follows from the aspect ratio. At 640x480 its tangent is 0.75 of the
    // horizontal one, so the vertical angle is the narrower and decides the distance.
    const double half_y = std::atan(std::tan(half_x) * height / width);
    // At radius divided by the sine of the narrower half-angle, the sphere just touches the edges
    // of the view. The factor 1.05 adds a 5% margin.
    const double distance = radius / std::sin(std::fmin(half_x, half_y)) * 1.05;
    // From the front (-z), a little to the right and above, so that boxes show depth.
    Vector3 direction{0.35f, 0.45f, -1.0f};
    // Normalised so that distance is measured along a unit direction.
    vector_normalize(direction);
    Camera camera{};
    camera.target = centre;
    camera.position = vector_add(centre, vector_scale(direction, float(distance)));
    camera.fov = DEFAULT_FOV;
    // snprintf cuts the name to fit and always ends it with a terminator.
    std::snprintf(camera.name, sizeof camera.name, "framing");
    return camera;
}

}  // namespace

static int cmd_render(int argc, char** argv) {
    const char* paths[2] = {nullptr, nullptr};
    int path_count = 0;
    float frame = 0;
    bool frame_given = false;
    int32_t width = 640, height = 480;
    long bits = -1;
    long threads = 0;  // 0: one per core
    const char* textures = nullptr;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        const bool has_value = i + 1 < argc;
        if (!std::strcmp(arg, "--frame")) {
            if (!has_value) return virr_usage_error(render_command, "--frame needs a number");
            char* end = nullptr;
            frame = std::strtof(argv[++i], &end);
            // Refuses an empty value, trailing characters, and infinite or NaN frames.
            if (end == argv[i] || *end || !std::isfinite(frame))
                return virr_usage_error(render_command, "--frame needs a number");
            frame_given = true;
        } else if (!std::strcmp(arg, "--size")) {
            if (!has_value || !virr_parse_size(argv[++i], &width, &height))
                return virr_usage_error(render_command, VIRR_SIZE_ERROR);
        } else if (!std::strcmp(arg, "--mode")) {
            char* end = nullptr;
            // Base 0 accepts hex and octal: "0x80" is 128, and "010" is 8, not 10.
            if (has_value) bits = std::strtol(argv[++i], &end, 0);
            if (!has_value || end == argv[i] || *end || bits < 0 || bits > 0xFF)
                return virr_usage_error(render_command, "--mode needs a bit set from 0 to 0xFF");
        } else if (!std::strcmp(arg, "--threads")) {
            char* end = nullptr;
            if (has_value) threads = std::strtol(argv[++i], &end, 10);
            if (!has_value || end == argv[i] || *end || threads < 1 || threads > POOL_MAX_THREADS)
                return virr_usage_error(render_command, "--threads needs a whole number from 1 to 16");
        } else if (!std::strcmp(arg, "--textures")) {
            if (!has_value) return virr_usage_error(render_command, "--textures needs a directory");
            textures = argv[++i];
        } else if (arg[0] == '-' && arg[1]) {
            return virr_usage_error(render_command, (std::string("unknown option ") + arg).c_str());
        } else {
            if (path_count == 2) return virr_usage_error(render_command, "expected FILE.3ds and OUT.png");
            paths[path_count++] = arg;
        }
    }
    if (path_count != 2) return virr_usage_error(render_command, "expected FILE.3ds and OUT.png");
    // With no --mode given, textured when a texture folder is given, otherwise flat.
    if (bits < 0) bits = textures ? 1 : 2;

    pool_start(int32_t(threads));
    // Our own frame and depth buffers stand in for the display's.
    std::vector<uint32_t> pixels(size_t(width) * size_t(height));
    std::vector<float> depth(pixels.size());
    // These globals have to be set before the scene is loaded or rendered, because the raster
    // driver draws into the buffers attached here.
    screen_width = width;
    screen_height = height;
    current_driver = &raster32_driver;
    raster32_driver.frame_buffer = pixels.data();
    raster32_driver.depth_buffer = depth.data();

    // Static keeps the large scene off the stack and zero-initialised. It is loaded only once per
    // process.
    static Scene scene;  // large; zero-filled as the loader expects
    scene_load_3ds(paths[0], &scene);
    // Frames outside the keyframer's range show nothing the file describes.
    const int32_t last = std::max(scene.first_frame, scene.last_frame);
    if (!frame_given) frame = float(scene.first_frame);
    // Example: for a scene covering frames 0 to 100, --frame 150 fails with exit status 1.
    if (frame < float(scene.first_frame) || frame > float(last))
        return virr_fail(render_command, "frame %g is outside the scene's frames %d to %d", double(frame),
                         scene.first_frame, last);
    if (textures) {
        // An absolute, normalised directory: the texture-name check then only has to look
        // at what the scene file adds.
        std::error_code error;
        std::filesystem::path dir = std::filesystem::absolute(textures, error).lexically_normal();
        if (error || !std::filesystem::is_directory(dir)) {
            std::fprintf(stderr, "virrtool render: %s: not a directory\n", textures);
            return 1;
        }
        std::string prefix = dir.string();
        // The trailing '/' lets a texture name be appended directly to the prefix. The size check
        // leaves room in a scene name for at least one more byte and the terminator.
        if (prefix.empty() || prefix.back() != '/') prefix += '/';
        if (prefix.size() >= SCENE_NAME_SIZE) {
            std::fprintf(stderr, "virrtool render: %s: directory name too long\n", textures);
            return 1;
        }
        jpeg_substitution = 1;  // as the demo reads its textures: .tga/.gif names as .jpg
        scene_load_textures(&scene, prefix.c_str());
    }
    // Every slot, not only the file's material blocks: faces of a file without materials
    // use the zeroed material 0, and unmatched group names get appended slots.
    for (Material& material : scene.materials) material.mode |= int32_t(bits);

    Image target = image_wrap(uint32_t(width), uint32_t(height), pixels.data());
    wire_colour = 0xC8C8C8;  // the middle of the grey the show's wire segment pulses through
    // A scene without objects is skipped, so the PNG holds the black frame as it was set up.
    if (scene.objects && scene.object_count > 0) {
        Camera fallback{};
        // Uses the scene's first camera; only a scene without cameras gets the framing camera.
        Camera* camera = scene.camera_count > 0 ? scene.cameras : nullptr;
        if (!camera) {
            fallback = framing_camera(&scene, frame, width, height);
            camera = &fallback;
        }
        scene_render(&scene, camera, frame, &target);
    }
    // Whatever was drawn, or the untouched black frame, is written as RGB. A failed write exits
    // with status 1.
    if (!png_write_rgb(paths[1], width, height, pixels.data())) {
        std::fprintf(stderr, "virrtool render: cannot write %s\n", paths[1]);
        return 1;
    }
    return 0;
}
