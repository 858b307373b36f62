#pragma once
// The renderer's built-in GLSL: the heads put before every program (the packaged shaders too),
// the standard material, the shadow depth pass and the sky. Every fragment shader writes its
// linear colour to `frag`; a main of ours around it fogs nothing more but tone maps (ACES with
// exposure and white point), turns it to sRGB and adjusts saturation and contrast, so the scene
// needs no float buffer and no pass of its own over the screen.
#include <string>

namespace zz::gl::glsl {

// Put before every vertex shader: the vertex and instance attributes and the camera.
inline constexpr const char* VERT_HEAD = R"(#version 330 core
#define PI 3.14159265
layout(location = 0) in vec3 a_pos;
layout(location = 1) in vec3 a_nrm;
layout(location = 2) in vec4 a_col;
layout(location = 3) in vec2 a_uv;
layout(location = 4) in vec2 a_uv2;
layout(location = 5) in vec4 i_row0;
layout(location = 6) in vec4 i_row1;
layout(location = 7) in vec4 i_row2;
layout(location = 8) in vec4 i_col;
layout(location = 9) in vec4 i_custom;
uniform mat4 u_model, u_view, u_proj;
uniform vec3 u_cam_pos;
uniform float u_time;
// The instance's transform (the identity for a single mesh).
mat4 instance_matrix() { return transpose(mat4(i_row0, i_row1, i_row2, vec4(0.0, 0.0, 0.0, 1.0))); }
// Exact for turns and even scales; a batch stretched unevenly (rocks) gets slightly leaning normals.
vec3 normal_to_world(mat4 m, vec3 n) { return normalize(mat3(m) * n); }
)";

// Put before every fragment shader: lighting with the sun's shadow splits, ambient from the sky,
// and fog. Colours are linear light; the tone-mapping pass makes them sRGB.
inline constexpr const char* FRAG_HEAD = R"(#version 330 core
#define PI 3.14159265
uniform vec3 u_cam_pos, u_cam_fwd;
uniform float u_time;
uniform vec3 u_sun_dir, u_sun_col, u_fill_dir, u_fill_col;
uniform vec3 u_amb_top, u_amb_hor, u_amb_gnd;
uniform vec4 u_fog;
uniform sampler2DArrayShadow u_shadow;
uniform mat4 u_shadow_mat[4];
uniform vec4 u_split_far;
uniform int u_splits;
uniform int u_blend;
uniform vec4 u_tone; // exposure, white, saturation, contrast
vec4 frag = vec4(0.0, 0.0, 0.0, 1.0);
out vec4 zz_out;

vec3 zz_aces(vec3 x) {
    const mat3 to_rrt = mat3(0.59719, 0.07600, 0.02840, 0.35458, 0.90834, 0.13383, 0.04823, 0.01566, 0.83777);
    const mat3 from_odt = mat3(1.60475, -0.10208, -0.00327, -0.53108, 1.10813, -0.07276, -0.07367, -0.00605, 1.07602);
    vec3 v = to_rrt * x;
    vec3 a = v * (v + 0.0245786) - 0.000090537;
    vec3 b = v * (0.983729 * v + 0.4329510) + 0.238081;
    return from_odt * (a / b);
}
vec3 zz_tone(vec3 c) {
    float w = u_tone.y * 1.8;
    float wt = (w * (w + 0.0245786) - 0.000090537) / (w * (0.983729 * w + 0.4329510) + 0.238081);
    c = clamp(zz_aces(c * u_tone.x * 1.8) / wt, 0.0, 1.0);
    // sRGB encoding by a fit of square roots (within half a step of 8 bits), cheaper than pow.
    vec3 s1 = sqrt(c), s2 = sqrt(s1), s3 = sqrt(s2);
    c = clamp(0.585122381 * s1 + 0.783140355 * s2 - 0.368262736 * s3, 0.0, 1.0);
    c = mix(vec3(0.5), c, u_tone.w);
    c = mix(vec3(dot(c, vec3(0.3333))), c, u_tone.z);
    return clamp(c, 0.0, 1.0);
}

