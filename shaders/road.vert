#version 330 core
// Road quads in map units: u across the road from its centre line, v along it.
layout(location = 0) in vec2 pos;
layout(location = 1) in vec2 uv;
layout(location = 2) in vec4 col;
uniform vec2 offset;
uniform float zoom;
uniform vec2 view_size;
out vec2 v_uv;
out vec4 v_col;
out vec2 v_world;
void main() {
    vec2 s = pos * zoom + offset;
    v_uv = uv;
    v_col = col;
    v_world = pos;
    gl_Position = vec4(s.x / view_size.x * 2.0 - 1.0, 1.0 - s.y / view_size.y * 2.0, 0.0, 1.0);
}
