// The town surfaces: a standard transform, with the object-space point for the patterns.
out vec3 v_wp;
out vec3 v_n;
out vec2 v_uv;
out vec4 v_col;
void main() {
    mat4 m = u_model * instance_matrix();
    vec4 wp = m * vec4(a_pos, 1.0);
    v_wp = wp.xyz;
    v_n = normal_to_world(m, a_nrm);
    v_uv = a_uv;
    v_col = a_col * i_col;
    gl_Position = u_proj * u_view * wp;
}
