// The open ground: grass between two colours with dry and lush patches, flower speckle and heath
// from the shared noise (the same layers, scales and offsets the dressing reads), worn earth,
// paving, wet ground and shade from the ground map, roads, trampling, a siege yard and a shore.
uniform sampler2D noise_tex;
uniform float detail;
uniform sampler2D gmap;
uniform vec4 gmap_rect;
uniform vec4 roads[10];
uniform int road_count;
uniform float road_w = 3.2;
uniform float trample;
uniform vec4 yard;
uniform float shore_z;
uniform float shore_x;
uniform vec3 grass_a = vec3(0.3, 0.44, 0.17);
uniform vec3 grass_b = vec3(0.43, 0.52, 0.22);
uniform vec3 dry = vec3(0.62, 0.6, 0.33);
uniform float flowers = 1.0;
uniform float heath;
in vec3 v_wp;

vec4 nz(vec2 q, float s, vec2 off) { return texture(noise_tex, q * s + off); }

float seg_dist(vec2 p, vec2 a, vec2 b) {
    vec2 ab = b - a;
    float t = clamp(dot(p - a, ab) / max(dot(ab, ab), 0.0001), 0.0, 1.0);
    return length(p - (a + ab * t));
}

#ifdef GROUND_BAKED
// The lowest detail: the colour was painted once into ground_tex (as its square root) over the
// whole ground, finest at the middle, with alpha 128 + 127·(the cobbles' share) or 128 − 128·(how
// wet it is); the light, each cobble stone and the wet ground's sheen are drawn here.
uniform sampler2D ground_tex;
uniform vec2 ground_warp; // (h + k) / h and k: s = x (h + k) / (h (|x| + k))

float cell_hash(vec2 c) {
    vec3 q = fract(vec3(c.xyx) * 0.1031);
    q += dot(q, q.yzx + 33.33);
    return fract((q.x + q.y) * q.z);
}

void baked() {
    vec2 p = v_wp.xz;
    vec4 b = texture(ground_tex, p * ground_warp.x / (abs(p) + ground_warp.y) * 0.5 + 0.5);
    vec3 c = b.rgb * b.rgb;
    float k = b.a * 255.0 - 128.0;
    float cob = max(k, 0.0) / 127.0, wet = max(-k, 0.0) / 128.0;
    // The baked cobbles hold their mean: each stone's shape and shade are added to it.
    vec2 q = p * 2.6;
    vec2 f = fract(q + vec2(0.5 * mod(floor(q.y), 2.0), 0.0)) - 0.5;
    float stone = 1.0 - smoothstep(0.28, 0.5, length(f));
    float pattern = (0.7 + 0.35 * stone) * (0.85 + 0.3 * cell_hash(floor(q)));
    c += cob * srgb_lin(vec3(0.55, 0.52, 0.47)) * (pattern - COBBLE_MEAN);
    // The light of shade() for ground facing straight up. The sheen's power of the half-way
    // cosine is taken as (1 - (1 - x)·e/16)^16, four squarings, near enough for the few wet pixels
    // where it shows: a software GL pays for a true power at every pixel.
    vec3 l = -u_sun_dir;
    float ndl = max(l.y, 0.0);
    float sh = ndl > 0.0 ? sun_shadow(v_wp, vec3(0.0, 1.0, 0.0)) : 1.0;
    float rough = 0.95 - 0.4 * wet;
    float nh = max(normalize(l + normalize(u_cam_pos - v_wp)).y, 0.0);
    float g = max(1.0 - (1.0 - nh) * mix(90.0, 6.0, rough) / 16.0, 0.0);
    g *= g;
    g *= g;
    g *= g;
    g *= g;
    float glint = rough < 0.9 ? g * (1.0 - rough) * 0.5 : 0.0;
    vec3 lightc = ambient(vec3(0.0, 1.0, 0.0)) + u_sun_col * ndl * sh + u_fill_col * max(-u_fill_dir.y, 0.0);
    frag = vec4(fogged(c * lightc + u_sun_col * glint * sh * ndl, v_wp), 1.0);
}
#endif

