#version 330 core
// A dirt road: a soft-edged track with wheel ruts, its tone varied per segment by the mesh's
// colours, faded in with the zoom.
uniform sampler2D noise_tex;
uniform float show;
in vec2 v_uv;
in vec4 v_col;
in vec2 v_world;
out vec4 frag;

void main() {
    float u = abs(v_uv.x);
    float track = 1.0 - smoothstep(0.35, 0.95, u);
    float rut = smoothstep(0.12, 0.0, abs(u - 0.45)) * 0.25;
    vec4 n = texture(noise_tex, v_world / 24.0);
    vec3 dirt = vec3(0.56, 0.43, 0.27) * (0.9 + 0.2 * v_col.r) + (n.r - 0.5) * 0.06;
    dirt *= 1.0 - rut;
    float a = track * show * (0.5 + 0.15 * v_col.g) * (0.85 + 0.3 * n.g);
    if (a < 0.01) discard;
    // Nearer the centre line wins where two quads overlap, so joints are not shaded twice.
    gl_FragDepth = u / 2.0;
    frag = vec4(dirt, clamp(a, 0.0, 1.0));
}
