// The town surfaces: a standard transform, with the object-space point for the patterns. The
// surface's parameters come from its uniforms, or, for surfaces of one mesh merged into one draw,
// from the row of the slot table that uv2.x names.
uniform int mode;
uniform vec4 col_a, col_b, col_c;
uniform float scale = 1.0;
uniform float rough = 0.9;
uniform float dirt = 1.0;
uniform int u_slots;
uniform vec4 u_slot[64]; // col_a, col_b, col_c, (mode, scale, rough, dirt) for each slot
out vec3 v_wp;
out vec3 v_n;
out vec2 v_uv;
out vec4 v_col;
flat out vec4 v_ca, v_cb, v_cc, v_pm;
void main() {
    mat4 m = u_model * instance_matrix();
    vec4 wp = m * vec4(a_pos, 1.0);
    v_wp = wp.xyz;
    v_n = normal_to_world(m, a_nrm);
    v_uv = a_uv;
    v_col = a_col * i_col;
    if (u_slots > 0) {
        int k = clamp(int(a_uv2.x + 0.5), 0, u_slots - 1) * 4;
        v_ca = u_slot[k];
        v_cb = u_slot[k + 1];
        v_cc = u_slot[k + 2];
        v_pm = u_slot[k + 3];
    } else {
        v_ca = col_a;
        v_cb = col_b;
        v_cc = col_c;
        v_pm = vec4(float(mode), scale, rough, dirt);
    }
    gl_Position = u_proj * u_view * wp;
}