void main() {
#ifdef GROUND_BAKED
    baked();
#else
    vec2 p = v_wp.xz;
    vec2 pr = vec2(0.8 * p.x - 0.6 * p.y, 0.6 * p.x + 0.8 * p.y);
    vec4 nl = nz(vec2(pr.y, -pr.x), 0.0027, vec2(0.43, 0.27));
    vec4 na = nz(pr, 0.0104, vec2(0.0));
    vec4 nb = nz(p, 0.059, vec2(0.37, 0.11));
    float k_dry = smoothstep(0.5, 0.66, 0.55 * na.g + 0.25 * nb.g + 0.2 * nl.g);
    float lush = smoothstep(0.32, 0.68, 0.6 * na.r + 0.4 * nb.r);
    float white = smoothstep(0.52, 0.6, na.b);
    float yellow = (1.0 - smoothstep(0.4, 0.5, na.r)) * smoothstep(0.5, 0.6, nb.g);
    float purple = smoothstep(0.66, 0.74, nb.r) * (1.0 - white);
    float heather = smoothstep(0.5, 0.62, 0.55 * nl.r + 0.45 * na.g) * (1.0 - smoothstep(0.1, 0.22, nb.a));

    vec3 ga = srgb_lin(grass_a), gb = srgb_lin(grass_b), gd = srgb_lin(dry);
    vec3 c = mix(ga, gb, lush);
    c = mix(c, gd, k_dry * 0.75);
    c *= 0.9 + 0.2 * nb.a;
    // Flower speckle: small dots where the patterns say, at the highest detail only. The material
    // defines GROUND_FLOWERS then: a software GL would read the noise for it at every pixel
    // behind a branch that is not taken.
#ifdef GROUND_FLOWERS
    if (detail > 1.5) {
        vec4 sp = nz(p, 0.83, vec2(0.21, 0.67));
        float dots = smoothstep(0.78, 0.84, sp.b) * flowers;
        vec3 fc = yellow >= white && yellow >= purple ? vec3(0.95, 0.7, 0.05) : purple > white ? vec3(0.42, 0.2, 0.62) : vec3(0.92, 0.9, 0.82);
        c = mix(c, fc, dots * max(max(white, yellow), purple) * 0.6);
    }
#endif
    // Heath: heather-brown patches.
    c = mix(c, srgb_lin(vec3(0.42, 0.3, 0.3)), heather * heath * 0.7);
    // Trampled grass overall.
    vec3 earth = srgb_lin(vec3(0.45, 0.38, 0.28)) * (0.85 + 0.3 * nb.a);
    c = mix(c, mix(c, earth, 0.6), trample * smoothstep(0.3, 0.7, na.a));

    float e = 0.0, pv = 0.0, wet = 0.0, sh = 0.0;
    if (gmap_rect.z > 0.0) {
        vec4 g = texture(gmap, (p - gmap_rect.xy) * gmap_rect.zw);
        e = g.r;
        pv = g.g;
        wet = g.b;
        sh = g.a;
    }
    // A material made with its roads fixes their number: the loop then runs over known entries.
#ifdef GROUND_ROADS
    for (int i = 0; i < GROUND_ROADS; ++i) {
#else
    for (int i = 0; i < 10; ++i) {
        if (i >= road_count) break;
#endif
        float d = seg_dist(p, roads[i].xy, roads[i].zw);
        e = max(e, 1.0 - smoothstep(road_w * 0.5 - 0.6, road_w * 0.5 + 0.5, d));
    }
    if (yard.z > yard.x && p.x > yard.x && p.x < yard.z && p.y > yard.y && p.y < yard.w) pv = max(pv, 1.0);
    // Worn earth, with a broken edge from the noise.
    float ee = smoothstep(0.15, 0.6, e + (nb.r - 0.5) * 0.35);
    c = mix(c, earth, ee);
    // Cobbles: rounded stones in a grid, grey-brown.
    if (pv > 0.01) {
        vec2 q = p * 2.6;
        vec2 f = fract(q + vec2(0.5 * mod(floor(q.y), 2.0), 0.0)) - 0.5;
        float stone = 1.0 - smoothstep(0.28, 0.5, length(f));
        vec3 cob = srgb_lin(vec3(0.55, 0.52, 0.47)) * (0.7 + 0.35 * stone) * (0.85 + 0.3 * nz(floor(q) / 60.0, 1.0, vec2(0.0)).g);
        c = mix(c, cob, smoothstep(0.2, 0.7, pv));
    }
    // Wet ground: darker, a little sheen.
    c = mix(c, c * 0.55 * vec3(0.9, 0.95, 1.0), smoothstep(0.1, 0.8, wet));
    // Shade beside walls.
    c *= 1.0 - 0.35 * sh;
    // A sandy shore band.
    if (shore_x != 0.0) c = mix(c, srgb_lin(vec3(0.76, 0.7, 0.52)), smoothstep(shore_x + 4.0, shore_x - 2.0, p.x));
    if (shore_z != 0.0) c = mix(c, srgb_lin(vec3(0.76, 0.7, 0.52)), smoothstep(shore_z - 4.0, shore_z + 2.0, p.y));
    vec3 n = vec3(0.0, 1.0, 0.0);
    frag = vec4(fogged(shade(c, n, v_wp, 0.95 - 0.4 * wet), v_wp), 1.0);
#endif
}
