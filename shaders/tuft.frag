// The plant's blades take the instance colour, its stems and heads (part 0.5) the fixed colour;
// darker toward the root.
uniform vec4 fixed_col = vec4(0.6, 0.55, 0.3, 1.0);
in vec3 v_wp;
in vec4 v_col;
in vec2 v_uv;
in vec3 v_n;
void main() {
    vec3 c = abs(v_uv.x - 0.5) < 0.1 ? fixed_col.rgb : v_col.rgb;
    c *= 0.55 + 0.45 * clamp(v_uv.y, 0.0, 1.0);
    vec3 n = normalize(v_n);
    frag = vec4(fogged(shade(c, n, v_wp, 0.95), v_wp), 1.0);
}
