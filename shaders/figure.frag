// Figures: the colour code in the vertex alpha says what the colour stands for. Team colours come
// from the material; spun cloth and hair pick a tint by their selector (hair and skin vary from
// one figure of a batch to the next); metal shines, a flame glows.
uniform vec4 c1, c2;
in vec3 v_wp;
in vec3 v_n;
in vec4 v_col;
flat in float v_var;

vec3 ramp4(float w, vec3 a, vec3 b, vec3 c, vec3 d) {
    w = clamp(w, 0.0, 1.0) * 3.0;
    if (w < 1.0) return mix(a, b, w);
    if (w < 2.0) return mix(b, c, w - 1.0);
    return mix(c, d, w - 2.0);
}

void main() {
    vec3 n = normalize(gl_FrontFacing ? v_n : -v_n);
    float code = v_col.a;
    vec3 base;
    float rough = 0.88;
    bool glow = false;
    if (code < 0.15) {
        base = c2.rgb * v_col.r;
    } else if (code < 0.4) {
        base = srgb_lin(ramp4(v_col.g, vec3(0.64, 0.58, 0.47), vec3(0.47, 0.4, 0.31), vec3(0.41, 0.44, 0.36),
                              vec3(0.52, 0.5, 0.47)) * v_col.r);
    } else if (code < 0.6) {
        base = c1.rgb * v_col.r;
    } else if (code < 0.78) {
        float w = v_col.g > 0.001 ? v_col.g : v_var * v_var;
        base = srgb_lin(ramp4(w, vec3(0.15, 0.09, 0.05), vec3(0.3, 0.18, 0.09), vec3(0.46, 0.27, 0.12),
                              vec3(0.68, 0.55, 0.32)) * v_col.r);
        rough = 0.7;
    } else if (code < 0.87) {
        base = srgb_lin(v_col.rgb);
        rough = 0.32;
    } else if (code < 0.95) {
        base = srgb_lin(v_col.rgb * mix(0.8, 1.04, fract(v_var * 7.31)));
        rough = 0.75;
    } else if (code < 0.99) {
        base = srgb_lin(v_col.rgb);
        glow = true;
    } else {
        base = srgb_lin(v_col.rgb);
    }
    vec3 c = glow ? base * 2.2 : shade(base, n, v_wp, rough);
    frag = vec4(fogged(c, v_wp), 1.0);
}
