#version 330 core
// A picture drawn on a rectangle of the control (x, y, width, height in pixels, y from the top),
// over the triangles given in the control's pixels; its first row is at the top.
layout(location = 0) in vec2 pos;
uniform vec4 rect;
uniform vec2 view_size;
out vec2 v_uv;
void main() {
    v_uv = (pos - rect.xy) / rect.zw;
    gl_Position = vec4(pos.x / view_size.x * 2.0 - 1.0, 1.0 - pos.y / view_size.y * 2.0, 0.0, 1.0);
}
