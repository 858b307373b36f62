#version 330 core
// Land and foreign triangles in map units with a colour at each point.
layout(location = 0) in vec2 pos;
layout(location = 1) in vec4 col;
uniform vec2 offset;
uniform float zoom;
uniform vec2 view_size;
out vec2 v_world;
out vec4 v_col;
void main() {
    vec2 s = pos * zoom + offset;
    v_world = pos;
    v_col = col;
    gl_Position = vec4(s.x / view_size.x * 2.0 - 1.0, 1.0 - s.y / view_size.y * 2.0, 0.0, 1.0);
}
