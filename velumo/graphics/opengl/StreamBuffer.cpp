/*
 * Turns each request for n elements into a range of one GL buffer and carries it through the flush
 * in range_first and range_count. allocate picks the range from cursor, finish uploads it if it
 * was not mapped, and fence records it in pending. Only fence moves cursor past a range, so a
 * second allocate without a fence between them can return the same elements again.
 */
#include "velumo/graphics/opengl/StreamBuffer.h"

#include <glad/gl.h>

#include <algorithm>

#include "velumo/graphics/opengl/GLStateCache.h"

namespace velumo {

namespace {
GLsync as_sync(void* fence) { return static_cast<GLsync>(fence); }
} // namespace

void StreamBuffer::bind() const { OGL_bind_buffer(target, buffer); }

void StreamBuffer::drop_fences() {
    for (const StreamFence& f : pending) glDeleteSync(as_sync(f.fence));
    pending.clear();
}

void StreamBuffer::create(uint64_t max_stream_bytes) {
    if (buffer != 0) OGL_delete_buffer(buffer);
    GLuint id = 0;
    glGenBuffers(1, &id);
    buffer = id;
    // These fences guard ranges of the deleted buffer; kept, they would make allocate wait for
    // elements the new storage never lent out.
    drop_fences();
    cursor      = 0;
    range_count = 0;
    mapped      = false;
    if (target == GL_UNIFORM_BUFFER) {
        GLint alignment = 256;
        glGetIntegerv(GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT, &alignment);
        if (alignment < 1) alignment = 256;
        const auto a = static_cast<uint32_t>(alignment);
        // Rounds 16384 bytes up to a multiple of the alignment, since each block's offset must be
        // one: 256 leaves 16384, 32768 gives 32768.
        element_size = a * ((16384u + a - 1u) / a);
        capacity     = 4;
        bind();
        glBufferData(GL_UNIFORM_BUFFER, static_cast<GLsizeiptr>(capacity) * element_size, nullptr, GL_STREAM_DRAW);
        size_bytes = static_cast<uint64_t>(capacity) * element_size;
        glBindBufferRange(GL_UNIFORM_BUFFER, 0, buffer, 0, 16384);
        OGL_state_cache.uniform_buffer = {buffer, true};
        return;
    }
    capacity = 0;
    bind();
    glBufferData(target, 0, nullptr, GL_STREAM_DRAW);
    max_bytes  = max_stream_bytes;
    size_bytes = 0;
}

void* StreamBuffer::allocate(uint32_t n, uint32_t& first) {
    bind();
    mapped = false;
    uint64_t wanted = static_cast<uint64_t>(n) * growth;
    if (max_bytes >= element_size && element_size > 0) {
        const uint64_t limit = max_bytes / element_size;
        // capacity keeps its old value, which is at most limit and so below n; later ranges still
        // fit the larger storage.
        if (n > limit) { // oversize: storage of exactly this size, written through staging
            drop_fences();
            cursor = 0;
            glBufferData(target, static_cast<GLsizeiptr>(n) * element_size, nullptr, GL_STREAM_DRAW);
            size_bytes  = static_cast<uint64_t>(n) * element_size;
            first       = 0;
            range_first = 0;
            range_count = n;
            staging.resize(static_cast<size_t>(n) * element_size);
            return staging.data();
        }
        // With 96-byte elements and 67108864 bytes, limit is 699050: 1000 elements at growth 8 ask
        // for 8000, while 100000 are cut from 800000 to 699050.
        wanted = std::min(limit, wanted);
    }
    if (capacity < wanted) { // grow: orphan the old storage, so ranges in use stay valid
        drop_fences();
        capacity = static_cast<uint32_t>(wanted);
        cursor   = 0;
        OGL_bind_buffer(target, buffer, true);
        glBufferData(target, static_cast<GLsizeiptr>(capacity) * element_size, nullptr, GL_STREAM_DRAW);
        size_bytes = static_cast<uint64_t>(capacity) * element_size;
    }
    uint32_t start = cursor;
    uint32_t end   = start + n;
    // A range never wraps: with capacity 8000 and cursor 7500, 1000 elements go to 0..1000 and the
    // last 500 stay unused this lap.
    if (end > capacity) {
        cursor = 0;
        start  = 0;
        end    = n;
    }
    for (auto it = pending.begin(); it != pending.end();) {
        // Ends are exclusive, so 0..1000 and 1000..2000 do not overlap.
        if (it->first < end && start < it->end) {
            // Polls with a zero timeout first and blocks only if the GPU is still behind; the
            // flush bit submits the fence, which might otherwise never signal.
            GLenum result = glClientWaitSync(as_sync(it->fence), GL_SYNC_FLUSH_COMMANDS_BIT, 0);
            if (result == GL_TIMEOUT_EXPIRED) {
                glClientWaitSync(as_sync(it->fence), GL_SYNC_FLUSH_COMMANDS_BIT, GL_TIMEOUT_IGNORED);
            }
            glDeleteSync(as_sync(it->fence));
            it = pending.erase(it);
        } else {
            ++it;
        }
    }
    first       = start;
    range_first = start;
    range_count = n;
    if (allow_mapping) {
        void* pointer = glMapBufferRange(target, static_cast<GLintptr>(start) * element_size,
                                         static_cast<GLsizeiptr>(n) * element_size,
                                         GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT | GL_MAP_UNSYNCHRONIZED_BIT);
        if (pointer != nullptr) {
            mapped = true;
            return pointer;
        }
    }
    staging.resize(static_cast<size_t>(n) * element_size);
    return staging.data();
}

// Relies on the buffer still being bound to target, as allocate left it, and must run before the
// draws that read the range.
void StreamBuffer::finish() {
    if (mapped) {
        glUnmapBuffer(target);
        mapped = false;
    } else if (range_count != 0) {
        glBufferSubData(target, static_cast<GLintptr>(range_first) * element_size,
                        static_cast<GLsizeiptr>(range_count) * element_size, staging.data());
    }
}

// Call after the last draw that reads the range, or the fence could signal too early; without a
// current range it adds nothing.
void StreamBuffer::fence() {
    if (range_count != 0 && capacity != 0) {
        GLsync sync = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
        pending.push_back({sync, range_first, range_first + range_count});
        cursor = range_first + range_count;
    }
    range_count = 0;
}

void StreamBuffer::destroy() {
    drop_fences();
    staging.clear();
    staging.shrink_to_fit();
    if (buffer != 0) OGL_delete_buffer(buffer);
    buffer      = 0;
    capacity    = 0;
    cursor      = 0;
    size_bytes  = 0;
    range_count = 0;
    mapped      = false;
}

} // namespace velumo
