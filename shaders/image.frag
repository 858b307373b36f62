#version 330 core
// A premultiplied picture, as it stands.
uniform sampler2D image;
in vec2 v_uv;
out vec4 frag;
void main() {
    frag = texture(image, v_uv);
}
