// The .3ds writer's own layout: chunk lengths, key flag bits and the optional key values
// in their fixed order, and the chunks a description leaves out.
#include <gtest/gtest.h>

#include <cstring>

#include "content/lib/write3ds.h"

namespace {

uint16_t u16(const std::vector<uint8_t>& b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }
uint32_t u32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
float f32(const std::vector<uint8_t>& b, size_t at) {
    const uint32_t bits = u32(b, at);
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

TEST(Write3ds, TrackKeysCarryOnlyTheGivenSplineValuesInOrder) {
    Chunk3dsWriter w;
    Key3dsDesc k;
    k.frame = 7;
    k.value[0] = 1, k.value[1] = 2, k.value[2] = 3;
    k.bias = 0.5f;
    k.ease_from = 0.25f;
    const Key3dsDesc keys[] = {k};
    chunk3ds_track(w, CHUNK_POSITION_TRACK, keys);
    const std::vector<uint8_t>& b = w.bytes;
    ASSERT_EQ(b.size(), 6u + 14 + 4 + 2 + 2 * 4 + 3 * 4);
    EXPECT_EQ(u16(b, 0), CHUNK_POSITION_TRACK);
    EXPECT_EQ(u32(b, 2), b.size());
    EXPECT_EQ(u32(b, 16), 1u);             // key count at content offset 10
    EXPECT_EQ(u32(b, 20), 7u);             // frame
    EXPECT_EQ(u16(b, 24), 0x04 | 0x10);    // bias and ease-from bits
    EXPECT_EQ(f32(b, 26), 0.5f);           // bias before ease-from
    EXPECT_EQ(f32(b, 30), 0.25f);
    EXPECT_EQ(f32(b, 34), 1.0f);
    EXPECT_EQ(f32(b, 42), 3.0f);
}

TEST(Write3ds, ChunksNestAndOptionalPartsAreLeftOut) {
    Scene3dsDesc d;
    Mesh3dsDesc m;
    m.name = "m";
    m.vertices = {{1, 2, 3}};
    m.matrix.reset();
    d.meshes = {m};
    const std::vector<uint8_t> b = write3ds(d);
    EXPECT_EQ(u16(b, 0), CHUNK_MAIN);
    EXPECT_EQ(u32(b, 2), b.size());
    // main > mesh data > named object "m" > mesh > vertices, faces; no matrix, no keyframer.
    EXPECT_EQ(u16(b, 6), CHUNK_MESH_DATA);
    EXPECT_EQ(u32(b, 8), b.size() - 6);
    EXPECT_EQ(u16(b, 12), CHUNK_NAMED_OBJECT);
    EXPECT_EQ(u16(b, 20), CHUNK_TRIANGLE_MESH);
    EXPECT_EQ(u16(b, 26), CHUNK_VERTICES);
    EXPECT_EQ(u32(b, 28), 6u + 2 + 12);
    EXPECT_EQ(u16(b, 46), CHUNK_FACES);
    EXPECT_EQ(u32(b, 48), 8u);  // header and a zero count
    EXPECT_EQ(b.size(), 54u);

    d.keyframer = true;
    d.first_frame = 3;
    d.last_frame = 9;
    const std::vector<uint8_t> k = write3ds(d);
    EXPECT_EQ(u16(k, 54), CHUNK_KEYFRAMER);
    EXPECT_EQ(u16(k, 60), CHUNK_SEGMENT);
    EXPECT_EQ(u32(k, 66), 3u);
    EXPECT_EQ(u32(k, 70), 9u);
}

TEST(Write3ds, InstanceNameStandsWhereTheNodeSays) {
    // An object node alone in the keyframer: list its chunks in order.
    using Place = InstanceName3dsPlace;
    struct Case {
        Place place;
        std::vector<uint16_t> order;
    };
    const Case cases[] = {
        {Place::before_header, {CHUNK_NODE_ID, CHUNK_INSTANCE_NAME, CHUNK_NODE_HEADER, CHUNK_PIVOT, CHUNK_POSITION_TRACK}},
        {Place::after_header, {CHUNK_NODE_ID, CHUNK_NODE_HEADER, CHUNK_INSTANCE_NAME, CHUNK_PIVOT, CHUNK_POSITION_TRACK}},
        {Place::after_pivot, {CHUNK_NODE_ID, CHUNK_NODE_HEADER, CHUNK_PIVOT, CHUNK_INSTANCE_NAME, CHUNK_POSITION_TRACK}},
        {Place::after_tracks, {CHUNK_NODE_ID, CHUNK_NODE_HEADER, CHUNK_PIVOT, CHUNK_POSITION_TRACK, CHUNK_INSTANCE_NAME}},
    };
    for (const Case& c : cases) {
        Scene3dsDesc d;
        Node3dsDesc n{.name = DUMMY_NODE_NAME, .pivot = Vector3{0, 0, 0}, .instance_name = "d",
                      .instance_name_place = c.place};
        n.position = std::vector<Key3dsDesc>{};
        d.nodes = {n};
        const std::vector<uint8_t> b = write3ds(d);
        // main (6) > mesh data (6) > keyframer (6) > segment (14) > node (6) > its chunks
        const size_t node = 6 + 6 + 6 + 14;
        ASSERT_EQ(u16(b, node), CHUNK_OBJECT_NODE);
        std::vector<uint16_t> order;
        for (size_t at = node + 6; at < node + u32(b, node + 2); at += u32(b, at + 2)) order.push_back(u16(b, at));
        EXPECT_EQ(order, c.order) << int(c.place);
    }
}

}  // namespace
