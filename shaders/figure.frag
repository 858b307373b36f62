in vec3 v_wp;
in vec3 v_n;
in vec4 v_col;
void main() {
    vec3 n = normalize(gl_FrontFacing ? v_n : -v_n);
    frag = vec4(fogged(shade(v_col.rgb, n, v_wp, 0.8), v_wp), 1.0);
}
