// Water: a flat surface with moving ripples.
out vec3 v_wp;
void main() {
    vec4 wp = u_model * instance_matrix() * vec4(a_pos, 1.0);
    v_wp = wp.xyz;
    gl_Position = u_proj * u_view * wp;
}
