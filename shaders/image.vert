#version 330 core
// A picture drawn on a rectangle of the control (x, y, width, height in pixels, y from the top);
// v_uv runs 0..1 across it, its first row at the top.
uniform vec4 rect;
uniform vec2 view_size;
out vec2 v_uv;
void main() {
    vec2 p = vec2(float(gl_VertexID & 1), float((gl_VertexID >> 1) & 1));
    v_uv = p;
    vec2 s = rect.xy + p * rect.zw;
    gl_Position = vec4(s.x / view_size.x * 2.0 - 1.0, 1.0 - s.y / view_size.y * 2.0, 0.0, 1.0);
}