float shadow_split(int i, vec3 wp) {
    vec4 p = u_shadow_mat[i] * vec4(wp, 1.0);
    vec3 q = p.xyz / p.w;
    if (q.x <= 0.0 || q.x >= 1.0 || q.y <= 0.0 || q.y >= 1.0 || q.z >= 1.0) return 1.0;
    // One linear-filtered compare: the GL blends the four nearest depth tests itself.
    return texture(u_shadow, vec4(q.xy, float(i), q.z - 0.0006));
}

// 1 lit, 0 in the sun's shadow; neighbouring splits blend over the last sixth of each. The split
// is counted out rather than searched for: a software GL runs every branch of a loop of splits
// for every pixel, so this looks up one split (two where they blend) however many there are.
float sun_shadow(vec3 wp, vec3 n) {
    if (u_splits <= 0) return 1.0;
    float d = dot(wp - u_cam_pos, u_cam_fwd);
    int i = int(u_splits > 1 && d >= u_split_far.x) + int(u_splits > 2 && d >= u_split_far.y) +
            int(u_splits > 3 && d >= u_split_far.z);
    float far = u_split_far[i];
    if (d >= far) return 1.0; // beyond the last
    float s = shadow_split(i, wp + n * far * 0.0025);
#ifdef ZZ_BLEND_SPLITS
    // Only the programs built for views that blend their splits look up the second: a software
    // GL would do it for every pixel behind a branch not taken.
    float start = far * 0.84;
    if (u_blend == 1 && d > start) {
        int j = min(i + 1, 3);
        float next = i + 1 < u_splits ? shadow_split(j, wp + n * u_split_far[j] * 0.0025) : 1.0;
        s = mix(s, next, (d - start) / (far - start));
    }
#endif
    return s;
}

vec3 ambient(vec3 n) {
    vec3 sky = mix(u_amb_hor, u_amb_top, clamp(n.y, 0.0, 1.0));
    return mix(u_amb_gnd * 0.55, sky, clamp(n.y * 0.5 + 0.5, 0.0, 1.0));
}

vec3 shade(vec3 albedo, vec3 n, vec3 wp, float rough) {
    vec3 l = -u_sun_dir;
    float ndl = max(dot(n, l), 0.0);
    float sh = ndl > 0.0 ? sun_shadow(wp, n) : 1.0;
    vec3 v = normalize(u_cam_pos - wp);
    vec3 h = normalize(l + v);
    float glint = rough < 0.9 ? pow(max(dot(n, h), 0.0), mix(90.0, 6.0, rough)) * (1.0 - rough) * 0.5 : 0.0;
    vec3 lightc = ambient(n) + u_sun_col * ndl * sh + u_fill_col * max(dot(n, -u_fill_dir), 0.0);
    return albedo * lightc + u_sun_col * glint * sh * ndl;
}

// sRGB to linear by a polynomial fit (the shaders' own colour constants and sRGB parameters).
vec3 srgb_lin(vec3 c) { return c * (c * (c * 0.305306011 + 0.682171111) + 0.012522878); }

vec3 fogged(vec3 c, vec3 wp) {
    if (u_fog.w <= 0.0) return c;
    float f = 1.0 - exp(-u_fog.w * length(wp - u_cam_pos));
    return mix(c, u_fog.rgb, f);
}
)";

inline constexpr const char* STD_VERT = R"(
uniform int u_billboard;
out vec3 v_wp;
out vec3 v_n;
out vec4 v_col;
out vec2 v_uv;
void main() {
    mat4 im = instance_matrix();
    mat4 m = u_model * im;
    vec3 wp;
    if (u_billboard == 1) {
        vec3 o = (m * vec4(0.0, 0.0, 0.0, 1.0)).xyz;
        vec3 right = vec3(u_view[0][0], u_view[1][0], u_view[2][0]);
        vec3 up = vec3(u_view[0][1], u_view[1][1], u_view[2][1]);
        wp = o + right * a_pos.x * length(im[0].xyz) + up * a_pos.y * length(im[1].xyz);
        v_n = normalize(u_cam_pos - o);
    } else {
        wp = (m * vec4(a_pos, 1.0)).xyz;
        v_n = normal_to_world(m, a_nrm);
    }
    v_wp = wp;
    v_col = a_col * i_col;
    v_uv = a_uv;
    gl_Position = u_proj * u_view * vec4(wp, 1.0);
}
)";

