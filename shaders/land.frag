#version 330 core
// The shires' fills shaded by the terrain data texture: relief lit from the north-west, woods
// darker and greener, wet land cooler, tilled land warmer with furrows, all on a paper grain.
uniform sampler2D noise_tex;
uniform sampler2D terrain;
uniform vec4 terrain_rect;
uniform float quality;
uniform float detail;
in vec2 v_world;
in vec4 v_col;
out vec4 frag;

void main() {
    vec2 uv = (v_world - terrain_rect.xy) * terrain_rect.zw;
    vec4 t = texture(terrain, uv);
    vec2 step = terrain_rect.zw * 9.0;
    float hx = texture(terrain, uv + vec2(step.x, 0.0)).r - texture(terrain, uv - vec2(step.x, 0.0)).r;
    float hy = texture(terrain, uv + vec2(0.0, step.y)).r - texture(terrain, uv - vec2(0.0, step.y)).r;
    vec4 n = texture(noise_tex, v_world / 180.0);
    vec4 nf = texture(noise_tex, v_world / 36.0);
    vec3 c = v_col.rgb;
    // Relief: light from the upper left, stronger on high ground.
    float light = -(hx + hy) * (0.35 + 0.15 * quality);
    c *= 1.0 + clamp(light, -0.06, 0.05);
    c = mix(c, c * vec3(0.95, 0.94, 0.91), t.r * 0.3 * (0.6 + 0.4 * n.r));
    // Woods.
    float wood = smoothstep(0.15, 0.9, t.g) * (0.55 + 0.45 * nf.r);
    c = mix(c, c * vec3(0.8, 0.9, 0.7), wood * 0.45);
    // Wet land and dry moor.
    float wet = clamp((t.b - 0.5) * 2.0, 0.0, 1.0);
    c = mix(c, c * vec3(0.9, 0.97, 1.0), wet * 0.35 * (0.6 + 0.4 * nf.g));
    float dry = clamp((0.5 - t.b) * 2.0, 0.0, 1.0);
    c = mix(c, c * vec3(0.97, 0.93, 0.95), dry * 0.25);
    // Tillage: warmer, with furrows once the view is close.
    float furrow = 0.5 + 0.5 * sin(dot(v_world, vec2(0.8, 0.35)) * 1.6 + n.g * 8.0);
    c = mix(c, c * vec3(1.03, 1.0, 0.88), t.a * (0.18 + 0.1 * furrow * detail));
    c *= 0.97 + 0.05 * nf.b;
    frag = vec4(clamp(c, 0.0, 1.0), v_col.a);
}
