// Bounded reading of .3ds chunks: headers checked against their parent, values against
// their chunk, and the first refusal kept in the loader's state.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "engine3d/load3ds_reader.h"

// The message is formatted only when no refusal is recorded yet. The first refusal therefore
// survives every later failure that the unwinding callers report. The status set here is always
// malformed.
bool load3ds_fail(Load3ds& s, const char* format, ...) {
    if (!load3ds_failed(s)) {
        va_list args;
        va_start(args, format);
        vsnprintf(s.refusal.text, sizeof s.refusal.text, format, args);
        va_end(args);
        s.refusal.status = Load3dsStatus::malformed;
    }
    return false;
}

bool load3ds_refuse(Load3ds& s, Load3dsStatus status) {
    if (!load3ds_failed(s)) {
        // This uses the same first-wins rule, but the text is fixed: not_3ds gets its own line,
        // and every other status gets the generic one.
        const char* text = status == Load3dsStatus::not_3ds ? "Not a valid 3ds file" : "invalid 3ds file";
        snprintf(s.refusal.text, sizeof s.refusal.text, "%s", text);
        s.refusal.status = status;
    }
    return false;
}

static uint32_t u32_at(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

bool load3ds_chunk(Load3ds& s, uint32_t offset, uint32_t parent_end, Chunk& out) {
    // This subtraction cannot overflow, unlike offset + 6. It relies on offset <= parent_end,
    // which load3ds_children keeps because each chunk's end is checked not to pass parent_end.
    // Example: parent_end 100 and offset 96 leave 4 bytes, so the header is refused.
    if (parent_end - offset < CHUNK_HEADER_SIZE)
        return load3ds_fail(s, "chunk header at offset %u runs past its parent's end", offset);
    const uint8_t* p = s.data + offset;
    out.id = uint16_t(p[0] | p[1] << 8);
    const uint32_t length = u32_at(p + 2);
    // A length of 0 would give end == offset and leave load3ds_children at the same offset
    // forever. Lengths 1 to 5 would end inside the header.
    if (length < CHUNK_HEADER_SIZE)
        return load3ds_fail(s, "chunk 0x%04X at offset %u has length %u, below 6", out.id, offset,
                            length);
    // The length is compared with the room left rather than computing offset + length, so a huge
    // length cannot wrap around below parent_end.
    if (length > parent_end - offset)
        return load3ds_fail(s, "chunk 0x%04X at offset %u runs past its parent's end", out.id,
                            offset);
    out.start = offset;
    out.content = offset + CHUNK_HEADER_SIZE;
    out.end = offset + length;
    return true;
}

static bool too_short(Load3ds& s, const ChunkCursor& c) {
    return load3ds_fail(s, "chunk 0x%04X is too short for its content (offset %u)", c.id, c.pos);
}

bool load3ds_skip(Load3ds& s, ChunkCursor& c, uint32_t count) {
    // Every cursor read advances pos only after this kind of check, so pos stays at or below end
    // and end - pos is the count of bytes left.
    if (c.end - c.pos < count) return too_short(s, c);
    c.pos += count;
    return true;
}

bool load3ds_u8(Load3ds& s, ChunkCursor& c, uint8_t& out) {
    if (c.end - c.pos < 1) return too_short(s, c);
    out = s.data[c.pos++];
    return true;
}

bool load3ds_u16(Load3ds& s, ChunkCursor& c, uint16_t& out) {
    if (c.end - c.pos < 2) return too_short(s, c);
    const uint8_t* p = s.data + c.pos;
    out = uint16_t(p[0] | p[1] << 8);
    c.pos += 2;
    return true;
}

bool load3ds_u32(Load3ds& s, ChunkCursor& c, uint32_t& out) {
    if (c.end - c.pos < 4) return too_short(s, c);
    out = u32_at(s.data + c.pos);
    c.pos += 4;
    return true;
}

bool load3ds_float(Load3ds& s, ChunkCursor& c, float& out) {
    const uint32_t at = c.pos;
    uint32_t bits = 0;
    if (!load3ds_u32(s, c, bits)) return false;
    std::memcpy(&out, &bits, 4);
    // NaN and infinities would travel unchecked into the transforms and the fillers.
    if ((bits & 0x7F800000u) == 0x7F800000u)
        return load3ds_fail(s, "chunk 0x%04X holds a value that is not a finite number (offset %u)",
                            c.id, at);
    return true;
}

bool load3ds_vector(Load3ds& s, ChunkCursor& c, Vector3& out) {
    // The && stops at the first refusal, so no further components are read after it.
    return load3ds_float(s, c, out.x) && load3ds_float(s, c, out.y) && load3ds_float(s, c, out.z);
}

bool load3ds_string(Load3ds& s, ChunkCursor& c, char* out) {
    const uint32_t available = c.end - c.pos;
    const uint8_t* p = s.data + c.pos;
    // The search covers at most 256 bytes, which is 255 characters plus the NUL. With 10 bytes
    // left and no NUL, the name is unterminated. With 300 bytes left and no NUL in the first 256,
    // the name is too long.
    const void* nul = std::memchr(p, 0, available < 256 ? available : 256);
    if (!nul) {
        if (available < 256)
            return load3ds_fail(s, "chunk 0x%04X has a name without its terminating NUL (offset %u)",
                                c.id, c.pos);
        return load3ds_fail(s, "chunk 0x%04X has a name longer than 255 characters (offset %u)",
                            c.id, c.pos);
    }
    const uint32_t length = uint32_t(static_cast<const uint8_t*>(nul) - p);
    // The NUL is copied too, and the cursor steps past it, so the next read starts after the name.
    std::memcpy(out, p, length + 1);
    c.pos += length + 1;
    return true;
}