inline constexpr const char* STD_FRAG = R"(
uniform vec4 u_albedo;
uniform vec3 u_emission;
uniform float u_rough;
uniform int u_unshaded;
uniform sampler2D u_tex;
in vec3 v_wp;
in vec3 v_n;
in vec4 v_col;
in vec2 v_uv;
void main() {
    vec4 base = u_albedo * v_col * texture(u_tex, v_uv);
    vec3 n = normalize(gl_FrontFacing ? v_n : -v_n);
    vec3 c = u_unshaded == 1 ? base.rgb : shade(base.rgb, n, v_wp, u_rough);
    c += u_emission;
    frag = vec4(fogged(c, v_wp), base.a);
}
)";

inline constexpr const char* DEPTH_VERT = R"(
void main() {
    gl_Position = u_proj * u_view * (u_model * instance_matrix() * vec4(a_pos, 1.0));
}
)";

inline constexpr const char* DEPTH_FRAG = R"(#version 330 core
void main() {}
)";

inline constexpr const char* FULL_VERT = R"(#version 330 core
uniform mat4 u_inv_vp;
out vec3 v_ray;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    vec2 ndc = p * 2.0 - 1.0;
    // The view ray of this corner; the difference of two mapped points is affine across the
    // triangle once both are divided, so it is worked out here and not for every pixel.
    vec4 a = u_inv_vp * vec4(ndc, -1.0, 1.0);
    vec4 b = u_inv_vp * vec4(ndc, 1.0, 1.0);
    v_ray = b.xyz / b.w - a.xyz / a.w;
    gl_Position = vec4(ndc, 1.0, 1.0); // on the far plane: drawn only where nothing stands
}
)";

// The procedural sky: a gradient from the top to the horizon above, from the ground's horizon to
// its bottom below, a soft glow about the sun, and a share of fog. Colours come linear.
inline constexpr const char* SKY_FRAG = R"(
in vec3 v_ray;
uniform vec3 u_top, u_hor, u_ghor, u_gbot, u_fog_sky;
uniform float u_curve, u_fog_share, u_sun_cos;
uniform vec3 u_sun_dir2;
void main() {
    vec3 d = normalize(v_ray);
    float el = d.y * (1.0 + 0.21 * d.y * d.y); // about asin(y) / (pi / 2)
    vec3 c;
    if (d.y >= 0.0) {
        float t = clamp(1.0 - pow(max(1.0 - el, 0.0), 1.0 / max(u_curve, 0.001)), 0.0, 1.0);
        c = mix(u_hor, u_top, t);
    } else {
        float e = max(1.0 + el, 0.0), e2 = e * e, e8 = e2 * e2 * e2 * e2;
        c = mix(u_ghor, u_gbot, clamp(1.0 - e8 * e8 * e8, 0.0, 1.0));
    }
    float k = dot(d, u_sun_dir2);
    float glow = clamp((k - u_sun_cos) / (1.0 - u_sun_cos), 0.0, 1.0);
    float g2 = glow * glow;
    c += u_sun_col * (g2 * g2 * g2 * 0.35 + smoothstep(0.99993, 0.99998, k) * 3.0);
    c = mix(c, u_fog_sky, u_fog_share);
    frag = vec4(c, 1.0);
}
)";

// A fragment shader's body with the head before it and our tone-mapping main around its own;
// `blend_splits` for a view whose neighbouring shadow splits blend.
inline std::string frag(const std::string& body, bool blend_splits = false) {
    std::string b = body;
    const auto at = b.find("void main()");
    if (at != std::string::npos) b.replace(at, 11, "void zz_main()");
    std::string head(FRAG_HEAD);
    if (blend_splits) head.insert(head.find('\n') + 1, "#define ZZ_BLEND_SPLITS\n");
    return head + b + "\nvoid main() {\n    zz_main();\n    zz_out = vec4(zz_tone(frag.rgb), frag.a);\n}\n";
}

} // namespace zz::gl::glsl
