// The parametric town surface: one of twelve modes drawn from two colours, a third colour (or
// switches in its channels), a pattern scale, roughness and grime. Texture coordinates are metres.
// The parameters come from the vertex shader (see there).
in vec3 v_wp;
in vec3 v_n;
in vec2 v_uv;
in vec4 v_col;
flat in vec4 v_ca, v_cb, v_cc, v_pm;
int mode;
vec4 col_a, col_b, col_c;
float scale, rough, dirt;

// A hash without sines (cheap on every GL), from the fractions of scaled coordinates.
float hash(vec2 p) {
    vec3 p3 = fract(vec3(p.xyx) * 0.1031);
    p3 += dot(p3, p3.yzx + 33.33);
    return fract((p3.x + p3.y) * p3.z);
}
float vnoise(vec2 p) {
    vec2 i = floor(p), f = fract(p);
    f = f * f * (3.0 - 2.0 * f);
    return mix(mix(hash(i), hash(i + vec2(1, 0)), f.x), mix(hash(i + vec2(0, 1)), hash(i + vec2(1, 1)), f.x), f.y);
}

// A software GL runs every branch of an if for every pixel, so the surface does not call the
// noise once in each mode's branch: the points of its two noises and one hash are picked by mode
// first, each is looked up once, and the modes' cheap mixes of them are picked last.
vec3 surface(vec2 uv, vec3 n) {
    vec3 a = col_a.rgb, b = col_b.rgb, c = col_c.rgb;
    float s = max(scale, 0.05);
    vec2 q = uv / s;
    // Stone courses (mode 0) and tile rows (3 and 6): the row and the piece's place in it.
    float course = mode == 0 ? 0.42 : (mode == 3 ? 0.28 : 0.22);
    float row = floor(q.y / course);
    float shift = 0.5 * mod(row, 2.0);
    float piece = mode == 0 ? 0.7 : (mode == 3 ? 0.24 : 0.32);
    vec2 f = vec2(fract(q.x / piece + shift), fract(q.y / course));
    vec2 cell = mode == 0 ? vec2(floor(q.x / 0.7 + shift), row) : vec2(floor(q.x / 0.24 + shift), row);
    vec2 p1 = q * 6.0, p2 = q;
    if (mode == 1) {
        p1 = q * 3.0;
        p2 = q * 11.0;
    } else if (mode == 2) {
        p1 = vec2(q.x * 18.0, q.y * 1.5);
        p2 = q * 5.0;
    } else if (mode == 4) {
        p1 = vec2(q.x * 1.5, q.y * 22.0);
    } else if (mode == 7) {
        p1 = q * 0.6;
        p2 = q * 3.0;
    } else if (mode == 8) {
        p1 = q * 4.0;
        p2 = q * 9.0;
    } else if (mode == 9) {
        p1 = v_wp.xz * 1.3 + v_wp.y;
        p2 = v_wp.xz * 5.0;
    } else if (mode == 10) {
        p1 = q * 2.0;
        p2 = q * 8.0;
    }
    float n1 = vnoise(p1), n2 = vnoise(p2), h = hash(cell);
    if (mode == 0) { // stone blocks in courses, mortar between
        float mortar = step(f.x, 0.06) + step(f.y, 0.1);
        vec3 block = mix(a, b, h * 0.8) * (0.9 + 0.2 * n1);
        return mix(block, mix(b, c, 0.5) * 0.8, clamp(mortar, 0.0, 1.0) * 0.8);
    }
    if (mode == 1) { // plaster, blotched
        return a * (0.92 + 0.1 * n1) - c * 0.04 * n2;
    }
    if (mode == 2) { // thatch and straw: streaks down the slope
        return mix(b, a, 0.35 + 0.65 * n1) * (0.85 + 0.15 * n2);
    }
    if (mode == 3 || mode == 6) { // tiles and slate: rows of overlapping pieces
        vec3 t = mix(a, b, h * 0.7);
        return t * (0.7 + 0.3 * (1.0 - f.y)) * (0.85 + 0.15 * step(0.08, f.x));
    }
    if (mode == 4) { // timber: grain along u, dark joints
        float plank = fract(q.y / 0.24);
        vec3 w = mix(b, a, n1);
        return mix(w, c, step(plank, 0.05) * 0.6);
    }
    if (mode == 7) { // earth: grass and soil in patches
        float k = n1 * 0.7 + n2 * 0.3;
        return mix(a, b, smoothstep(0.35, 0.7, k));
    }
    if (mode == 8) { // crops on soil: rows of crop over furrows
        float rows = fract(q.x / 0.62);
        float crop = smoothstep(0.25, 0.4, rows) * (1.0 - smoothstep(0.6, 0.75, rows));
        vec3 soil = b * (0.85 + 0.2 * n1);
        if (c.g > 0.5) return mix(mix(b, a, 0.55), a * (0.9 + 0.2 * n2), crop); // standing wheat
        return mix(soil, a, crop * (1.0 - c.r * 0.15));
    }
    if (mode == 9) { // foliage and heather
        float k = n1 * 0.6 + n2 * 0.4;
        return mix(b, a, clamp(k * (0.6 + 0.5 * n.y), 0.0, 1.0));
    }
    if (mode == 10) { // rock, coal and ore
        float k = n1 * 0.6 + n2 * 0.4;
        return mix(b, a, k);
    }
    if (mode == 11) { // cloth, striped or plain
        if (c.r > 0.5) return mix(a, b, step(0.5, fract(q.x / 0.5)));
        return a;
    }
    return a; // plain
}

void main() {
    mode = int(v_pm.x + 0.5);
    col_a = v_ca;
    col_b = v_cb;
    col_c = v_cc;
    scale = v_pm.y;
    rough = v_pm.z;
    dirt = v_pm.w;
    vec3 n = normalize(gl_FrontFacing ? v_n : -v_n);
    vec3 col = surface(v_uv, n) * v_col.rgb;
    // Grime near the ground and in the hollows.
    float g = dirt * (1.0 - smoothstep(0.0, 1.4, v_wp.y)) * 0.35;
    vec3 grime = (mode == 1 || mode == 4) ? col_c.rgb : col * 0.5;
    col = mix(col, grime, g);
    frag = vec4(fogged(shade(col, n, v_wp, rough), v_wp), 1.0);
}
