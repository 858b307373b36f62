// Grass, flowers, reeds and crops: each vertex sways with the wind by its height up the plant.
uniform float sway = 1.0;
out vec3 v_wp;
out vec4 v_col;
out vec2 v_uv;
out vec3 v_n;
void main() {
    mat4 m = u_model * instance_matrix();
    vec4 wp = m * vec4(a_pos, 1.0);
    float h = a_uv.y;
    float ph = wp.x * 0.31 + wp.z * 0.23;
    vec2 wind = vec2(sin(u_time * 1.7 + ph), cos(u_time * 1.3 + ph * 1.3)) * 0.06 * sway * h * h;
    wp.xz += wind;
    v_wp = wp.xyz;
    v_col = i_col;
    v_uv = a_uv;
    v_n = normalize(mix(normal_to_world(m, a_nrm), vec3(0.0, 1.0, 0.0), 0.6));
    gl_Position = u_proj * u_view * wp;
}
