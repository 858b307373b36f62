#version 330 core
// Route legs and arrowheads, given in the control's pixels (y from the top).
layout(location = 0) in vec2 pos;
layout(location = 1) in vec4 dist;
uniform vec2 view_size;
out vec4 v_dist;
void main() {
    v_dist = dist;
    gl_Position = vec4(pos.x / view_size.x * 2.0 - 1.0, 1.0 - pos.y / view_size.y * 2.0, 0.0, 1.0);
}
