#include "velumo/graphics/opengl/StrokeStencil.h"

#include <glad/gl.h>

#include <algorithm>

namespace velumo {

void StrokeStencil::begin_flush() {
    end();
    current    = 0;
    next_value = 0;
    largest    = -1;
    given.clear();
}

int StrokeStencil::stencil_bits() const {
    GLint framebuffer = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebuffer);
    const GLenum attachment = framebuffer == 0 ? GL_STENCIL : GL_STENCIL_ATTACHMENT;
    // asking for the size of nothing is an error: ask what is attached first
    GLint type = GL_NONE;
    glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, attachment, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE,
                                          &type);
    if (type == GL_NONE) return 0;
    GLint bits = 0;
    glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, attachment, GL_FRAMEBUFFER_ATTACHMENT_STENCIL_SIZE,
                                          &bits);
    return bits;
}

void StrokeStencil::select(uint32_t group) {
    if (group == 0) {
        end();
        current = 0;
        return;
    }
    if (group == current && enabled) return;
    current = group;
    if (largest < 0) largest = (1 << std::min(stencil_bits(), 8)) - 1;
    if (largest == 0) return; // no stencil: the stroke covers its overlaps twice
    // a group met again (a stroke's triangles sorted one by one among others) keeps its value
    int value = 0;
    for (const auto& [known, known_value] : given) {
        if (known == group) value = known_value;
    }
    if (value == 0) {
        if (next_value == 0 || next_value > largest) {
            glStencilMask(0xFF);
            glClearStencil(0);
            glClear(GL_STENCIL_BUFFER_BIT);
            next_value = 1;
            given.clear();
        }
        value = next_value++;
        given.emplace_back(group, value);
    }
    if (!enabled) {
        glEnable(GL_STENCIL_TEST);
        glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
        glStencilMask(0xFF);
        enabled = true;
    }
    glStencilFunc(GL_NOTEQUAL, value, 0xFF);
}

void StrokeStencil::end() {
    if (!enabled) return;
    glDisable(GL_STENCIL_TEST);
    // GL's defaults, for whatever draws with the stencil after the flush
    glStencilFunc(GL_ALWAYS, 0, ~0u);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    enabled = false;
}

} // namespace velumo
