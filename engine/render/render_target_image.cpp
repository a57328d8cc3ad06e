/*
 * Registers RenderTargetImage for reflection as a Graphic with a camera reference and a texture
 * size, the values the renderer reads each frame.
 */
#include "engine/render/render_target_image.h"

#include "engine/camera/camera.h"
#include "engine/reflect/reflect.h"

namespace engine {

KARVOSSA_REFLECT(RenderTargetImage) {
    reflect::Class<RenderTargetImage>("RenderTargetImage")
        .base<Graphic>()
        .field("camera", &RenderTargetImage::camera)
        .field("textureWidth", &RenderTargetImage::textureWidth)
        .field("textureHeight", &RenderTargetImage::textureHeight);
}

} // namespace engine
